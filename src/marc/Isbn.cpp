/*
 * Reduces a written ISBN to its bare characters and converts between the 10 and 13 character
 * forms. clean() tests only the shape of a number, not its check digit; the conversions drop the
 * old check digit and compute a new one. Unusable input gives an empty string, which searchForms()
 * relies on to leave out forms that do not exist.
 */
#include "marc/Isbn.h"

namespace marc::isbn {

namespace {

bool looksLikeIsbn(const QString& s)
{
    if (s.size() != 10 && s.size() != 13)
        return false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (!(c.isDigit() || (c == QLatin1Char('X') && i == s.size() - 1 && s.size() == 10)))
            return false;
    }
    return true;
}

QChar check13(const QString& first12)
{
    int sum = 0;
    // Weights run 1, 3, 1, 3: 978087983235 sums to 127, so the check digit is 3.
    for (int i = 0; i < 12; ++i)
        sum += first12.at(i).digitValue() * (i % 2 ? 3 : 1);
    return QChar(u'0' + (10 - sum % 10) % 10);
}

QChar check10(const QString& first9)
{
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += first9.at(i).digitValue() * (10 - i);
    // The outer % 11 turns 11 into 0. For 087983235 the sum is 281, 281 % 11 is 6, and the digit
    // is 5.
    const int c = (11 - sum % 11) % 11;
    return c == 10 ? QLatin1Char('X') : QChar(u'0' + c);
}

} // namespace

QString clean(const QString& text)
{
    const QString trimmed = text.trimmed();
    QString word;
    for (const QChar c : trimmed) {
        if (c.isDigit() || c == QLatin1Char('x') || c == QLatin1Char('X'))
            word += c.toUpper();
        else if (c == QLatin1Char('-') || c == QChar(0x2010) || c == QChar(0x2011))
            continue;
        else if (c.isSpace() && (word.size() == 10 || word.size() == 13 || word.isEmpty()))
            break;
        else if (c.isSpace())
            continue;  // "978 5 02 013850 9": blanks between groups
        else
            break;
    }
    // A text that starts with another word, such as "ISBN", stops the loop at once and ends up
    // empty here.
    return looksLikeIsbn(word) ? word : QString();
}

QString toIsbn13(const QString& isbn)
{
    if (!looksLikeIsbn(isbn))
        return {};
    if (isbn.size() == 13)
        return isbn;
    const QString first12 = QStringLiteral("978") + isbn.left(9);
    return first12 + check13(first12);
}

QString toIsbn10(const QString& isbn)
{
    if (!looksLikeIsbn(isbn))
        return {};
    if (isbn.size() == 10)
        return isbn;
    // Only the 978 range has ISBN-10 counterparts.
    if (!isbn.startsWith(QLatin1String("978")))
        return {};
    const QString first9 = isbn.mid(3, 9);
    return first9 + check10(first9);
}

QStringList searchForms(const QString& typed)
{
    QStringList forms;
    const QString c = clean(typed);
    QString plain = typed.trimmed();
    plain.remove(QLatin1Char('-'));
    plain.remove(QLatin1Char(' '));
    // When c is empty, both conversions are empty too, and the typed text goes out alone without
    // hyphens and blanks.
    for (const QString& f : {c.isEmpty() ? plain : c, toIsbn10(c), toIsbn13(c)})
        if (!f.isEmpty() && !forms.contains(f))
            forms << f;
    return forms;
}

} // namespace marc::isbn
