#pragma once

#include "reportkit/RecordSource.h"

#include <QPointer>
#include <QStringList>

#include <memory>

namespace dbkit {
class Dataset;
class WalkScope;
}

namespace reportkit {

// A dbkit dataset as a report's record source: the report moves the
// dataset's own cursor (every control bound to it follows) and prints each
// field's display text, so look-up fields show their looked-up value. A
// closed or deleted dataset reads as empty.
//
// During a report's walk the dataset's detail tables stand still (a
// dbkit::WalkScope), except the ones named live: a report that prints a
// detail's rows names it. Afterwards the details catch up with the row the
// walk ended on.
class DatasetRecordSource : public RecordSource {
public:
    explicit DatasetRecordSource(dbkit::Dataset* dataset = nullptr);
    ~DatasetRecordSource() override;

    dbkit::Dataset* dataset() const;
    void setDataset(dbkit::Dataset* dataset);

    void first() override;
    bool eof() const override;
    void next() override;
    QString text(const QString& field) const override;
    void beginWalk() override;
    void endWalk() override;
    void skipToEnd() override;

    // objectNames of the details that keep following during a walk.
    QStringList liveDetails() const { return m_liveDetails; }
    void setLiveDetails(const QStringList& names) { m_liveDetails = names; }

private:
    QPointer<dbkit::Dataset> m_dataset;
    QStringList m_liveDetails;
    std::unique_ptr<dbkit::WalkScope> m_walk;
};

} // namespace reportkit
