#pragma once
// What the files of Dataset share and no one else sees: the indexes of rows
// by key, and the text and hash of a key value.

#include "dbkit/Dataset.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace dbkit {

struct Dataset::Index {
    QStringList fields;  // upper-cased
    QHash<QString, int> rows;
};

// locate's index over the first `rows` visible rows of one field: for each
// hash of a key, the first row holding a key with that hash (open
// addressing, 12 bytes a slot). Rows below the seam never move while rows
// come in (they are appended, or put at the seam), so the index grows with
// the fetched rows instead of being made anew; inserting, removing or
// re-reading rows drops it. A posted row adds its new key; its old one may
// still lead to it, which the check of the row found catches.
struct Dataset::KeyIndex {
    const Field* field = nullptr;
    int rows = 0;
    std::vector<quint64> hashes;  // 0: empty slot
    std::vector<qint32> firstRows;
    size_t used = 0;

    static quint64 hashOf(const QVariant& v);
    void add(quint64 hash, int row)
    {
        if ((used + 1) * 2 > hashes.size())
            grow();
        for (size_t i = hash & (hashes.size() - 1);; i = (i + 1) & (hashes.size() - 1)) {
            if (hashes[i] == hash) {
                firstRows[i] = qMin(firstRows[i], row);  // the earlier row is the first
                return;
            }
            if (hashes[i] == 0) {
                hashes[i] = hash;
                firstRows[i] = row;
                ++used;
                return;
            }
        }
    }
    int find(quint64 hash) const
    {
        if (hashes.empty())
            return -1;
        for (size_t i = hash & (hashes.size() - 1);; i = (i + 1) & (hashes.size() - 1)) {
            if (hashes[i] == hash)
                return firstRows[i];
            if (hashes[i] == 0)
                return -1;
        }
    }
    void grow()
    {
        std::vector<quint64> oldHashes(qMax<size_t>(hashes.size() * 2, 1024), 0);
        std::vector<qint32> oldRows(oldHashes.size(), -1);
        oldHashes.swap(hashes);
        oldRows.swap(firstRows);
        used = 0;
        for (size_t i = 0; i < oldHashes.size(); ++i)
            if (oldHashes[i] != 0)
                add(oldHashes[i], oldRows[i]);
    }
};

namespace datasetimpl {

inline bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// One text per key value, equal for equal values of different numeric
// types (a key read as INTEGER matches one given as a 64-bit number).
inline QString keyPart(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Bool:
        return QStringLiteral("n") + QString::number(v.toLongLong());
    case QMetaType::Double: case QMetaType::Float: {
        const double d = v.toDouble();
        if (d == double(qlonglong(d)))
            return QStringLiteral("n") + QString::number(qlonglong(d));
        return QStringLiteral("n") + QString::number(d, 'g', 17);
    }
    case QMetaType::QDateTime:
        return QStringLiteral("t") + v.toDateTime().toString(Qt::ISODateWithMs);
    default:
        return QStringLiteral("s") + v.toString();
    }
}

inline quint64 mix(quint64 x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

inline QString keyString(const QVariantList& key)
{
    QString text;
    for (const QVariant& v : key) {
        if (isNull(v))
            return QString();
        text += keyPart(v);
        text += QChar(0x1f);
    }
    return text;
}

// Rows read at a time into the gap between the start and the end.
inline constexpr int kGapBatch = 100;

} // namespace datasetimpl

} // namespace dbkit
