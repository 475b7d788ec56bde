#pragma once
// The data source the data module gives each of its datasets: the first
// control bound to it opens a list that start-up left for its window
// (TDM_frm::openList). A window binds its controls as it is built, so the
// lists it shows are open by the time it appears, and no window has to
// know which lists start-up opened.

#include "dbkit/DataSource.h"

#include <QPointer>

class TDM_frm;

class OpeningSource : public dbkit::DataSource {
public:
    OpeningSource(dbkit::Dataset* dataset, TDM_frm* module);

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    // Cleared as the module goes: while its children are deleted, a detail
    // re-binding to its master must not reach the module any more.
    QPointer<TDM_frm> m_module;
};
