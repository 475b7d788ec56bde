/*
 * Rewrites named parameters as ? marks in one pass and notes their names in order, so values can
 * be bound by position. Quoted text and comments are copied unchanged, since a colon there starts
 * no parameter: a = :x and b = ':y' becomes a = ? and b = ':y', with x to bind.
 */
#include "dbkit/ParsedSql.h"

namespace dbkit {
namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

} // namespace

ParsedSql::ParsedSql(const QString& text)
{
    const int n = int(text.size());
    m_positional.reserve(n);
    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                // A doubled quote belongs to the quoted text; an unclosed one runs to the end.
                if (text[j] == c) {
                    if (j + 1 < n && text[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const int end = j < n ? j + 1 : n;
            m_positional += text.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            int end = int(text.indexOf(QLatin1Char('\n'), i));
            end = end < 0 ? n : end;
            m_positional += text.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            int end = int(text.indexOf(QStringLiteral("*/"), i + 2));
            end = end < 0 ? n : end + 2;
            m_positional += text.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(text[i + 1])) {
            int j = i + 1;
            while (j < n && isNameChar(text[j]))
                ++j;
            // Repeats are kept, one name per ? mark: :a + :b + :a gives a, b, a, from which
            // names() makes a, b.
            m_bindOrder << text.mid(i + 1, j - i - 1);
            m_positional += QLatin1Char('?');
            i = j;
        } else {
            m_positional += c;
            ++i;
        }
    }
}

QStringList ParsedSql::names() const
{
    QStringList unique;
    for (const QString& name : m_bindOrder) {
        // Letter case is ignored, and the first spelling stays.
        if (!unique.contains(name, Qt::CaseInsensitive))
            unique << name;
    }
    return unique;
}

} // namespace dbkit
