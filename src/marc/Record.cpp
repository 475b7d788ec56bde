/*
 * Holds the lookups and builders of a MARC record held as text, plus the pass that turns arbitrary
 * input into a writable record. Lookups scan the field list from the front, so repeated tags and
 * codes come back in record order. validRecord() mends the leader first, then walks the fields,
 * using the small helpers here to test tags, indicators and codes and to strip text, and copies
 * what survives into a new record. composed() and toText() likewise leave their argument untouched
 * and return a new value.
 */
#include "marc/Record.h"

#include "marc/BookDescription.h"

namespace marc {

// Compares as strings, so "009" and "00A" both sort below "010" and count as control fields, while
// "010" does not. The check on the first character is needed because tags that begin with a blank
// or punctuation also sort below "010".
bool Field::isControl() const
{
    return tag.size() == 3 && tag < QLatin1String("010") && tag.at(0) == QLatin1Char('0');
}

QString Field::value(QChar code) const
{
    for (const Subfield& s : subfields)
        if (s.code == code)
            return s.value;
    return {};
}

QStringList Field::values(QChar code) const
{
    QStringList list;
    for (const Subfield& s : subfields)
        if (s.code == code)
            list << s.value;
    return list;
}

// The pointers lead into this record's own field list: adding or removing fields, or destroying
// the record, leaves them dangling. The same holds for first(), which gives null when the tag is
// absent.
QList<const Field*> Record::all(const QString& tag) const
{
    QList<const Field*> list;
    for (const Field& f : fields)
        if (f.tag == tag)
            list << &f;
    return list;
}

const Field* Record::first(const QString& tag) const
{
    for (const Field& f : fields)
        if (f.tag == tag)
            return &f;
    return nullptr;
}

QString Record::control(const QString& tag) const
{
    const Field* f = first(tag);
    return f ? f->data : QString();
}

// The returned reference is to the element just appended, so it must be used before the next field
// is added, since growing the list may move its elements. addData() has the same limit.
Field& Record::addControl(const QString& tag, const QString& data)
{
    Field f;
    f.tag = tag;
    f.data = data;
    fields << f;
    return fields.last();
}

Field& Record::addData(const QString& tag, QChar ind1, QChar ind2)
{
    Field f;
    f.tag = tag;
    f.ind1 = ind1;
    f.ind2 = ind2;
    fields << f;
    return fields.last();
}

namespace {

// Tags as the MARCXML schema takes them: control fields 001-009 (and 00
// with a letter), data fields of digits or letters of one case, not 000.
bool validTag(const QString& tag)
{
    if (tag.size() != 3)
        return false;
    // Compared by range because QChar's own tests also accept digits and letters of other scripts.
    auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    auto upper = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    auto lower = [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); };
    for (const QChar c : tag)
        if (!digit(c) && !upper(c) && !lower(c))
            return false;
    if (tag.startsWith(QLatin1String("00")))
        return tag.at(2) != QLatin1Char('0');
    // Digits mix with either case, so "9AB" and "9ab" pass, but "9aB" does not.
    const bool anyUpper = upper(tag.at(0)) || upper(tag.at(1)) || upper(tag.at(2));
    const bool anyLower = lower(tag.at(0)) || lower(tag.at(1)) || lower(tag.at(2));
    return !(anyUpper && anyLower);
}

bool validIndicator(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z');
}

// The MARCXML schema's subfield code: ASCII graphic characters but '@' and '|'.
bool validCode(QChar c)
{
    const char16_t u = c.unicode();
    return u > 0x20 && u < 0x7F && u != '@' && u != '|';
}

// Control characters mean nothing in catalogue text and XML cannot carry
// them; U+FFFE and U+FFFF are no characters at all.
QString cleanText(const QString& text, bool* changed)
{
    QString t = text;
    const qsizetype before = t.size();
    // Removal comes before the surrogate scan, so a pair that was split only by a control
    // character is joined again and kept. Tabs and line breaks go too, being below 0x20.
    t.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF; });
    // A lone surrogate cannot be written as UTF-8.
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t.at(i).isHighSurrogate() && i + 1 < t.size() && t.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (t.at(i).isSurrogate()) {
            t[i] = QChar(QChar::ReplacementCharacter);
            *changed = true;
        }
    }
    // A replaced surrogate keeps the length and has set the flag itself; the length shows only
    // removals. The flag is never cleared here, so a caller can gather several texts in one.
    if (t.size() != before)
        *changed = true;
    return t;
}

// Makes an invisible or non-ASCII byte value readable in a report line: U+0007 becomes 0x07 and
// U+001F becomes 0x1F, while a printable character such as # is quoted as itself.
QString shown(QChar c)
{
    if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0xFF))
        return QStringLiteral("0x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
    return QStringLiteral("«%1»").arg(c);
}

} // namespace

