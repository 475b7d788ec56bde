#pragma once
// ISBNs as catalogues write them ("0-87983-235-5 (pbk.) :") reduced to the
// digits, and the ISBN-10/ISBN-13 pair that names one book.

#include <QString>
#include <QStringList>

namespace marc::isbn {

// The first word of an ISBN subfield without hyphens or blanks inside it,
// upper-cased X; empty when it holds no ISBN-like word (10 or 13 characters
// of digits, X last).
QString clean(const QString& text);

// The ISBN-13 of a cleaned ISBN-10 or ISBN-13; empty when neither.
QString toIsbn13(const QString& isbn);
// The ISBN-10 of a 978- ISBN-13 or an ISBN-10; empty otherwise.
QString toIsbn10(const QString& isbn);

// Every form a server may have indexed for what the user typed: the cleaned
// text, its ISBN-10 and its ISBN-13, without repeats.
QStringList searchForms(const QString& typed);

} // namespace marc::isbn
