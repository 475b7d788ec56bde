/*
 * Reads a list dataset into text and key pairs and finds entries by key, either by a linear search
 * or through a hash of positions. Both ways share one notion of equal keys: sameKey() compares two
 * values directly, while LookupIndex::normalized() turns each into a string that can be hashed. A
 * change to one rule has to be made in the other, or the two searches will disagree.
 */
#include "uikit/LookupList.h"

#include "dbkit/Dataset.h"

namespace uikit {

QList<LookupEntry> LookupList::read(dbkit::Dataset* list, const QString& keyField, const QString& textField)
{
    QList<LookupEntry> entries;
    if (!list || !list->active())
        return entries;
    const dbkit::Field* key = list->findField(keyField);
    const dbkit::Field* text = list->findField(textField);
    if (!key || !text)
        return entries;
    // Must come before the count, which covers only the rows fetched so far.
    list->fetchAll();
    const int rows = list->fetchedRowCount();
    entries.reserve(rows);
    for (int row = 0; row < rows; ++row)
        entries.append({list->displayText(row, text), list->value(row, key)});
    return entries;
}

bool LookupList::sameKey(const QVariant& a, const QVariant& b)
{
    const bool nullA = !a.isValid() || a.isNull();
    const bool nullB = !b.isValid() || b.isNull();
    if (nullA || nullB)
        return nullA == nullB;
    // Integer 7 and the text "07" both read as 7 and match; if either side is no number, the texts
    // decide.
    bool okA = false;
    bool okB = false;
    const qlonglong numberA = a.toLongLong(&okA);
    const qlonglong numberB = b.toLongLong(&okB);
    if (okA && okB)
        return numberA == numberB;
    return a.toString() == b.toString();
}

int LookupList::indexOf(const QList<LookupEntry>& entries, const QVariant& key)
{
    // sameKey() holds two nulls equal, so without this check a null key would find a row whose key
    // is null.
    if (!key.isValid() || key.isNull())
        return -1;
    for (int i = 0; i < entries.size(); ++i)
        if (sameKey(entries[i].key, key))
            return i;
    return -1;
}

LookupIndex::LookupIndex(const QList<LookupEntry>& entries)
{
    m_positions.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i)
        add(i, entries[i].key);
}

void LookupIndex::add(int position, const QVariant& key)
{
    const QString k = normalized(key);
    if (!k.isNull() && !m_positions.contains(k))
        m_positions.insert(k, position);
}

int LookupIndex::indexOf(const QVariant& key) const
{
    const QString k = normalized(key);
    return k.isNull() ? -1 : m_positions.value(k, -1);
}

QString LookupIndex::normalized(const QVariant& key)
{
    if (!key.isValid() || key.isNull())
        return QString();
    bool ok = false;
    const qlonglong number = key.toLongLong(&ok);
    if (ok)
        return QLatin1Char('n') + QString::number(number);
    // The prefixes keep the two kinds apart: number 7 becomes "n7", while the text "n7" becomes
    // "sn7".
    return QLatin1Char('s') + key.toString();
}

} // namespace uikit
