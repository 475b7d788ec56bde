#include "data/FindIndex.h"
#include "data/Schema.h"
#include "dbkit/Error.h"

#include <QSqlError>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <array>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <deque>
#include <string>
#include <vector>

namespace data {
namespace {

// What FIND_BOOKS_SCAN compares for each criterion, keyed as the index keys
// it, ordered by that key so the posting lists come out ascending. The book's
// own columns come in one reading of T_BOOKS.
struct Source {
    std::vector<int> criteria;  // of the columns after the key, in order
    const char* sql;
};
const Source sources[] = {
    {{0, 5, 10, 11, 12, 13},
     "select CODE_BOOK, UPPER(NAME_BOOK), CAST(CODE_BOOK AS VARCHAR(11)), UPPER(INDE_), UPPER(PADDING_INDEX), "
     "UPPER(NOTE), UPPER(SUMMARY) from T_BOOKS order by 1"},
    {{1}, "select CODE_PUBLISHING, UPPER(PUBLISHING_HOUSE) from T_PUBLISHING_HOUSE order by 1"},
    {{2}, "select CODE_ISSUE, UPPER(ISSUE) from T_ISSUE order by 1"},
    {{3}, "select CODE_YEAR, CAST(\"YEAR\" AS VARCHAR(11)) from T_YEAR order by 1"},
    {{4}, "select CODE_AUTOR, UPPER(AUTOR) from T_AUTORS order by 1"},
    {{6}, "select CODE_BOOK, UPPER(INV_NUMBER) from T_BETW_INV_NUMBER order by 1"},
    {{7}, "select CODE_HEADING, UPPER(HEADING) from T_HEADING order by 1"},
    {{8}, "select CODE_SERIES, UPPER(SERIES) from T_SERIES order by 1"},
    {{9}, "select CODE_AUTORS_SIGN, UPPER(AUTORS_SIGN) from T_AUTORS_SIGN order by 1"},
};

// A row of T_FIND_LIST holds at most this many bytes of deltas (and a delta
// takes at most six), inside its VARCHAR(4100).
constexpr std::size_t chunkBytes = 4000;

struct Chunk {
    int first = 0;
    int n = 0;
    std::string deltas;
};

// The posting list of one gram, appended in ascending code order.
struct List {
    std::vector<Chunk> chunks;
    int last = 0;

    void append(int code)
    {
        if (!chunks.empty() && last == code)
            return;  // the gram occurs twice in the value, or in two values of the code
        if (chunks.empty() || chunks.back().deltas.size() >= chunkBytes) {
            chunks.push_back(Chunk{code, 1, {}});
        } else {
            Chunk& c = chunks.back();
            quint32 delta = quint32(code - last);
            while (delta >= 64) {
                c.deltas.push_back(char(64 | (delta & 63)));
                delta >>= 6;
            }
            c.deltas.push_back(char(delta));
            ++c.n;
        }
        last = code;
    }
};

// The longest gram: titles have runs of four, every other criterion of three.
constexpr int maxGram = 4;

// A gram of up to four code points in one integer; one map per length, so
// no two grams share a key.
using GramKey = unsigned __int128;

// The lists of one gram length: every posting of the catalogue goes through
// here once, so it is an open-addressed table rather than a node per gram.
class Lists {
public:
    List& operator[](GramKey k)
    {
        if ((m_lists.size() + 1) * 2 > m_slots.size())
            grow();
        std::size_t i = hash(k) & (m_slots.size() - 1);
        while (m_slots[i] >= 0) {
            if (m_keys[std::size_t(m_slots[i])] == k)
                return m_lists[std::size_t(m_slots[i])];
            i = (i + 1) & (m_slots.size() - 1);
        }
        m_slots[i] = int(m_lists.size());
        m_keys.push_back(k);
        return m_lists.emplace_back();
    }
    std::size_t size() const { return m_lists.size(); }
    GramKey key(std::size_t i) const { return m_keys[i]; }
    const List& list(std::size_t i) const { return m_lists[i]; }

private:
    static std::size_t hash(GramKey k)
    {
        const quint64 h = (quint64(k) ^ quint64(k >> 64) * 0x9e3779b97f4a7c15ull) * 0xff51afd7ed558ccdull;
        return std::size_t(h ^ (h >> 29));
    }
    void grow()
    {
        m_slots.assign(std::max<std::size_t>(64, m_slots.size() * 2), -1);
        for (std::size_t n = 0; n < m_keys.size(); ++n) {
            std::size_t i = hash(m_keys[n]) & (m_slots.size() - 1);
            while (m_slots[i] >= 0)
                i = (i + 1) & (m_slots.size() - 1);
            m_slots[i] = int(n);
        }
    }
    std::vector<int> m_slots;
    std::vector<GramKey> m_keys;
    std::deque<List> m_lists;  // stable while the table grows
};

GramKey key(const char32_t* p, int len)
{
    GramKey k = 0;
    for (int i = 0; i < len; ++i)
        k |= GramKey(p[i]) << (21 * i);
    return k;
}

QString gramText(GramKey k, int len)
{
    char32_t cps[maxGram];
    for (int i = 0; i < len; ++i)
        cps[i] = char32_t(quint64(k >> (21 * i)) & 0x1fffff);
    return QString::fromUcs4(cps, len);
}

// Rows read from the server, handed to the thread that makes the lists.
struct Batch {
    static constexpr std::size_t rows = 2000;
    std::vector<int> codes;
    std::vector<QString> values;  // columns per row, a null string for NULL
};

class GramFeed {
public:
    explicit GramFeed(std::function<void(const Batch&)> work)
        : m_work(std::move(work)), m_thread([this] { run(); })
    {
    }
    ~GramFeed() { finish(); }
    void push(Batch&& batch)
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_queue.size() < 4; });
        m_queue.push_back(std::move(batch));
        m_ready.notify_one();
    }
    // Waits until every batch pushed is made into lists.
    void finish()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_ready.notify_one();
        m_thread.join();
    }

