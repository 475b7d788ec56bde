#pragma once

#include <QString>

namespace reportkit {

class RecordSource;

// A data-bound text element: one field of one source. Report forms keep
// their elements as named members so a caller can rebind them to another
// source, as it does with the report itself.
class FieldElement {
public:
    explicit FieldElement(QString fieldName, RecordSource* source = nullptr);

    QString fieldName() const { return m_field; }
    void setFieldName(const QString& name) { m_field = name; }
    RecordSource* source() const { return m_source; }
    void setSource(RecordSource* source) { m_source = source; }

    // The field's display text at the source's current record; empty without
    // a source, at its end, or when the source lacks the field.
    QString text() const;

private:
    QString m_field;
    RecordSource* m_source = nullptr;
};

} // namespace reportkit
