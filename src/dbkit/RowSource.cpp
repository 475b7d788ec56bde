#include "dbkit/RowSource.h"

#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/RowCodec.h"
#include "dbkit/SqlExec.h"
#include "dbkit/Transaction.h"

namespace dbkit {
namespace {

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Rows read at once: the first chunk, and the most a walk reads at once.
const int kFirstChunk = 64;
const int kMaxChunk = 8192;
// A chunk of rows with pictures stops early past this many bytes of them.
const qint64 kMaxChunkBlobBytes = 16 * 1024 * 1024;

// `item` equal to `value` (null equal to null).
QString equal(const KeyedOrder::Item& item, const QVariant& value, QList<QVariant>& bound)
{
    if (isNull(value))
        return item.expression + QStringLiteral(" IS NULL");
    bound << value;
    return item.expression + QStringLiteral(" = ?");
}

// `item` strictly after `value` in its direction; empty when nothing is
// (nulls come first ascending, last descending).
QString beyond(const KeyedOrder::Item& item, const QVariant& value, QList<QVariant>& bound)
{
    if (isNull(value))
        return item.descending ? QString() : item.expression + QStringLiteral(" IS NOT NULL");
    bound << value;
    if (item.descending)
        return QStringLiteral("(") + item.expression + QStringLiteral(" < ? OR ") + item.expression
               + QStringLiteral(" IS NULL)");
    return item.expression + QStringLiteral(" > ?");
}

} // namespace

// ------------------------------------------------------------ KeyedOrder

KeyedOrder KeyedOrder::reversed() const
{
    KeyedOrder r = *this;
    for (Item& item : r.order)
        item.descending = !item.descending;
    return r;
}

namespace {

QString composed(const KeyedOrder& order, const QString& predicate)
{
    QString sql = order.select;
    QStringList conditions;
    if (!order.condition.trimmed().isEmpty())
        conditions << QStringLiteral("(") + order.condition + QStringLiteral(")");
    if (!predicate.isEmpty())
        conditions << QStringLiteral("(") + predicate + QStringLiteral(")");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    QStringList items;
    for (const KeyedOrder::Item& item : order.order)
        items << item.expression + (item.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    return sql + QStringLiteral(" ORDER BY ") + items.join(QStringLiteral(", "));
}

} // namespace

QString KeyedOrder::statement(QList<QVariant>& bound) const
{
    bound = values;
    return composed(*this, QString());
}

QString KeyedOrder::narrowed(const QString& predicate, const QList<QVariant>& predicateValues,
                             QList<QVariant>& bound) const
{
    bound = values;
    bound << predicateValues;
    return composed(*this, predicate);
}

QStringList KeyedOrder::after(const QList<QVariant>& row, QList<QList<QVariant>>& bound) const
{
    bound.clear();
    const Item& first = order.first();
    const QVariant firstValue = row.value(first.column);
    // Descending, the nulls of the first item come after every value: they
    // are read by a statement of their own, so that the other one seeks its
    // index to the value instead of gathering every row after it.
    const bool nullsApart = first.descending && !isNull(firstValue);
    // Lexicographic: the first i-1 items equal and item i beyond, for some i.
    QStringList terms;
    QList<QVariant> termValues;
    for (int i = 0; i < order.size(); ++i) {
        QList<QVariant> v;
        QStringList parts;
        for (int j = 0; j < i; ++j)
            parts << equal(order[j], row.value(order[j].column), v);
        QString last;
        if (i == 0 && nullsApart) {
            v << firstValue;
            last = first.expression + QStringLiteral(" < ?");
        } else {
            last = beyond(order[i], row.value(order[i].column), v);
        }
        if (last.isEmpty())
            continue;
        parts << last;
        terms << parts.join(QStringLiteral(" AND "));
        termValues << v;
    }
    QList<QVariant> values1 = values;
    QString predicate;
    if (terms.isEmpty()) {
        predicate = QStringLiteral("1 = 0");
    } else {
        // A bound on the first item the server can seek its index to.
        if (terms.size() > 1 && !isNull(firstValue)) {
            predicate = first.expression + (first.descending ? QStringLiteral(" <= ? AND ") : QStringLiteral(" >= ? AND "));
            values1 << firstValue;
        }
        predicate += terms.size() == 1 ? terms.first()
                                       : QStringLiteral("(") + terms.join(QStringLiteral(") OR (")) + QStringLiteral(")");
        values1 << termValues;
    }
    QStringList statements{composed(*this, predicate)};
    bound << values1;
    if (nullsApart) {
        statements << composed(*this, first.expression + QStringLiteral(" IS NULL"));
        bound << values;
    }
    return statements;
}

QString KeyedOrder::tying(const QList<QVariant>& row, QList<QVariant>& bound) const
{
    bound = values;
    QStringList parts;
    for (const Item& item : order)
        parts << equal(item, row.value(item.column), bound);
    return composed(*this, parts.join(QStringLiteral(" AND ")));
}

// ---------------------------------------------------------- CursorSource

CursorSource::CursorSource(std::unique_ptr<sqlexec::Result> cursor) : m_cursor(std::move(cursor)) {}

CursorSource::~CursorSource() = default;

bool CursorSource::next(Values& row)
{
    if (!m_cursor)
        return false;
    bool more = false;
    try {
        more = m_cursor->next();
    } catch (...) {
        m_cursor.reset();
        throw;
    }
    if (!more) {
        m_cursor.reset();
        return false;
    }
    row = m_cursor->row();
    return true;
}

// ----------------------------------------------------------- KeyedSource

KeyedSource::KeyedSource(Database* database, KeyedOrder order, std::deque<Values> read)
    : m_database(database), m_order(std::move(order))
{
    if (!read.empty()) {
        m_chunk.assign(std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
        m_size = m_chunk.size();
        m_readAt.start();
    }
}

KeyedSource::~KeyedSource() = default;

std::string KeyedSource::keyOf(const Values& values) const
{
    QList<QVariant> key;
    for (const int column : m_order.keyColumns)
        key << values.value(column);
    std::string packed;
    rowcodec::pack(key, packed);
    return packed;
}

int KeyedSource::chunkSize()
{
    // Taken without a pause since the last chunk: a walk; read more at once.
    const bool walking = m_readAt.isValid() && m_readAt.elapsed() < kFreshMs;
    m_burst = walking ? qMin(qMax(m_burst, kFirstChunk) * 4, kMaxChunk) : kFirstChunk;
    return qBound(1, qMax(m_expected, m_burst), kMaxChunk);
}

bool KeyedSource::readChunk()
{
    const int wanted = chunkSize();
    std::vector<Values> chunk;
    std::unordered_set<std::string> chunkKeys;
    m_ended = false;
    // The statements of one chunk read one state of the table.
    Transaction::ReadScope scope(m_database ? m_database->transaction() : nullptr);
    const fb::LazyBlobs lazy;
    const bool handedOut = m_next > 0;
    if (handedOut && !m_order.total) {
        // The rest of the rows that tie with the last one handed out: those
        // handed out are the ones just before it that the server counts
        // among them (and, when the chunk began with them, the ones before).
        QList<QVariant> bound;
        const auto tying = sqlexec::run(m_database, m_order.tying(m_chunk[m_next - 1], bound), bound);
        ++m_statements;
        std::vector<Values> group;
        std::unordered_set<std::string> groupKeys;
        while (tying->next()) {
            group.push_back(tying->row());
            groupKeys.insert(keyOf(group.back()));
        }
        std::unordered_set<std::string> seen;
        size_t i = m_next;
        while (i > 0) {
            std::string key = keyOf(m_chunk[i - 1]);
            if (!groupKeys.count(key))
                break;
            seen.insert(std::move(key));
            --i;
        }
        if (i == 0)
            seen.insert(m_carried.begin(), m_carried.end());
        for (Values& row : group) {
            std::string key = keyOf(row);
            if (seen.count(key) || !chunkKeys.insert(std::move(key)).second)
                continue;
            chunk.push_back(std::move(row));
        }
        m_carried = std::move(seen);
    } else {
        m_carried.clear();
    }
    QList<QList<QVariant>> parts;
    QStringList statements;
    if (handedOut) {
        statements = m_order.after(m_chunk[m_next - 1], parts);
    } else {
        QList<QVariant> bound;
        statements << m_order.statement(bound);
        parts << bound;
    }
    int read = 0;
    qint64 blobBytes = 0;
    bool full = false;
    for (int s = 0; s < statements.size() && read < wanted && !full; ++s) {
        // The server stops after the rows wanted: the cursor ends by itself,
        // nothing read ahead is left to discard.
        const auto rows = sqlexec::run(m_database, statements[s] + QStringLiteral(" ROWS ?"),
                                       parts[s] << QVariant(wanted - read));
        ++m_statements;
        QList<int> blobs;
        for (int c = 0; c < rows->columns().size(); ++c)
            if (rows->columns()[c].type == FieldType::Blob || rows->columns()[c].type == FieldType::Memo)
                blobs << c;
        while (read < wanted && !full && rows->next()) {
            ++read;
            for (const int c : std::as_const(blobs)) {
                const QVariant& v = rows->row()[c];
                blobBytes += v.metaType().id() == QMetaType::QString       ? v.toString().size() * 2
                             : v.metaType().id() == QMetaType::QByteArray ? v.toByteArray().size()
                                                                          : 0;
            }
            full = blobBytes > kMaxChunkBlobBytes;
            // A tying row changed meanwhile (read committed) may come in both.
            if (!chunkKeys.empty() && !chunkKeys.insert(keyOf(rows->row())).second)
                continue;
            chunk.push_back(rows->row());
        }
        // The cursor closes here, and with the scope its transaction ends.
    }
    m_ended = read < wanted && !full;
    m_chunk = std::move(chunk);
    m_next = 0;
    m_size = m_chunk.size();
    m_readAt.start();
    return m_size > 0;
}

bool KeyedSource::next(Values& row)
{
    // Read a while ago: another workstation may have changed them since.
    if (m_next < m_size && m_readAt.isValid() && m_readAt.elapsed() >= kFreshMs) {
        m_size = m_next;
        m_ended = false;
    }
    if (m_next == m_size) {
        if (m_ended || !readChunk())
            return false;
    }
    row = m_chunk[m_next++];
    return true;
}

} // namespace dbkit
