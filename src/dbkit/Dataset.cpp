#include "dbkit/Dataset.h"
#include "dbkit/ListLookup.h"

#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/FilterExpression.h"
#include "dbkit/SqlExec.h"
#include "dbkit/Transaction.h"
#include "dbkit/WalkScope.h"

#include <QHash>

#include <algorithm>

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

namespace {

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// One text per key value, equal for equal values of different numeric
// types (a key read as INTEGER matches one given as a 64-bit number).
QString keyPart(const QVariant& v)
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

quint64 mix(quint64 x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

QString keyString(const QVariantList& key)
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

// last() reads this many rows forward before it reads the end apart: a
// shorter result simply ends.
const int kForwardBeforeEnd = 1000;
// Rows read at a time into the gap between the start and the end.
const int kGapBatch = 100;
// A statement that cannot be continued by key is read this far at once
// before its cursor is kept.
const int kReadBeforeHolding = 1024;

Error notEditing()
{
    return Error(QStringLiteral("Набор данных не находится в режиме редактирования или вставки"));
}

// locate reads ahead this many rows first, twice as many each time after,
// up to the most: few trips to the server, and little read past the row.
const int kLocateBatch = 1000;
const int kLocateBatchMost = 65536;

} // namespace

// Equal for values keyPart() makes equal; never 0.
quint64 Dataset::KeyIndex::hashOf(const QVariant& v)
{
    quint64 h;
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Bool:
        h = mix(quint64(v.toLongLong()));
        break;
    default: {
        const QString key = keyPart(v);
        if (key.startsWith(QLatin1Char('n')) && v.metaType().id() != QMetaType::QString) {
            const double d = v.toDouble();
            if (d == double(qlonglong(d))) {
                h = mix(quint64(qlonglong(d)));
                break;
            }
        }
        h = mix(quint64(qHash(key, 0x5eed)));
    }
    }
    return h == 0 ? 1 : h;
}

Dataset::Dataset(QObject* parent) : QObject(parent)
{
    // Connected first, so every other listener already sees fresh indexes.
    auto invalidate = [this] { invalidateIndexes(); };
    connect(this, &Dataset::rowsReset, this, invalidate);
    connect(this, &Dataset::rowsReset, this, [this] { m_blobRead = BlobRef(); m_blobContent.clear(); });
    connect(this, &Dataset::rowsFetched, this, invalidate);
    connect(this, &Dataset::rowInserted, this, invalidate);
    connect(this, &Dataset::rowRemoved, this, invalidate);
    connect(this, &Dataset::stateChanged, this, invalidate);
    auto dropKeys = [this] { m_keyIndex.reset(); };
    connect(this, &Dataset::rowsReset, this, [this] {
        m_keyIndex.reset();
        m_walkFetchCount = 0;  // the reset tells of every row
    });
    connect(this, &Dataset::rowInserted, this, dropKeys);
    connect(this, &Dataset::rowRemoved, this, dropKeys);
    connect(this, &Dataset::lookupsChanged, this, dropKeys);
    connect(this, &Dataset::rowChanged, this, [this](int row) { keyChanged(row); });
    m_cache.setAcceptor([this](const RowValues& values) { return acceptsRow(values); });
}

Dataset::~Dataset()
{
    for (const auto& c : std::as_const(m_watchConnections))
        disconnect(c);
    disconnect(m_transactionConnection);
}

void Dataset::setDatabase(Database* database)
{
    checkInactive("сменить базу данных");
    m_database = database;
}

Transaction* Dataset::transaction() const
{
    return m_database ? m_database->transaction() : nullptr;
}

void Dataset::fire(const Event& event, Dataset& dataset)
{
    if (event)
        event(dataset);
}

void Dataset::checkInactive(const char* what) const
{
    if (active())
        throw Error(QStringLiteral("Нельзя %1 у открытого набора данных").arg(QString::fromUtf8(what)));
}

void Dataset::checkActiveState() const
{
    if (!active())
        throw Error(QStringLiteral("Набор данных закрыт"));
}

void Dataset::checkCanModify() const
{
    if (!canModify())
        throw Error(QStringLiteral("Невозможно изменить набор данных, доступный только для чтения"));
}

// ---------------------------------------------------------------- fields

QList<Field*> Dataset::fields() const
{
    return m_fieldOrder;
}

