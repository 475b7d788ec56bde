/*
 * Lets a report read a dataset through the dataset's own cursor. eof() also answers true for a
 * missing or inactive dataset, and next(), skipToEnd() and text() rely on it as their guard.
 * beginWalk() and endWalk() bracket a run by creating and dropping the walk scope.
 */
#include "reportkit/DatasetRecordSource.h"

#include "dbkit/Dataset.h"
#include "dbkit/Field.h"
#include "dbkit/WalkScope.h"

namespace reportkit {

DatasetRecordSource::DatasetRecordSource(dbkit::Dataset* dataset) : m_dataset(dataset) {}

// Defined here because the header only declares WalkScope, and unique_ptr needs the full type to
// delete it.
DatasetRecordSource::~DatasetRecordSource() = default;

dbkit::Dataset* DatasetRecordSource::dataset() const { return m_dataset; }

void DatasetRecordSource::setDataset(dbkit::Dataset* dataset) { m_dataset = dataset; }

void DatasetRecordSource::first()
{
    if (m_dataset && m_dataset->active())
        m_dataset->first();
}

bool DatasetRecordSource::eof() const
{
    return !m_dataset || !m_dataset->active() || m_dataset->eof();
}

void DatasetRecordSource::next()
{
    if (!eof())
        m_dataset->next();
}

void DatasetRecordSource::skipToEnd()
{
    // The dataset's last() stands on the last row with eof set, one step
    // instead of a move per row.
    if (!eof())
        m_dataset->last();
}

void DatasetRecordSource::beginWalk()
{
    // Ends a scope left from an earlier walk before the next is built, so the two never overlap.
    m_walk.reset();
    if (m_dataset)
        m_walk = std::make_unique<dbkit::WalkScope>(m_dataset, m_liveDetails);
}

void DatasetRecordSource::endWalk() { m_walk.reset(); }

QString DatasetRecordSource::text(const QString& field) const
{
    if (eof())
        return {};
    const dbkit::Field* f = m_dataset->findField(field);
    // A field name the dataset does not know prints as empty text.
    return f ? f->displayText() : QString();
}

} // namespace reportkit
