/*
 * Steps an index over rows of text; an index equal to the row count is the end state.
 */
#include "reportkit/MemoryRecordSource.h"

namespace reportkit {

MemoryRecordSource::MemoryRecordSource(QStringList fields, QList<QStringList> rows)
    : m_fields(std::move(fields)), m_rows(std::move(rows))
{
}

void MemoryRecordSource::setFields(const QStringList& fields) { m_fields = fields; }

// Appending while at the end makes the new row current, since eof() compares with the live row
// count.
void MemoryRecordSource::appendRow(const QStringList& values) { m_rows.append(values); }

void MemoryRecordSource::first() { m_pos = 0; }

bool MemoryRecordSource::eof() const { return m_pos >= m_rows.size(); }

void MemoryRecordSource::next()
{
    if (m_pos < m_rows.size())
        ++m_pos;
}

QString MemoryRecordSource::text(const QString& field) const
{
    if (eof())
        return {};
    // An unknown field, or a row shorter than the field list, gives an empty text.
    const qsizetype column = m_fields.indexOf(field);
    const QStringList& row = m_rows.at(m_pos);
    return column >= 0 && column < row.size() ? row.at(column) : QString();
}

} // namespace reportkit
