/*
 * Limits what can be typed for a field: applyTo() gives a line edit a character pattern for
 * numeric types, while accept() checks the length of string and memo text after a change. Other
 * types pass accept() unchecked.
 */
#include "uikit/FieldInput.h"

#include "dbkit/Field.h"
#include "uikit/Application.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace uikit::FieldInput {

namespace {

const QRegularExpression& patternFor(dbkit::FieldType type)
{
    static const QRegularExpression none;
    static const QRegularExpression integer(QStringLiteral("[+-]?[0-9]*"));
    // Every part is optional, so unfinished input such as "-" or "1e" can still be typed on the
    // way to a number.
    static const QRegularExpression number(QStringLiteral("[+-]?[0-9]*([.,][0-9]*)?([eE][+-]?[0-9]*)?"));
    switch (type) {
    case dbkit::FieldType::Integer:
    case dbkit::FieldType::BigInt:
        return integer;
    case dbkit::FieldType::Float:
        return number;
    default:
        return none;
    }
}

} // namespace

void applyTo(QLineEdit* edit, const dbkit::Field* field)
{
    edit->setMaxLength(32767);
    const QRegularExpression& pattern = patternFor(field ? field->type() : dbkit::FieldType::Unknown);
    auto* current = qobject_cast<const QRegularExpressionValidator*>(edit->validator());
    if (pattern.pattern().isEmpty()) {
        // Only a validator owned by the edit is removed; one with another parent stays.
        if (current && current->parent() == edit) {
            edit->setValidator(nullptr);
            delete current;
        }
        return;
    }
    if (current && current->regularExpression() == pattern)
        return;
    // The new validator is set before the old one is deleted, so the edit never holds a dangling
    // pointer.
    edit->setValidator(new QRegularExpressionValidator(pattern, edit));
    if (current && current->parent() == edit)
        delete current;
}

bool accept(const dbkit::Field* field, const QString& before, const QString& text)
{
    if (!field || (field->type() != dbkit::FieldType::String && field->type() != dbkit::FieldType::Memo))
        return true;
    const qsizetype length = dbkit::textLength(text);
    const bool fits = length >= 0 && (field->type() == dbkit::FieldType::Memo || field->size() <= 0
                                      || length <= field->size());
    if (fits)
        return true;
    const qsizetype grown = dbkit::textLength(text) - qMax<qsizetype>(dbkit::textLength(before), 0);
    // The converted value is dropped; the call is there for the error it raises. Going from length
    // 5 to 6 in a field of size 5 is refused silently, while a paste adding 3 gets the error.
    if (length < 0 || grown > 1)
        guarded([&] { field->convertValue(text); });
    return false;
}

} // namespace uikit::FieldInput