Field* Dataset::findField(const QString& name) const
{
    for (const auto& f : m_fields) {
        if (f->name().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    return nullptr;
}

Field* Dataset::field(const QString& name) const
{
    Field* f = findField(name);
    if (!f)
        throw Error(QStringLiteral("Поле '%1' не найдено").arg(name));
    return f;
}

Field* Dataset::addField(const QString& name)
{
    checkInactive("добавить поле");
    if (Field* existing = findField(name)) {
        if (existing->m_declared)
            throw Error(QStringLiteral("Поле '%1' уже объявлено").arg(name));
        existing->m_declared = true;
        return existing;
    }
    m_fields.push_back(std::unique_ptr<Field>(new Field(this, name, FieldKind::Data)));
    Field* f = m_fields.back().get();
    f->m_declared = true;
    m_fieldOrder << f;
    return f;
}

Field* Dataset::addLookupField(const QString& name, Dataset* list, const QStringList& keyFields,
                               const QStringList& listKeyFields, const QString& resultField)
{
    checkInactive("добавить поле");
    if (findField(name))
        throw Error(QStringLiteral("Поле '%1' уже объявлено").arg(name));
    if (!list || keyFields.isEmpty() || keyFields.size() != listKeyFields.size() || resultField.isEmpty())
        throw Error(QStringLiteral("Неполное описание поля подстановки '%1'").arg(name));
    m_fields.push_back(std::unique_ptr<Field>(new Field(this, name, FieldKind::Lookup)));
    Field* f = m_fields.back().get();
    f->m_declared = true;
    f->m_lookupDataset = list;
    f->m_keyFields = keyFields;
    f->m_lookupKeyFields = listKeyFields;
    f->m_lookupResultField = resultField;
    m_fieldOrder << f;
    return f;
}

void Dataset::bindFields(const QList<fb::ColumnInfo>& columns)
{
    m_columns.clear();
    m_columnFields.clear();
    for (const auto& f : m_fields)
        f->m_column = -1;
    QList<Field*> dataOrder;
    for (int i = 0; i < columns.size(); ++i) {
        const fb::ColumnInfo& column = columns[i];
        QString name = column.name;
        // A repeated column name (a join) gets a suffix, as no field may be
        // two columns at once.
        for (int n = 1; m_columns.contains(name, Qt::CaseInsensitive); ++n)
            name = column.name + QLatin1Char('_') + QString::number(n);
        Field* f = findField(name);
        if (f && f->isLookup())
            throw Error(QStringLiteral("Поле подстановки '%1' совпадает с колонкой запроса").arg(name));
        if (!f) {
            m_fields.push_back(std::unique_ptr<Field>(new Field(this, name, FieldKind::Data)));
            f = m_fields.back().get();
        }
        f->m_column = i;
        f->m_type = column.type;
        if (!f->m_declared || f->m_size <= 0)
            f->m_size = f->m_type == FieldType::String ? qMax(1, column.size) : 0;
        m_columns << name;
        m_columnFields << f;
        dataOrder << f;
    }
    // Default fields of an earlier statement that this one lacks go away.
    m_fields.erase(std::remove_if(m_fields.begin(), m_fields.end(),
                                  [](const std::unique_ptr<Field>& f) {
                                      return !f->m_declared && f->m_column < 0;
                                  }),
                   m_fields.end());
    QList<Field*> unbound, lookups;
    for (const auto& f : m_fields) {
        if (f->isLookup())
            lookups << f.get();
        else if (f->m_column < 0)
            unbound << f.get();
    }
    // Keep declaration order among look-ups and unbound fields.
    auto declOrder = [this](QList<Field*>& list) {
        std::stable_sort(list.begin(), list.end(), [this](Field* a, Field* b) {
            auto pos = [this](Field* f) {
                for (size_t i = 0; i < m_fields.size(); ++i)
                    if (m_fields[i].get() == f)
                        return i;
                return m_fields.size();
            };
            return pos(a) < pos(b);
        });
    };
    declOrder(unbound);
    declOrder(lookups);
    for (Field* f : lookups) {
        Dataset* list = f->m_lookupDataset;
        const Field* result = list ? list->findField(f->m_lookupResultField) : nullptr;
        if (result) {
            f->m_type = result->type();
            if (f->m_size <= 0)
                f->m_size = result->size();
        }
    }
    m_fieldOrder = dataOrder + unbound + lookups;
}

QVariant Dataset::fieldValueInRow(const Field* field, const RowValues& values) const
{
    if (!field)
        return QVariant();
    if (!field->isLookup())
        return field->m_column >= 0 && field->m_column < values.size() ? values[field->m_column] : QVariant();
    // A chain of look-ups longer than this is a cycle.
    static thread_local int depth = 0;
    if (depth > 16)
        return QVariant();
    Dataset* list = field->m_lookupDataset;
    if (!list || !list->active())
        return QVariant();
    ++depth;
    QVariantList key;
    for (const QString& name : field->m_keyFields)
        key << fieldValueInRow(findField(name), values);
    QVariant result;
    // A long list that has not been read whole answers one key at a time.
    if (ListLookup* keyed = key.size() == 1 && !list->allFetched() ? ListLookup::of(list) : nullptr;
        keyed && !keyed->askedTooOften()
        && field->m_lookupKeyFields.value(0).compare(keyed->keyField(), Qt::CaseInsensitive) == 0) {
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

bool Dataset::rowValues(int row, RowValues& values) const
{
    if (row < 0 || row >= m_cache.visibleCount())
        return false;
    values = editing() && row == m_current ? m_buffer : m_cache.visible(row);
    return true;
}

void Dataset::setFieldValue(Field* field, const QVariant& value)
{
    if (!editing())
        throw notEditing();
    if (field->isLookup()) {
        if (field->m_keyFields.size() != 1)
            throw Error(QStringLiteral("Поле подстановки '%1' нельзя изменить").arg(field->displayLabel()));
        Field* key = findField(field->m_keyFields.first());
        if (!key || key->isLookup())
            throw Error(QStringLiteral("Поле подстановки '%1' нельзя изменить").arg(field->displayLabel()));
        setFieldValue(key, value);
        return;
    }
    if (field->m_column < 0)
        throw Error(QStringLiteral("Поле '%1' отсутствует в запросе").arg(field->name()));
    m_buffer[field->m_column] = field->convertValue(value);
    m_modified = true;
    emit fieldChanged(field);
    // Look-ups resting on this field (directly or through a chain) change too.
    QStringList changed{field->name().toUpper()};
    for (bool grew = true; grew;) {
        grew = false;
        for (Field* f : std::as_const(m_fieldOrder)) {
            if (!f->isLookup() || changed.contains(f->name().toUpper()))
                continue;
            for (const QString& k : f->m_keyFields) {
                if (changed.contains(k.toUpper())) {
                    changed << f->name().toUpper();
                    emit fieldChanged(f);
                    grew = true;
                    break;
                }
            }
        }
    }
    emit rowChanged(m_current);
}

void Dataset::setInitialValue(Field* field, const QVariant& value)
{
    const bool modified = m_modified;
    setFieldValue(field, value);
    m_modified = modified;
}

int Dataset::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ------------------------------------------------------------- look-ups

void Dataset::invalidateIndexes() const
{
    m_indexes.clear();
}

int Dataset::findRow(const QStringList& fieldNames, const QVariantList& key) const
{
    const QString wanted = keyString(key);
    if (wanted.isNull() || !active())
        return -1;
    // Fetching invalidates indexes, so it comes before looking one up.
    if (!m_cache.allFetched())
        const_cast<Dataset*>(this)->fetchAll();
    QStringList upper;
    for (const QString& name : fieldNames)
        upper << name.toUpper();
    Index* index = nullptr;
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
            const QString text = keyString(rowKey);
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
        if (list && list != this && !list->active())
            list->open();
    }
}

void Dataset::watchLists()
{
    for (const auto& c : std::as_const(m_watchConnections))
        disconnect(c);
    m_watchConnections.clear();
    QList<Dataset*> lists;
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

// ------------------------------------------------------------- fetching

// Fetches until `wanted` visible rows exist or `maxRows` rows were read
// (negative: no limit); announces the new rows. Returns the rows added.
// With a gap the rows go into it, before the end's rows (and the current
// row, when it is one of them, moves down with them).
int Dataset::fetchVisible(int wanted, int maxRows)
{
    const bool gap = m_cache.hasGap();
    const int first = m_cache.seam();
    const int before = m_cache.visibleCount();
    ++m_cursorReads;
    if (gap && m_cache.onwardGrows()) {
        // The gap before a stretch of the middle: once the forward cursor
        // meets it, the rows come after the stretch instead (appended).
        int read = 0;
        while (m_cache.hasGap() && (maxRows < 0 || read < maxRows) && m_cache.fetchOne())
            ++read;
        const int added = m_cache.visibleCount() - before;
        if (added > 0) {
            if (m_current >= first)
                m_current += added;
            if (m_insertFrom >= first)
                m_insertFrom += added;
            announceFetched(first, added);
        }
        if (!m_cache.hasGap() && !m_cache.allFetched() && (maxRows < 0 || read < maxRows))
            return added + fetchVisible(wanted, maxRows < 0 ? -1 : maxRows - read);
        return added;
    }
    m_cache.fetch(gap ? -1 : wanted, maxRows);
    const int added = m_cache.visibleCount() - before;
    if (added > 0) {
        if (gap && m_current >= first)
            m_current += added;
        if (gap && m_insertFrom >= first)
            m_insertFrom += added;
        announceFetched(first, added);
    }
    return added;
}

// One announcement for the rows a fetch added. Rows a walk appends are told
// of when it ends (see WalkScope), once for all of them: the rows a control
// shows meanwhile stay where they are. Rows put into a gap move the rows
// after them, so they are told of at once (after what was appended before).
void Dataset::announceFetched(int first, int added)
{
    invalidateIndexes();
    if (!m_notifyFetch)
        return;
    const bool appended = first + added == m_cache.visibleCount()
        && (m_walkFetchCount == 0 || m_walkFetchFirst + m_walkFetchCount == first);
    if (walking() && appended) {
        if (m_walkFetchCount == 0)
            m_walkFetchFirst = first;
        m_walkFetchCount += added;
        return;
    }
    announceWalkFetched();
    emit rowsFetched(first, first + added - 1);
}

void Dataset::announceWalkFetched()
{
    if (m_walkFetchCount == 0)
        return;
    const int first = m_walkFetchFirst;
    const int added = m_walkFetchCount;
    m_walkFetchCount = 0;
    emit rowsFetched(first, first + added - 1);
}

// Reads more of the end backward (into the gap, from below).
int Dataset::fetchTail(int maxRows)
{
    const int first = m_cache.seam();
    ++m_cursorReads;
    const int added = m_cache.fetchTail(maxRows);
    if (added > 0) {
        if (m_current >= first)
            m_current += added;
        if (m_insertFrom >= first)
            m_insertFrom += added;
        announceFetched(first, added);
    }
    return added;
}

// Whether visible row `row` exists, fetching forward when it is past the
// rows read. Behind a gap no rows come after the end's; only when none is
// visible (a filter hides the end's) is the gap read for one.
bool Dataset::ensureRow(int row)
{
    if (row < 0)
        return false;
    while (m_cache.hasGap() && m_cache.visibleCount() == 0)
        fetchVisible(-1, kGapBatch);
    while (m_cache.onwardGrows() && row >= m_cache.visibleCount())
        if (fetchOnward(qMax(kGapBatch, row + 1 - m_cache.visibleCount())) == 0 && !m_cache.onwardGrows())
            break;
    if (m_cache.hasGap())
        return row < m_cache.visibleCount();
    if (row >= m_cache.visibleCount())
        fetchVisible(row + 1, -1);
    return row < m_cache.visibleCount();
}

// As ensureRow, for a walk through the rows in order: a row at the gap is
// the gap's next row, read first.
bool Dataset::reachRow(int row)
{
    while (m_cache.hasGap() && row >= m_cache.seam())
        fetchVisible(-1, kGapBatch);
    return ensureRow(row);
}

std::optional<KeyedOrder> Dataset::keyedOrder()
{
    return std::nullopt;
}

namespace {
bool g_continueByKey = true;
}

void Dataset::setContinueByKey(bool on)
{
    g_continueByKey = on;
}

// The first rows did not end the statement: the rest is read by key, in
// chunks, unless the statement cannot be continued so, or only by having
// the server sort its rows again for every chunk. Such a statement is read
// on for a while, which ends most (and their transactions); a longer one
// keeps its cursor, in a read-only transaction, which holds nothing back.
void Dataset::continueByKey()
{
    m_keyedOrder.reset();
    if (!g_continueByKey || !m_cache.cursorOpen())
        return;
    std::optional<KeyedOrder> order;
    try {
        order = keyedOrder();
        if (order) {
            QList<QVariant> bound;
            if (sqlexec::plan(database(), order->statement(bound)).contains(QLatin1String("SORT"), Qt::CaseInsensitive))
                order.reset();
        }
    } catch (const Error&) {
        order.reset();
    }
    if (!order) {
        m_cache.readAhead(kReadBeforeHolding);
        return;
    }
    m_cache.continueByKey(database(), *order);
    m_keyedOrder = std::move(order);
}

bool Dataset::openTail(int wanted)
{
    if (!m_keyedOrder || !m_keyedOrder->backward || m_keyedOrder->keyColumns.isEmpty())
        return false;
    KeyedOrder reversed = m_keyedOrder->reversed();
    try {
        // A sort would read every row before the first: no gain over
        // reading forward.
        QList<QVariant> bound;
        if (sqlexec::plan(database(), reversed.statement(bound)).contains(QLatin1String("SORT"), Qt::CaseInsensitive))
            return false;
    } catch (const Error&) {
        // The statement read backward is refused: read it forward.
        return false;
    }
    const QList<int> keyColumns = reversed.keyColumns;
    const int first = m_cache.seam();
    ++m_cursorReads;
    const int added = m_cache.openTail(std::make_unique<KeyedSource>(database(), std::move(reversed)), keyColumns, wanted);
    if (added > 0)
        announceFetched(first, added);
    return true;
}

// Makes the last `count` visible rows present: every row fetched, or the
// end read apart with at least that many visible rows.
void Dataset::readEnd(int count)
{
    // A stretch of the middle read apart is not the end.
    if (m_cache.onwardGrows())
        dropEnd();
    if (!m_cache.allFetched() && !m_cache.hasGap()) {
        fetchVisible(-1, kForwardBeforeEnd);
        if (!m_cache.allFetched())
            openTail(count);
    }
    while (m_cache.hasGap() && m_cache.visibleCount() - m_cache.seam() < count) {
        if (m_cache.tailGrows())
            fetchTail(kGapBatch);
        else
            fetchAll();
    }
    if (!m_cache.hasGap())
        fetchAll();
}

int Dataset::fetchMoreOfEnd(int n)
{
    if (!active() || n <= 0)
        return 0;
    return fetchTail(n);
}

int Dataset::fetchMore(int n)
{
    if (!active() || n <= 0)
        return 0;
    return fetchVisible(-1, n);
}

void Dataset::fetchAll()
{
    if (active())
        fetchVisible(-1, -1);
}

// --------------------------------------------------------------- filter

bool Dataset::acceptsRow(const RowValues& values) const
{
    if (!m_filtered || !m_filter)
        return true;
    return m_filter->evaluate([&](const QString& name) { return fieldValueInRow(findField(name), values); });
}

void Dataset::checkFilterFields(const FilterExpression& filter) const
{
    for (const QString& name : filter.fieldNames())
        if (!findField(name))
            throw Error(QStringLiteral("Поле '%1' не найдено").arg(name));
}

void Dataset::setFilter(const QString& text)
{
    auto parsed = std::make_unique<FilterExpression>(text);
    if (active() && m_filtered) {
        checkFilterFields(*parsed);
        checkBrowseMode();
    }
    m_filterText = text;
    m_filter = std::move(parsed);
    if (active() && m_filtered)
        rebuildVisible();
}

void Dataset::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    if (active()) {
        if (on && m_filter)
            checkFilterFields(*m_filter);
        checkBrowseMode();
    }
    m_filtered = on;
    if (active())
        rebuildVisible();
}

void Dataset::rebuildVisible()
{
    const int kept = m_cache.rebuildVisible(m_current);
    m_notifyFetch = false;
    try {
        ensureRow(0);
    } catch (...) {
        m_notifyFetch = true;
        throw;
    }
    m_notifyFetch = true;
    m_current = m_cache.visibleCount() == 0 ? -1 : qMax(kept, 0);
    m_bof = m_current <= 0;
    m_eof = m_cache.visibleCount() == 0;
    emit rowsReset();
    emit currentRowChanged(m_current);
}

// -------------------------------------------------------- open and close

void Dataset::open()
{
    if (active() || m_opening)
        return;
    m_opening = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_opening};

    fire(beforeOpen, *this);
    openLookupLists();
    std::unique_ptr<sqlexec::Result> query = openCursor();
    if (!query->returnsRows())
        throw Error(QStringLiteral("Оператор не возвращает строк"));
    bindFields(query->columns());
    fieldsBound();
    if (m_filtered && m_filter)
        checkFilterFields(*m_filter);
    m_cache.reset(std::move(query));
    m_notifyFetch = false;
    try {
        continueByKey();
        ensureRow(0);
    } catch (...) {
        m_notifyFetch = true;
        m_cache.clear();
        throw;
    }
    m_notifyFetch = true;
    m_state = State::Browse;
    m_modified = false;
    m_current = m_cache.visibleCount() == 0 ? -1 : 0;
    m_bof = true;
    m_eof = m_cache.visibleCount() == 0;
    watchLists();
    if (Transaction* tr = transaction())
        m_transactionConnection = connect(tr, &Transaction::aboutToEnd, this, [this] { forceClose(); });
    emit rowsReset();
    emit stateChanged();
    emit currentRowChanged(m_current);
    fire(afterOpen, *this);
    fire(afterScroll, *this);
}

void Dataset::close()
{
    if (!active())
        return;
    fire(beforeClose, *this);
    forceClose();
    fire(afterClose, *this);
}

void Dataset::forceClose()
{
    if (!active())
        return;
    disconnect(m_transactionConnection);
    for (const auto& c : std::as_const(m_watchConnections))
        disconnect(c);
    m_watchConnections.clear();
    m_state = State::Inactive;
    m_modified = false;
    m_buffer.clear();
    m_oldValues.clear();
    m_cache.clear();
    m_current = -1;
    m_bof = m_eof = true;
    emit rowsReset();
    emit stateChanged();
    emit currentRowChanged(-1);
}

// Reads the rows again and stands on row `keepRow`, or with `fromEnd` >= 0
// on the row that far from the end (a row read from the end keeps its
// place that way, its number not being known).
void Dataset::reexecute(int keepRow, int fromEnd)
{
    std::unique_ptr<sqlexec::Result> query = openCursor();
    if (editing()) {
        m_buffer.clear();
        m_oldValues.clear();
        m_modified = false;
        m_state = State::Browse;
        emit stateChanged();
    }
    m_cache.reset(std::move(query));
    m_current = -1;
    m_insertFrom = -1;
    m_notifyFetch = false;
    try {
        continueByKey();
        if (fromEnd >= 0) {
            readEnd(fromEnd + 1);
            keepRow = qMax(m_cache.visibleCount() - 1 - fromEnd, 0);
        } else {
            ensureRow(qMax(keepRow, 0));
        }
    } catch (...) {
        m_notifyFetch = true;
        m_current = -1;
        emit rowsReset();
        throw;
    }
    m_notifyFetch = true;
    m_current = m_cache.visibleCount() == 0 ? -1 : qMin(qMax(keepRow, 0), m_cache.visibleCount() - 1);
    m_bof = m_current <= 0;
    m_eof = m_cache.visibleCount() == 0;
    emit rowsReset();
    emit currentRowChanged(m_current);
}

void Dataset::requery()
{
    if (active())
        reexecute(0);
}

void Dataset::refresh()
{
    checkActiveState();
    checkBrowseMode();
    checkDetails();
    if (m_cache.hasGap() && m_current >= m_cache.seam())
        reexecute(m_current, m_cache.visibleCount() - 1 - m_current);
    else
        reexecute(m_current);
}

// -------------------------------------------------------------- editing

void Dataset::checkBrowseMode()
{
    if (editing())
        post();
}

void Dataset::addDetail(Dataset* detail)
{
    if (!m_details.contains(detail))
        m_details << detail;
}

void Dataset::removeDetail(Dataset* detail)
{
    m_details.removeAll(detail);
}

void Dataset::checkDetails()
{
    m_details.removeAll(nullptr);
    for (const QPointer<Dataset>& detail : std::as_const(m_details))
        if (detail && detail->editing())
            detail->post();
}

bool Dataset::sameValue(const QVariant& a, const QVariant& b)
{
    if (isNull(a) || isNull(b))
        return isNull(a) && isNull(b);
    const int ta = a.metaType().id();
    const int tb = b.metaType().id();
    if (isBlobRef(a) || isBlobRef(b))
        return isBlobRef(a) && isBlobRef(b) && a.value<BlobRef>() == b.value<BlobRef>();
    if (ta == QMetaType::QByteArray || tb == QMetaType::QByteArray)
        return ta == tb && a.toByteArray() == b.toByteArray();
    return keyPart(a) == keyPart(b);
}

bool Dataset::detailFollows(const Dataset* detail) const
{
    for (const WalkScope* walk : m_walks)
        if (!walk->keepsLive(detail))
            return false;
    return true;
}

void Dataset::detailsCatchUp()
{
    m_details.removeAll(nullptr);
    const QList<QPointer<Dataset>> details = m_details;
    for (const QPointer<Dataset>& detail : details)
        if (detail && detailFollows(detail))
            detail->followMaster();
}

void Dataset::edit()
{
    checkActiveState();
    if (editing())
        return;
    checkCanModify();
    if (!ensureRow(0)) {
        insert();
        return;
    }
    fire(beforeEdit, *this);
    m_oldValues = m_cache.visible(m_current);
    m_buffer = m_oldValues;
    m_modified = false;
    m_state = State::Edit;
    emit stateChanged();
    fire(afterEdit, *this);
}

void Dataset::insert() { beginInsert(false); }
void Dataset::append() { beginInsert(true); }

void Dataset::beginInsert(bool atEnd)
{
    checkActiveState();
    checkBrowseMode();
    checkDetails();
    checkCanModify();
    fire(beforeInsert, *this);
    if (atEnd)
        fetchAll();
    const int pos = atEnd ? m_cache.visibleCount() : qMax(m_current, 0);
    announceWalkFetched();  // told before the rows change again
    m_cache.insertVisible(pos, int(m_columns.size()));
    const RowValues fresh(m_columns.size());
    m_insertFrom = m_current;
    m_current = pos;
    m_buffer = fresh;
    m_oldValues = fresh;
    m_state = State::Insert;
    m_bof = m_eof = false;
    emit rowInserted(pos);
    emit stateChanged();
    emit currentRowChanged(pos);
    initNewRow();
    m_modified = false;
    fire(afterInsert, *this);
}

void Dataset::checkRequired() const
{
    for (const Field* f : m_fieldOrder) {
        if (f->isLookup() || f->m_column < 0 || !f->required() || f->readOnly())
            continue;
        if (isNull(m_buffer[f->m_column]))
            throw Error(requiredFieldMessage(*f));
    }
}

void Dataset::post()
{
    checkActiveState();
    if (!editing())
        return;
    emit aboutToPost();
    fire(beforePost, *this);
    checkRequired();
    RowValues values = m_buffer;
    try {
        if (m_state == State::Insert)
            applyInsert(values);
        else
            applyModify(m_oldValues, values);
    } catch (const RowChangedElsewhere& changed) {
        refuseStale(changed);
    }
    m_cache.setVisible(m_current, values);
    m_buffer.clear();
    m_oldValues.clear();
    m_modified = false;
    m_state = State::Browse;
    emit rowChanged(m_current);
    emit stateChanged();
    if (Transaction* tr = transaction())
        tr->writeCompleted();
    fire(afterPost, *this);
}

// The row changed under this workstation's feet: drop the edit, show the
// row as it stands now (or no more), and refuse. A row the check locked is
// released by ending the write.
void Dataset::refuseStale(const RowChangedElsewhere& changed)
{
    const bool wasEditing = editing();
    m_buffer.clear();
    m_oldValues.clear();
    m_modified = false;
    m_state = State::Browse;
    const int pos = m_current;
    if (changed.gone) {
        announceWalkFetched();
        m_cache.removeVisible(pos);
        emit rowRemoved(pos);
        // Behind a gap nothing follows the end's last row.
        if (!m_cache.hasGap())
            ensureRow(pos);
        const int count = m_cache.visibleCount();
        m_current = count == 0 ? -1 : qMin(pos, count - 1);
        m_bof = m_current <= 0;
        m_eof = count == 0;
        if (wasEditing)
            emit stateChanged();
        emit currentRowChanged(m_current);
    } else {
        m_cache.setVisible(pos, changed.current);
        emit rowChanged(pos);
        if (wasEditing)
            emit stateChanged();
    }
    if (Transaction* tr = transaction()) {
        try {
            tr->writeCompleted();
        } catch (...) {
        }
    }
    throw Error(changed.message);
}

void Dataset::cancel()
{
    checkActiveState();
    if (!editing())
        return;
    fire(beforeCancel, *this);
    const bool inserting = m_state == State::Insert;
    m_buffer.clear();
    m_oldValues.clear();
    m_modified = false;
    m_state = State::Browse;
    if (inserting) {
        const int pos = m_current;
        announceWalkFetched();
        m_cache.removeVisible(pos);
        emit rowRemoved(pos);
        const int count = m_cache.visibleCount();
        int back = m_insertFrom;
        if (back < 0 || back >= count)
            back = count == 0 ? -1 : qMin(pos, count - 1);
        m_current = back;
        m_bof = m_current <= 0;
        m_eof = count == 0;
        emit stateChanged();
        emit currentRowChanged(m_current);
    } else {
        emit rowChanged(m_current);
        emit stateChanged();
    }
    fire(afterCancel, *this);
}

void Dataset::remove()
{
    checkActiveState();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (!ensureRow(0) || m_current < 0)
        throw Error(QStringLiteral("Невозможно выполнить операцию над пустым набором данных"));
    checkCanModify();
    checkDetails();
    fire(beforeDelete, *this);
    const int pos = m_current;
    auto undoPreparation = [this] {
        // The row stays; whoever prepared the deletion may undo that now.
        if (deleteError) {
            try {
                deleteError(*this);
            } catch (...) {
            }
        }
    };
    try {
        applyDelete(m_state == State::Edit ? m_oldValues : m_cache.visible(pos));
    } catch (const RowChangedElsewhere& changed) {
        undoPreparation();
        refuseStale(changed);
    } catch (...) {
        undoPreparation();
        throw;
    }
    if (m_state == State::Edit) {
        m_buffer.clear();
        m_oldValues.clear();
        m_modified = false;
        m_state = State::Browse;
        emit stateChanged();
    }
    announceWalkFetched();
    m_cache.removeVisible(pos);
    emit rowRemoved(pos);
    if (Transaction* tr = transaction())
        tr->writeCompleted();
    if (!m_cache.hasGap())
        ensureRow(pos);
    m_current = m_cache.visibleCount() == 0 ? -1 : qMin(pos, m_cache.visibleCount() - 1);
    m_bof = m_current <= 0;
    m_eof = m_cache.visibleCount() == 0;
    emit currentRowChanged(m_current);
    fire(afterDelete, *this);
}

// ----------------------------------------------------------- navigation

void Dataset::moveTo(int row, bool bof, bool eof)
{
    if (row == m_current) {
        m_bof = bof;
        m_eof = eof;
        return;
    }
    fire(beforeScroll, *this);
    m_current = row;
    // Listeners of the move read bof()/eof(): set them first.
    m_bof = bof;
    m_eof = eof;
    emit currentRowChanged(row);
    fire(afterScroll, *this);
}

void Dataset::first()
{
    checkActiveState();
    checkBrowseMode();
    checkDetails();
    if (ensureRow(0))
        moveTo(0, true, false);
    m_bof = true;
    m_eof = (m_cache.visibleCount() == 0);
}

void Dataset::next()
{
    checkActiveState();
    checkBrowseMode();
    checkDetails();
    // The row after the start's last is the gap's first, unless the gap
    // turns out empty.
    while (m_cache.hasGap() && m_current + 1 == m_cache.seam())
        fetchVisible(-1, kGapBatch);
    if (ensureRow(m_current + 1)) {
        moveTo(m_current + 1, false, false);
    } else {
        m_eof = true;
        m_bof = m_bof || (m_cache.visibleCount() == 0);
    }
}

void Dataset::prior()
{
    checkActiveState();
    checkBrowseMode();
    checkDetails();
    // The row before the end's first is the gap's last: read backward, or,
    // once backward met the start, forward to the gap's end.
    while (m_cache.hasGap() && m_current > 0 && m_current == m_cache.seam()) {
        if (m_cache.tailGrows())
            fetchTail(kGapBatch);
        else
            fetchVisible(-1, kGapBatch);
    }
    if (m_current > 0) {
        moveTo(m_current - 1, false, false);
    } else {
        m_bof = true;
    }
}

void Dataset::last()
{
    checkActiveState();
    checkBrowseMode();
    checkDetails();
    // A screenful of the end, so a grid showing the last row shows no gap.
    readEnd(kGapBatch);
    if (!(m_cache.visibleCount() == 0))
        moveTo(m_cache.visibleCount() - 1, false, true);
    m_eof = true;
    m_bof = (m_cache.visibleCount() == 0);
}

void Dataset::setCurrentRow(int row)
{
    checkActiveState();
    checkBrowseMode();
    checkDetails();
    row = qMax(row, 0);
    if (!ensureRow(row))
        row = m_cache.visibleCount() - 1;
    if (row < 0)
        return;
    moveTo(row, false, false);
}

int Dataset::recordCount()
{
    if (!active())
        return 0;
    fetchAll();
    return m_cache.visibleCount();
}

int Dataset::recNo() const
{
    if (m_cache.hasGap() && m_current >= m_cache.seam())
        const_cast<Dataset*>(this)->fetchAll();
    return m_current + 1;
}

bool Dataset::isEmpty()
{
    return !active() || !ensureRow(0);
}

bool Dataset::locate(const QString& fieldName, const QVariant& value, LocateOptions options)
{
    checkActiveState();
    const Field* f = field(fieldName);
    checkBrowseMode();
    if (isNull(value))
        return false;
    const bool textual = value.metaType().id() == QMetaType::QString;
    const Qt::CaseSensitivity cs = options.testFlag(CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString wanted = value.toString();
    const QString wantedKey = keyPart(value);
    const auto matches = [&](const QVariant& v) {
        if (isNull(v))
            return false;
        if (textual || v.metaType().id() == QMetaType::QString) {
            const QString text = v.toString();
            const bool match = options.testFlag(PartialKey) ? text.startsWith(wanted, cs) : text.compare(wanted, cs) == 0;
            return match || (!textual && keyPart(v) == wantedKey);
        }
        return keyPart(v) == wantedKey;
    };
    // Where a row matches exactly when its key equals the value's, the rows
    // are looked up by key; otherwise each new row is compared.
    const FieldType type = f->type();
    const bool keyed = textual ? type == FieldType::String && !options.testFlag(PartialKey) && cs == Qt::CaseSensitive
                               : type != FieldType::String && type != FieldType::Memo && type != FieldType::Blob
                                     && type != FieldType::Unknown;
    const bool plain = !f->isLookup() && f->m_column >= 0;
    const auto valueAt = [&](int r) {
        return plain ? m_cache.visibleValue(r, f->m_column) : fieldValueInRow(f, m_cache.visible(r));
    };
    int compared = 0;  // rows compared so far, without the index
    int batch = kLocateBatch;
    // A key past the rows read is asked of the server: the rows around it
    // are read apart, the middle left for later.
    bool askedFar = !keyed || !plain || !m_keyedOrder;
    for (;;) {
        // Behind a gap only the start's rows are in order; the end's join
        // them once the gap is read.
        const int ready = m_cache.hasGap() ? m_cache.seam() : m_cache.visibleCount();
        int found = -1;
        if (keyed) {
            found = indexedRow(f, value, ready, matches);
        } else {
            for (int r = compared; r < ready && found < 0; ++r)
                if (matches(valueAt(r)))
                    found = r;
            compared = ready;
        }
        if (found >= 0) {
            setCurrentRow(found);
            return true;
        }
        if (!m_cache.hasGap() && m_cache.allFetched())
            return false;
        if (!askedFar) {
            askedFar = true;
            const int far = locateFar(f, value);
            if (far >= 0 && matches(valueAt(far))) {
                setCurrentRow(far);
                return true;
            }
            if (far == -2)
                return false;
        }
        fetchVisible(-1, batch);
        batch = qMin(batch * 2, kLocateBatchMost);
    }
}

// The visible row of the statement's first row whose plain column of
// `field` holds `value`, read apart with the rows around it (see
// RowCache::openAround) when it is not among the rows read yet: -1 when
// that cannot be done (read on forward instead), -2 when no row holds it.
// An end read apart before is looked through first, then let go.
int Dataset::locateFar(const Field* field, const QVariant& value)
{
    if (!m_keyedOrder || m_keyedOrder->keyColumns.isEmpty() || field->m_column < 0 || m_cache.allFetched())
        return -1;
    if (m_cache.hasGap()) {
        const QString wantedKey = keyPart(value);
        for (int r = m_cache.seam(); r < m_cache.visibleCount(); ++r) {
            const QVariant v = m_cache.visibleValue(r, field->m_column);
            if (!isNull(v) && keyPart(v) == wantedKey)
                return r;
        }
    }
    const KeyedOrder& order = *m_keyedOrder;
    QString column = columnName(field->m_column);
    column = QLatin1Char('"') + column.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    RowValues row;
    // The row and the rows around it are read in one read-only transaction.
    Transaction::ReadScope scope(database() ? database()->transaction() : nullptr);
    try {
        QList<QVariant> bound;
        const QString sql = order.narrowed(column + QStringLiteral(" = ?"), {value}, bound) + QStringLiteral(" ROWS 1");
        ++m_cursorReads;
        const fb::LazyBlobs lazy;
        const auto result = sqlexec::run(database(), sql, bound);
        if (!result->next())
            return -2;
        row = result->row();
    } catch (const Error&) {
        // The narrowed statement is refused (a value of another type, say).
        return -1;
    }
    // Read forward since the first check, it may be there now.
    if (m_cache.hasGap())
        dropEnd();
    RowCache::Tying tying;
    if (!order.total)
        tying = [this, order](const RowValues& met) {
            QList<QVariant> bound;
            const QString sql = order.tying(met, bound);
            Transaction::ReadScope scope(database() ? database()->transaction() : nullptr);
            const fb::LazyBlobs lazy;
            ++m_cursorReads;
            const auto result = sqlexec::run(database(), sql, bound);
            std::vector<RowValues> rows;
            while (result->next())
                rows.push_back(result->row());
            return rows;
        };
    RowValues handed;
    auto onward = std::make_unique<KeyedSource>(database(), order, std::deque<RowValues>{row});
    onward->next(handed);
    auto backward = std::make_unique<KeyedSource>(database(), order.reversed(), std::deque<RowValues>{row});
    backward->next(handed);
    const int first = m_cache.seam();
    const int before = m_cache.visibleCount();
    ++m_cursorReads;
    const int at = m_cache.openAround(row, std::move(backward), std::move(onward), order.keyColumns, std::move(tying),
                                      kGapBatch / 2, kGapBatch);
    const int added = m_cache.visibleCount() - before;
    if (added > 0)
        announceFetched(first, added);
    return at;
}

// Reads on after the end when it is a stretch of the middle; announces the
// rows appended.
int Dataset::fetchOnward(int maxRows)
{
    const int first = m_cache.visibleCount();
    ++m_cursorReads;
    const int added = m_cache.fetchOnward(maxRows);
    if (added > 0)
        announceFetched(first, added);
    return added;
}

// Lets go of the end read apart (the rows read forward stay): told as a
// reset, since rows at the end disappear.
void Dataset::dropEnd()
{
    if (!m_cache.hasGap())
        return;
    const int seam = m_cache.seam();
    if (m_current >= seam)
        m_current = seam - 1;
    if (m_insertFrom >= seam)
        m_insertFrom = -1;
    m_cache.dropEnd();
    m_walkFetchCount = 0;
    invalidateIndexes();
    m_keyIndex.reset();
    if (m_notifyFetch)
        emit rowsReset();
}

// Row `row` may hold another key now (posted): the index learns it.
void Dataset::keyChanged(int row) const
{
    if (!m_keyIndex || row < 0 || row >= m_keyIndex->rows)
        return;
    const Field* f = m_keyIndex->field;
    const QVariant v = !f->isLookup() && f->m_column >= 0 ? m_cache.visibleValue(row, f->m_column)
                                                          : fieldValueInRow(f, m_cache.visible(row));
    if (!isNull(v))
        m_keyIndex->add(KeyIndex::hashOf(v), row);
}

// The first of visible rows 0..rows-1 whose value of `field` matches (by key,
// see KeyIndex), indexing the rows not indexed yet; -1 if none.
int Dataset::indexedRow(const Field* field, const QVariant& value, int rows,
                        const std::function<bool(const QVariant&)>& matches) const
{
    if (!m_keyIndex || m_keyIndex->field != field || m_keyIndex->rows > rows) {
        m_keyIndex = std::make_unique<KeyIndex>();
        m_keyIndex->field = field;
    }
    KeyIndex& index = *m_keyIndex;
    const bool plain = !field->isLookup() && field->m_column >= 0;
    for (int r = index.rows; r < rows; ++r) {
        const QVariant v = plain ? m_cache.visibleValue(r, field->m_column) : fieldValueInRow(field, m_cache.visible(r));
        if (!isNull(v))
            index.add(KeyIndex::hashOf(v), r);
    }
    index.rows = qMax(index.rows, rows);
    const int row = index.find(KeyIndex::hashOf(value));
    if (row < 0)
        return -1;
    const auto valueAt = [&](int r) {
        return plain ? m_cache.visibleValue(r, field->m_column) : fieldValueInRow(field, m_cache.visible(r));
    };
    if (matches(valueAt(row)))
        return row;
    // Another key with the same hash came first: compare the rows.
    for (int r = 0; r < rows; ++r)
        if (matches(valueAt(r)))
            return r;
    return -1;
}

// --------------------------------------------------- row-indexed access

QVariant Dataset::storedValue(int row, const Field* field) const
{
    if (!field || field->dataset() != this)
        return QVariant();
    if (row < 0 || row >= m_cache.visibleCount())
        return QVariant();
    if (editing() && row == m_current)
        return fieldValueInRow(field, m_buffer);
    if (!field->isLookup())
        return field->m_column >= 0 ? m_cache.visibleValue(row, field->m_column) : QVariant();
    return fieldValueInRow(field, m_cache.visible(row));
}

QString Dataset::displayText(int row, const Field* field) const
{
    return field ? field->formatValue(storedValue(row, field)) : QString();
}

} // namespace dbkit
