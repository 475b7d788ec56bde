/*
 * Resolves a field name against a record source at call time, so the text follows the source's
 * current record.
 */
#include "reportkit/FieldElement.h"

#include "reportkit/RecordSource.h"

namespace reportkit {

FieldElement::FieldElement(QString fieldName, RecordSource* source)
    : m_field(std::move(fieldName)), m_source(source)
{
}

QString FieldElement::text() const
{
    if (!m_source || m_source->eof())
        return {};
    return m_source->text(m_field);
}

} // namespace reportkit