Record validRecord(const Record& record, Scheme scheme, QStringList* fixes)
{
    auto fix = [&](const QString& line) {
        if (fixes)
            *fixes << line;
    };
    Record out;
    // Pads or cuts to exactly 24 characters, which keeps the fixed positions below in range: a
    // leader of 20 gains four blanks, one of 30 loses its last six. The replacements further down
    // swap equal lengths and so keep the 24.
    QString leader = record.leader.leftJustified(24, QLatin1Char(' '), true);
    bool leaderChanged = false;
    for (qsizetype i = 0; i < 24; ++i) {
        const char16_t u = leader.at(i).unicode();
        if (u < 0x20 || u > 0x7E) {
            leader[i] = QLatin1Char(' ');
            leaderChanged = true;
        }
    }
    // A printable non-digit here becomes 0 without a report line. The loop above has already
    // blanked everything outside ASCII, so isDigit() can only see plain digits.
    for (qsizetype i : {0, 1, 2, 3, 4, 12, 13, 14, 15, 16})
        if (!leader.at(i).isDigit())
            leader[i] = QLatin1Char('0');  // lengths: the writer counts them
    // The codes are letters, digits or blank; the record's type is never blank.
    for (qsizetype i : {5, 6, 7, 8, 9, 17, 18, 19}) {
        const QChar c = leader.at(i);
        if (c != QLatin1Char(' ') && !(c.unicode() < 0x80 && c.isLetterOrNumber())) {
            leader[i] = QLatin1Char(' ');
            leaderChanged = true;
        }
    }
    // Has to follow the loop above, which may just have blanked a bad type code.
    if (leader.at(6) == QLatin1Char(' ')) {
        leader[6] = QLatin1Char('a');
        leaderChanged = true;
    }
    const QString frame = QStringLiteral("22");
    const QString entry = scheme == Scheme::Marc21 ? QStringLiteral("4500") : QStringLiteral("450 ");
    // The entry map (20-23) is the writer's own and says nothing of the
    // record: setting it is no fix worth a report line.
    if (leader.mid(10, 2) != frame)
        leaderChanged = true;
    leader.replace(10, 2, frame);
    leader.replace(20, 4, entry);
    if (leaderChanged)
        fix(QStringLiteral("метка записи исправлена"));
    out.leader = leader;

    for (const Field& f : record.fields) {
        if (!validTag(f.tag)) {
            fix(QStringLiteral("поле с меткой «%1» опущено").arg(f.tag));
            continue;
        }
        const QString where = QStringLiteral("поле %1: ").arg(f.tag);
        bool changed = false;
        if (f.isControl()) {
            const QString data = cleanText(f.data, &changed);
            if (changed)
                fix(where + QStringLiteral("управляющие знаки удалены"));
            if (!data.isEmpty())
                out.addControl(f.tag, data);
            continue;
        }
        Field g;
        g.tag = f.tag;
        g.ind1 = f.ind1;
        g.ind2 = f.ind2;
        if (!validIndicator(g.ind1)) {
            fix(where + QStringLiteral("индикатор 1 %1 заменён пробелом").arg(shown(g.ind1)));
            g.ind1 = QLatin1Char(' ');
        }
        if (!validIndicator(g.ind2)) {
            fix(where + QStringLiteral("индикатор 2 %1 заменён пробелом").arg(shown(g.ind2)));
            g.ind2 = QLatin1Char(' ');
        }
        // One flag serves all subfields, so a field gets a single line about removed characters
        // however many of its values had them.
        for (const Subfield& s : f.subfields) {
            const QString value = cleanText(s.value, &changed);
            if (validCode(s.code)) {
                g.subfields << Subfield{s.code, value};
            } else if (!g.subfields.isEmpty()) {
                // The text is joined with no separator: $a "Ti" followed by a bad code with "tle"
                // gives $a "Title". With no earlier subfield to join, non-empty text is kept under
                // $a instead.
                fix(where + QStringLiteral("код подполя %1 недопустим, текст присоединён к $%2")
                                .arg(shown(s.code), g.subfields.last().code));
                g.subfields.last().value += value;
            } else if (!value.isEmpty()) {
                fix(where + QStringLiteral("код подполя %1 недопустим, заменён на $a").arg(shown(s.code)));
                g.subfields << Subfield{QLatin1Char('a'), value};
            } else {
                fix(where + QStringLiteral("пустое подполе с кодом %1 опущено").arg(shown(s.code)));
            }
        }
        if (changed)
            fix(where + QStringLiteral("управляющие знаки удалены"));
        if (g.subfields.isEmpty()) {
            fix(where + QStringLiteral("поле без подполей опущено"));
            continue;
        }
        out.fields << g;
    }
    return out;
}

Record composed(const Record& record)
{
    Record r = record;
    // Normalizes the whole string at the first character from U+0300 on, where the combining marks
    // begin. Text wholly below that is already in composed form and is left alone, which spares
    // most Latin text the work.
    auto compose = [](QString& t) {
        for (const QChar c : t)
            if (c.unicode() >= 0x300) {
                t = t.normalized(QString::NormalizationForm_C);
                return;
            }
    };
    for (Field& f : r.fields) {
        compose(f.data);
        for (Subfield& s : f.subfields)
            compose(s.value);
    }
    return r;
}

QString toText(const Record& record)
{
    QString text = record.leader + QLatin1Char('\n');
    for (const Field& f : record.fields) {
        text += f.tag + QLatin1Char(' ');
        if (f.isControl()) {
            text += f.data;
        } else {
            text += f.ind1;
            text += f.ind2;
            // Both values go in through one arg() call, so a "%1" inside the subfield text is not
            // taken for a placeholder.
            for (const Subfield& s : f.subfields)
                text += QStringLiteral(" $%1 %2").arg(s.code, s.value);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace marc