private:
    void run()
    {
        for (;;) {
            Batch batch;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return m_done || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                batch = std::move(m_queue.front());
                m_queue.pop_front();
                m_room.notify_one();
            }
            m_work(batch);
        }
    }
    std::function<void(const Batch&)> m_work;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::deque<Batch> m_queue;
    bool m_done = false;
    std::thread m_thread;
};

[[noreturn]] void fail(const QSqlQuery& q, const QString& sql)
{
    const QSqlError e = q.lastError();
    throw dbkit::Error((e.databaseText().isEmpty() ? e.text() : e.databaseText()) + QStringLiteral(" Statement: ") + sql);
}

QSqlQuery prepared(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fail(q, sql);
    return q;
}

void exec(QSqlQuery& q, const QVariantList& values = {})
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        fail(q, q.lastQuery());
}

void run(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q = prepared(db, sql);
    exec(q, values);
}

// The first column of every row of `sql`, as text.
QStringList firstColumn(const QSqlDatabase& db, const char* sql)
{
    QStringList values;
    QSqlQuery q = prepared(db, QString::fromLatin1(sql));
    exec(q);
    while (q.next())
        values << q.value(0).toString();
    return values;
}

// The tools' Qt connection; each statement is prepared once.
class QtStatements : public FindIndexStatements {
public:
    explicit QtStatements(const QSqlDatabase& db)
        : m_db(db)
    {
    }
    void run(const QString& sql, const QVariantList& values) override
    {
        auto it = m_prepared.find(sql);
        if (it == m_prepared.end())
            it = m_prepared.emplace(sql, prepared(m_db, sql)).first;
        exec(it->second, values);
    }
    void forEachRow(const QString& sql, const std::function<void(const QVariantList&)>& row) override
    {
        QSqlQuery q = prepared(m_db, sql);
        exec(q);
        QVariantList values;
        const int columns = q.record().count();
        while (q.next()) {
            values.clear();
            for (int c = 0; c < columns; ++c)
                values << q.value(c);
            row(values);
        }
    }

private:
    QSqlDatabase m_db;
    std::map<QString, QSqlQuery> m_prepared;
};

QStringList firstColumnOf(FindIndexStatements& db, const char* sql)
{
    QStringList values;
    db.forEachRow(QString::fromLatin1(sql), [&](const QVariantList& row) { values << row.value(0).toString(); });
    return values;
}

} // namespace

