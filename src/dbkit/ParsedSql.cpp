/*
 * Scans a statement once from left to right, building the text for the server and the list of
 * parameter names side by side. Each turn of the loop recognises one piece at i, copies it or
 * writes '?' for it, and moves i past it. Query binds its values by walking bindOrder(), so a name
 * must be appended in the same step as its mark: "A = :x OR B = :x" gives "A = ? OR B = ?" with x
 * listed twice, while names() gives it once.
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
    // In EXECUTE BLOCK (X INTEGER = :x) ... AS ... BEGIN ... END only the
    // input list before AS holds parameters: a :NAME in the body is one of
    // the block's own variables, and the body goes to the server as written.
    int words = 0;
    bool block = false;
    int depth = 0;
    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (text[j] == c) {
                    // A doubled quote is part of the text: in 'it''s' both inner quotes are
                    // skipped together and the last one ends the literal.
                    if (j + 1 < n && text[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed literal runs to the end of the text.
            const int end = j < n ? j + 1 : n;
            m_positional += text.mid(i, end - i);
            i = end;
            ++words;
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
            m_bindOrder << text.mid(i + 1, j - i - 1);
            m_positional += QLatin1Char('?');
            i = j;
            ++words;
        } else if (isNameStart(c)) {
            int j = i + 1;
            while (j < n && isNameChar(text[j]))
                ++j;
            const QStringView word = QStringView(text).mid(i, j - i);
            // EXECUTE PROCEDURE sets block at the first word and clears it at the second.
            if (words == 0)
                block = word.compare(QLatin1String("EXECUTE"), Qt::CaseInsensitive) == 0;
            else if (words == 1)
                block = block && word.compare(QLatin1String("BLOCK"), Qt::CaseInsensitive) == 0;
            ++words;
            // Depth must be zero because the AS of a CAST(... AS ...) inside parentheses does not
            // start the body.
            if (block && words > 2 && depth == 0 && word.compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0) {
                m_positional += QStringView(text).mid(i);
                return;
            }
            m_positional += word;
            i = j;
        } else {
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')'))
                --depth;
            else if (!c.isSpace())
                ++words;
            m_positional += c;
            ++i;
        }
    }
}

QStringList ParsedSql::names() const
{
    QStringList unique;
    for (const QString& name : m_bindOrder) {
        // The first spelling stays: :Id and :ID give Id.
        if (!unique.contains(name, Qt::CaseInsensitive))
            unique << name;
    }
    return unique;
}

} // namespace dbkit
