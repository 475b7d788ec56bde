#pragma once

#include "reportkit/RecordSource.h"

#include <QList>
#include <QStringList>

namespace reportkit {

// Records held in memory as rows of texts under named columns. Serves tests,
// benchmarks and reports built from computed tables.
class MemoryRecordSource : public RecordSource {
public:
    MemoryRecordSource() = default;
    explicit MemoryRecordSource(QStringList fields, QList<QStringList> rows = {});

    void setFields(const QStringList& fields);
    void appendRow(const QStringList& values);
    int rowCount() const { return int(m_rows.size()); }
    // Index of the current record (rowCount() at eof).
    int position() const { return m_pos; }

    void first() override;
    bool eof() const override;
    void next() override;
    QString text(const QString& field) const override;

private:
    QStringList m_fields;
    QList<QStringList> m_rows;
    int m_pos = 0;
};

} // namespace reportkit
