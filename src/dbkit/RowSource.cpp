#include "dbkit/RowSource.h"

#include "dbkit/Error.h"
#include "dbkit/RowCodec.h"
#include "dbkit/SqlExec.h"

namespace dbkit {
namespace {

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Rows read at once: the first chunk, and the most a walk reads at once.
const int kFirstChunk = 64;
const int kMaxChunk = 4096;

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

QString KeyedOrder::after(const QList<QVariant>& row, QList<QVariant>& bound) const
{
    bound = values;
    // Lexicographic: the first i-1 items equal and item i beyond, for some i.
    QStringList terms;
    QList<QVariant> termValues;
    for (int i = 0; i < order.size(); ++i) {
        QList<QVariant> v;
        QStringList parts;
        for (int j = 0; j < i; ++j)
            parts << equal(order[j], row.value(order[j].column), v);
        const QString last = beyond(order[i], row.value(order[i].column), v);
        if (last.isEmpty())
            continue;
        parts << last;
        terms << parts.join(QStringLiteral(" AND "));
        termValues << v;
    }
    if (terms.isEmpty())
        return composed(*this, QStringLiteral("1 = 0"));
    QString predicate;
    // A bound on the first item the server can seek its index to.
    const Item& first = order.first();
    const QVariant firstValue = row.value(first.column);
    if (terms.size() > 1 && !first.descending && !isNull(firstValue)) {
        predicate = first.expression + QStringLiteral(" >= ? AND ");
        bound << firstValue;
    }
    predicate += terms.size() == 1 ? terms.first()
                                   : QStringLiteral("(") + terms.join(QStringLiteral(") OR (")) + QStringLiteral(")");
    bound << termValues;
    return composed(*this, predicate);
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
        for (Values& values : read)
            m_ahead.push_back({std::move(values), false});
        m_ahead.front().boundary = true;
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
    m_burst = walking ? qMin(qMax(m_burst, kFirstChunk) * 2, kMaxChunk) : kFirstChunk;
    return qBound(1, qMax(m_expected, m_burst), kMaxChunk);
}

bool KeyedSource::readChunk()
{
    const int wanted = chunkSize();
    std::unordered_set<std::string> chunkKeys;
    m_ahead.clear();
    m_ended = false;
    QList<QVariant> bound;
    if (m_handedOut && !m_order.total) {
        // The rest of the rows that tie with the last one handed out.
        const auto tying = sqlexec::run(m_database, m_order.tying(m_last, bound), bound);
        ++m_statements;
        while (tying->next()) {
            std::string key = keyOf(tying->row());
            if (m_recent.count(key) || !chunkKeys.insert(std::move(key)).second)
                continue;
            m_ahead.push_back({tying->row(), false});
        }
    }
    const QString sql = m_handedOut ? m_order.after(m_last, bound) : m_order.statement(bound);
    int read = 0;
    {
        const auto rows = sqlexec::run(m_database, sql, bound);
        ++m_statements;
        bool first = true;
        while (read < wanted) {
            if (!rows->next()) {
                m_ended = true;
                break;
            }
            ++read;
            // A row changed between the two statements may come in both.
            if (!m_order.total && !chunkKeys.insert(keyOf(rows->row())).second)
                continue;
            m_ahead.push_back({rows->row(), first});
            first = false;
        }
        // Leaving the scope closes the cursor and ends its transaction.
    }
    m_readAt.start();
    return !m_ahead.empty();
}

bool KeyedSource::next(Values& row)
{
    // Read a while ago: another workstation may have changed them since.
    if (!m_ahead.empty() && m_readAt.isValid() && m_readAt.elapsed() >= kFreshMs) {
        m_ahead.clear();
        m_ended = false;
    }
    if (m_ahead.empty()) {
        if (m_ended || !readChunk())
            return false;
    }
    Ahead entry = std::move(m_ahead.front());
    m_ahead.pop_front();
    if (entry.boundary)
        m_recent.clear();
    if (!m_order.total)
        m_recent.insert(keyOf(entry.values));
    m_last = entry.values;
    m_handedOut = true;
    row = std::move(entry.values);
    return true;
}

} // namespace dbkit
