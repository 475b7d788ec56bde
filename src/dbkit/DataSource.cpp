#include "dbkit/DataSource.h"

#include "dbkit/Database.h"
#include "dbkit/Dataset.h"
#include "dbkit/Transaction.h"

namespace dbkit {

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::DataSource(Dataset* dataset, QObject* parent) : QObject(parent)
{
    setDataset(dataset);
}

void DataSource::setDataset(Dataset* dataset)
{
    if (dataset == m_dataset)
        return;
    m_dataset = dataset;
    attach();
    emit datasetChanged();
    emit stateChanged();
    emit dataChanged();
}

void DataSource::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    attach();
    emit stateChanged();
    emit dataChanged();
}

void DataSource::attach()
{
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (!m_dataset || !m_enabled)
        return;
    Dataset* d = m_dataset;
    auto data = [this] { emit dataChanged(); };
    m_connections << connect(d, &Dataset::stateChanged, this, [this] {
        emit stateChanged();
        emit dataChanged();
    });
    m_connections << connect(d, &Dataset::currentRowChanged, this, [this, d](int row) {
        // The details that follow the new row read their rows in one
        // read-only transaction: across a network every transaction begun
        // and ended is a request and an answer of its own.
        Transaction::ReadScope scope(d->database() ? d->database()->transaction() : nullptr);
        emit scrolled(row);
        emit dataChanged();
    });
    m_connections << connect(d, &Dataset::rowsReset, this, data);
    m_connections << connect(d, &Dataset::lookupsChanged, this, data);
    m_connections << connect(d, &Dataset::rowChanged, this, [this, d](int row) {
        // Edits in the buffer arrive as fieldChanged; a changed current row
        // outside editing (post, cancel) is a data change.
        if (row == d->currentRow() && !d->editing())
            emit dataChanged();
    });
    m_connections << connect(d, &Dataset::fieldChanged, this, [this](Field* f) { emit recordChanged(f); });
    m_connections << connect(d, &Dataset::aboutToPost, this, [this] { emit updateRecord(); });
    m_connections << connect(d, &Dataset::walkEnded, this, &DataSource::walkEnded);
    m_connections << connect(d, &Dataset::destroyed, this, [this] {
        m_connections.clear();
        emit datasetChanged();
        emit stateChanged();
        emit dataChanged();
    });
}

DatasetState DataSource::state() const
{
    return m_dataset && m_enabled ? m_dataset->state() : DatasetState::Inactive;
}

bool DataSource::edit()
{
    if (!m_dataset || !m_enabled || !m_dataset->active())
        return false;
    if (m_dataset->editing())
        return true;
    if (!m_autoEdit)
        return false;
    m_dataset->edit();
    // The dataset's state after the call decides the answer, not the mere return of edit().
    return m_dataset->editing();
}

} // namespace dbkit
