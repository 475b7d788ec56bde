/*
 * Looks up, appends and prints the fields of one record held in memory. Lookups scan in stored
 * order, so repeated tags or codes come back in the order they were added. The pointers and
 * references handed out lead into the record's own field list, so they must not be used after that
 * list changes.
 */
#include "marc/Record.h"

namespace marc {

// The size test comes first, so an empty tag never reaches at(0). The leading zero matters because
// " 01" also sorts below "010"; "009" passes and "010" does not.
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
            // Both arguments go in during one pass, so a value that itself contains "%1" is
            // printed unchanged.
            for (const Subfield& s : f.subfields)
                text += QStringLiteral(" $%1 %2").arg(s.code, s.value);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace marc
