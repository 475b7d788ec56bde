#pragma once
// What a box lets the user type into a field: the characters its type can
// read (digits for integers, a number for floats) and no more text than the
// column holds, counted in characters as the server counts them. Shared by
// the edit box, the memo and the grid's cell editor.

#include <QString>

class QLineEdit;

namespace dbkit {
class Field;
} // namespace dbkit

namespace uikit {

namespace FieldInput {

// Gives the line edit the validator of the field's type (none for text and
// dates) and lifts Qt's own length limit, which counts UTF-16 units.
void applyTo(QLineEdit* edit, const dbkit::Field* field);

// True when `text` may stand in a box of `field`. When it may not and
// `typed` holds more than one character over `before` (a paste), the
// field's own message says why; one character too many is simply refused,
// as a full box refuses a keystroke.
bool accept(const dbkit::Field* field, const QString& before, const QString& text);

} // namespace FieldInput

} // namespace uikit
