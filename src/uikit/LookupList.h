#pragma once
// The entries of a look-up list: the shown text and the key of every row of
// the list dataset, in the list's order. Reading them fetches the whole list,
// so it serves short lists; a look-up box reads a long one through
// LookupModel, a batch at a time.

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace dbkit {
class Dataset;
}

namespace uikit {

struct LookupEntry {
    QString text;
    QVariant key;
};

class LookupList {
public:
    // Empty for a closed list or unknown fields.
    static QList<LookupEntry> read(dbkit::Dataset* list, const QString& keyField, const QString& textField);
    // Keys are equal when both are null, or by number, or by text.
    static bool sameKey(const QVariant& a, const QVariant& b);
    // Index of the entry with `key`, -1 when none (or key null).
    static int indexOf(const QList<LookupEntry>& entries, const QVariant& key);
};

// The entries' positions by key, for lists long enough that a search on every
// move of the bound row would show: the first entry of each key, as
// LookupList::indexOf finds it.
class LookupIndex {
public:
    LookupIndex() = default;
    explicit LookupIndex(const QList<LookupEntry>& entries);
    int indexOf(const QVariant& key) const;
    // Entries added one at a time (a list fetched in batches); a key seen
    // before keeps its first position.
    void add(int position, const QVariant& key);
    void clear() { m_positions.clear(); }

    // Keys that read as numbers meet by number, others by text (sameKey).
    static QString normalized(const QVariant& key);

private:
    QHash<QString, int> m_positions;
};

} // namespace uikit
