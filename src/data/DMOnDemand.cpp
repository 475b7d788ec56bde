// Lists opened with the window that shows them: what start-up leaves closed
// and how it is opened when first asked for.

#include "data/DM.h"
#include "data/OpeningSource.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QTimer>

OpeningSource::OpeningSource(dbkit::Dataset* dataset, TDM_frm* module)
    : dbkit::DataSource(dataset, module), m_module(module)
{
}

void OpeningSource::connectNotify(const QMetaMethod& signal)
{
    dbkit::DataSource::connectNotify(signal);
    if (!m_module)
        return;
    dbkit::Dataset* list = dataset();
    if (list && !list->active() && m_module->opensWhenAsked(list))
        m_module->openList(list);
    else if (m_module->m_started)
        m_module->readTogether();
}

void TDM_frm::openList(dbkit::Dataset* list)
{
    if (!m_started || !list || list->active() || !opensWhenAsked(list) || !C_DB->connected())
        return;
    readTogether();
    list->open();
}

void TDM_frm::readTogether()
{
    if (m_actionReads || !C_DB->connected() || !C_TR->active())
        return;
    m_actionReads = std::make_unique<dbkit::Transaction::ReadScope>(C_TR);
    // Without an event loop (a tool, a benchmark) the action ends with the
    // module or the next start-up.
    if (QCoreApplication::instance())
        QTimer::singleShot(0, this, [this] { endReadTogether(); });
}

void TDM_frm::endReadTogether()
{
    m_actionReads.reset();
}