FindIndexSummary rebuildFindIndex(FindIndexStatements& db)
{
    FindIndexSummary summary;
    // A catalogue made before titles had four-letter runs keeps grams of
    // three characters (and its procedures, which expect no more).
    const int titleGrams = firstColumnOf(db,
        "select F.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS R join RDB$FIELDS F on F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
        "where R.RDB$RELATION_NAME = 'T_FIND_LIST' and R.RDB$FIELD_NAME = 'GRAM'").value(0).toInt() >= maxGram ? maxGram : 3;
    const auto gramsOf = [titleGrams](int crit) { return crit == 0 ? titleGrams : 3; };
    const QString insert = QStringLiteral(
        "insert into T_FIND_LIST (CRIT, GLEN, GRAM, CHUNK, FIRST_CODE, N, CODES) values (?, ?, ?, ?, ?, ?, ?)");
    for (const Source& source : sources) {
        const int columns = int(source.criteria.size());
        for (int crit : source.criteria)
            for (const char* table : {"T_FIND_LIST", "T_FIND_NEW", "T_FIND_DIRTY"})
                db.run(QStringLiteral("delete from %1 where CRIT = ?").arg(QLatin1String(table)), {crit});

        // Per column: the lists of grams of one, two, three (and four) characters.
        std::vector<std::array<Lists, maxGram>> lists(columns);
        std::vector<qint64> codes(columns, 0);
        std::vector<int> previous(columns, 0);
        // The server reads and upper-cases while a second thread cuts the
        // values it already handed over into grams.
        GramFeed feed([&](const Batch& batch) {
            std::u32string text;
            for (std::size_t r = 0; r < batch.codes.size(); ++r) {
                const int code = batch.codes[r];
                for (int column = 0; column < columns; ++column) {
                    const QString& value = batch.values[r * std::size_t(columns) + std::size_t(column)];
                    if (value.isNull())
                        continue;
                    if (codes[column] == 0 || code != previous[column])
                        ++codes[column];
                    previous[column] = code;
                    const QList<uint> ucs4 = value.toUcs4();
                    text.assign(ucs4.begin(), ucs4.end());
                    const int n = int(text.size());
                    for (int len = 1; len <= gramsOf(source.criteria[column]); ++len)
                        for (int i = 0; i + len <= n; ++i)
                            lists[column][len - 1][key(text.data() + i, len)].append(code);
                }
            }
        });
        Batch batch;
        db.forEachRow(QString::fromLatin1(source.sql), [&](const QVariantList& row) {
            batch.codes.push_back(row.value(0).toInt());
            for (int column = 0; column < columns; ++column) {
                const QVariant value = row.value(column + 1);
                // A null value stays a null string; an empty one has no grams anyway.
                batch.values.push_back(value.isNull() ? QString() : value.toString());
            }
            if (batch.codes.size() == Batch::rows) {
                feed.push(std::move(batch));
                batch = Batch();
            }
        });
        feed.push(std::move(batch));
        feed.finish();

        for (int column = 0; column < columns; ++column) {
            const QVariant crit(source.criteria[column]);
            for (int len = 1; len <= gramsOf(source.criteria[column]); ++len) {
                const Lists& grams = lists[column][len - 1];
                for (std::size_t g = 0; g < grams.size(); ++g) {
                    const GramKey k = grams.key(g);
                    const List& list = grams.list(g);
                    const QString gram = gramText(k, len);
                    for (int c = 0; c < int(list.chunks.size()); ++c) {
                        const Chunk& chunk = list.chunks[c];
                        db.run(insert, {crit, len, gram, c, chunk.first, chunk.n,
                                        QString::fromLatin1(chunk.deltas.data(), qsizetype(chunk.deltas.size()))});
                        summary.postings += chunk.n;
                        summary.bytes += qint64(chunk.deltas.size()) + 8;
                        ++summary.rows;
                    }
                }
                lists[column][len - 1] = Lists();
            }
            db.run(QStringLiteral("update or insert into T_FIND_STATE (CRIT, CODES) values (?, ?) matching (CRIT)"),
                   {crit, codes[column]});
            summary.codes += codes[column];
        }
    }
    // Tells FIND_PLAN that titles now have their four-letter lists.
    if (titleGrams == maxGram)
        db.run(QStringLiteral("update or insert into T_FIND_STATE (CRIT, CODES) values (-1, ?) matching (CRIT)"), {titleGrams});
    return summary;
}

void recomputeIndexStatistics(FindIndexStatements& db)
{
    const QStringList names = firstColumnOf(db, "select trim(RDB$INDEX_NAME) from RDB$INDICES where coalesce(RDB$SYSTEM_FLAG, 0) = 0");
    for (QString name : names) {
        name.replace(QLatin1Char('"'), QLatin1String("\"\""));
        db.run(QStringLiteral("SET STATISTICS INDEX \"%1\"").arg(name));
    }
}

FindIndexSummary rebuildFindIndex(const QSqlDatabase& db)
{
    QtStatements statements(db);
    return rebuildFindIndex(statements);
}

void recomputeIndexStatistics(const QSqlDatabase& db)
{
    QtStatements statements(db);
    recomputeIndexStatistics(statements);
}



QStringList addMissingIndexes(const QSqlDatabase& db)
{
    const QStringList existing = firstColumn(db, "select trim(RDB$INDEX_NAME) from RDB$INDICES");
    const QStringList tables = firstColumn(db, "select trim(RDB$RELATION_NAME) from RDB$RELATIONS");
    // The schema script is the one list of indexes: what it creates, a
    // catalogue should have.
    static const QRegularExpression plainIndex(
        QStringLiteral(R"(^\s*CREATE\s+(?:(?:ASC|ASCENDING|DESC|DESCENDING)\s+)?INDEX\s+(\w+)\s+ON\s+(\w+)[^;]*;)"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    QStringList added;
    for (const QString& script : schemaScripts()) {
        for (auto it = plainIndex.globalMatch(script); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // A table the catalogue has not got at all is not this function's to add.
            if (existing.contains(m.captured(1), Qt::CaseInsensitive) || !tables.contains(m.captured(2), Qt::CaseInsensitive))
                continue;
            QString statement = m.captured(0).trimmed();
            statement.chop(1);  // the script's ';'
            QSqlQuery q(db);  // outside a transaction: committed at once
            if (!q.exec(statement))
                fail(q, statement);
            added << m.captured(1);
        }
    }
    return added;
}

void suspendFindIndexTriggers(const QSqlDatabase& db)
{
    // The function runs when the row is fetched, not when the select opens.
    QSqlQuery q = prepared(db, QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'FIND_INDEX_OFF', '1') from rdb$database"));
    exec(q);
    if (!q.next())
        fail(q, q.lastQuery());
}

} // namespace data
