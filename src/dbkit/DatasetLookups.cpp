/*
 * Computes look-up fields, whose values are found by key in another data set, and indexes rows by
 * key for that search. fieldValueInRow gathers the key from the given row, asks ListLookup or else
 * the list's findRow, and takes the result field from the row found. findRow builds an index on
 * the first search over a set of fields and reuses it until invalidateIndexes drops it. watchLists
 * passes changes in the lists on as lookupsChanged.
 */
#include "dbkit/Dataset.h"
#include "dbkit/DatasetInternal.h"

#include "dbkit/ListLookup.h"

namespace dbkit {

namespace impl = datasetimpl;

// ------------------------------------------------------------- look-ups
QVariant Dataset::fieldValueInRow(const Field* field, const RowValues& values) const
{
    if (!field)
        return QVariant();
    if (!field->isLookup())
        return field->m_column >= 0 && field->m_column < values.size() ? values[field->m_column] : QVariant();
    // A chain of look-ups longer than this is a cycle.
    static thread_local int depth = 0;
    // The counter is shared by all data sets of the thread, as a chain passes from one to another.
    // Depths 0 to 16 are computed; the next nested look-up gives an invalid value.
    if (depth > 16)
        return QVariant();
    Dataset* list = field->m_lookupDataset;
    if (!list || !list->active())
        return QVariant();
    ++depth;
    QVariantList key;
    // A key field may be a look-up itself, which makes this call recursive. An unknown name adds
    // an invalid value, and findRow then finds nothing.
    for (const QString& name : field->m_keyFields)
        key << fieldValueInRow(findField(name), values);
    QVariant result;
    // A long list that has not been read whole answers one key at a time.
    if (ListLookup* keyed = key.size() == 1 ? ListLookup::answering(list, field->m_lookupKeyFields, {},
                                                                    ListLookup::Asking::EachRow)
                                            : nullptr) {
        result = keyed->value(key.value(0), field->m_lookupResultField);
        --depth;
        return result;
    }
    const int row = list->findRow(field->m_lookupKeyFields, key);
    RowValues listValues;
    if (row >= 0 && list->rowValues(row, listValues))
        result = list->fieldValueInRow(list->findField(field->m_lookupResultField), listValues);
    --depth;
    return result;
}

void Dataset::invalidateIndexes() const
{
    m_indexes.clear();
}

int Dataset::findRow(const QStringList& fieldNames, const QVariantList& key) const
{
    // The text is null when any part of the key is null, so such a key matches no row. Integer 5
    // and double 5.0 both become "n5" and match each other.
    const QString wanted = impl::keyString(key);
    if (wanted.isNull() || !active())
        return -1;
    // Fetching invalidates indexes, so it comes before looking one up.
    if (!m_cache.allFetched())
        const_cast<Dataset*>(this)->fetchAll();
    QStringList upper;
    for (const QString& name : fieldNames)
        upper << name.toUpper();
    Index* index = nullptr;
    // The order of names counts: the key text follows it, so A, B and B, A need separate indexes.
    for (const auto& candidate : m_indexes)
        if (candidate->fields == upper)
            index = candidate.get();
    if (!index) {
        auto built = std::make_unique<Index>();
        built->fields = upper;
        QList<const Field*> keyFields;
        bool plainColumns = true;
        for (const QString& name : fieldNames) {
            const Field* f = findField(name);
            keyFields << f;
            plainColumns = plainColumns && f && !f->isLookup() && f->m_column >= 0;
        }
        for (int r = 0; r < m_cache.visibleCount(); ++r) {
            QVariantList rowKey;
            if (plainColumns) {
                // Only the key's own values are unpacked.
                for (const Field* f : keyFields)
                    rowKey << m_cache.visibleValue(r, f->m_column);
            } else {
                const RowValues values = m_cache.visible(r);
                for (const Field* f : keyFields)
                    rowKey << fieldValueInRow(f, values);
            }
            const QString text = impl::keyString(rowKey);
            // Of rows with equal keys the first one stays; rows with a null key part are left out.
            if (!text.isNull() && !built->rows.contains(text))
                built->rows.insert(text, r);
        }
        index = built.get();
        m_indexes.push_back(std::move(built));
    }
    return index->rows.value(wanted, -1);
}

void Dataset::openLookupLists()
{
    for (const auto& f : m_fields) {
        Dataset* list = f->isLookup() ? f->m_lookupDataset : nullptr;
        // A list that is this data set itself is skipped, and one already active is left as it is.
        if (list && list != this && !list->active())
            list->open();
    }
}

void Dataset::watchLists()
{
    // Old connections go first, or a second call would signal each change twice.
    for (const auto& c : std::as_const(m_watchConnections))
        disconnect(c);
    m_watchConnections.clear();
    QList<Dataset*> lists;
    // A list used by several look-ups is connected once. This data set is left out, since its
    // lookupsChanged would otherwise set itself off endlessly.
    for (const auto& f : m_fields)
        if (f->isLookup() && f->m_lookupDataset && f->m_lookupDataset != this && !lists.contains(f->m_lookupDataset))
            lists << f->m_lookupDataset;
    for (Dataset* list : lists) {
        auto changed = [this] { emit lookupsChanged(); };
        m_watchConnections << connect(list, &Dataset::rowsReset, this, changed)
                           << connect(list, &Dataset::rowInserted, this, changed)
                           << connect(list, &Dataset::rowRemoved, this, changed)
                           << connect(list, &Dataset::rowChanged, this, changed)
                           << connect(list, &Dataset::lookupsChanged, this, changed);
    }
}

} // namespace dbkit
