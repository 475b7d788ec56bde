#include "data/FindIndex.h"
#include "data/Schema.h"
#include "dbkit/Error.h"

#include "dbkit/Sql.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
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
constexpr std::size_t maxChunkBytes = 4000;

struct Chunk {
    int first = 0;
    int n = 0;  // 0: no chunk begun
    std::string deltas;
};

// The posting list of one gram, appended in ascending code order: the chunk
// being filled, and how many chunks before it went to be written (full ones
// wait in their Lists until written). A gram met a few times costs this
// and its short deltas (held inside the string) and nothing more.
struct List {
    Chunk open;
    int last = 0;
    int chunks = 0;    // chunks closed before `open`
    bool any = false;  // a code was appended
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
    // A closed chunk of list `list`, waiting to be written as its `number`.
    struct Closed {
        std::uint32_t list;
        int number;
        Chunk chunk;
    };

    // Appends `code` to the list of gram `k`; returns whether it was new to
    // the list (the gram may occur twice in a value, or in two values of the
    // code).
    bool append(GramKey k, int code, std::size_t chunkBytes)
    {
        const std::uint32_t index = find(k);
        List& list = m_lists[index];
        if (list.any && list.last == code)
            return false;
        Chunk& c = list.open;
        if (c.n > 0 && c.deltas.size() >= chunkBytes)
            close(index);
        if (c.n == 0) {
            c.first = code;
            c.n = 1;
        } else {
            quint32 delta = quint32(code - list.last);
            while (delta >= 64) {
                c.deltas.push_back(char(64 | (delta & 63)));
                delta >>= 6;
            }
            c.deltas.push_back(char(delta));
            ++c.n;
        }
        list.last = code;
        list.any = true;
        return true;
    }
    // Closes the open chunk of list `index` (it waits with the full ones).
    void close(std::uint32_t index)
    {
        List& list = m_lists[index];
        if (list.open.n == 0)
            return;
        m_closed.push_back(Closed{index, list.chunks++, std::move(list.open)});
        list.open = Chunk();
    }
    std::vector<Closed>& closed() { return m_closed; }
    std::size_t size() const { return m_lists.size(); }
    GramKey key(std::size_t i) const { return m_keys[i]; }
    List& list(std::size_t i) { return m_lists[i]; }

private:
    std::uint32_t find(GramKey k)
    {
        if ((m_lists.size() + 1) * 2 > m_slots.size())
            grow();
        std::size_t i = hash(k) & (m_slots.size() - 1);
        while (m_slots[i] >= 0) {
            if (m_keys[std::size_t(m_slots[i])] == k)
                return std::uint32_t(m_slots[i]);
            i = (i + 1) & (m_slots.size() - 1);
        }
        m_slots[i] = int(m_lists.size());
        m_keys.push_back(k);
        m_lists.emplace_back();
        return std::uint32_t(m_lists.size() - 1);
    }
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
    std::deque<GramKey> m_keys;  // no doubling copy as the table grows
    std::deque<List> m_lists;  // stable while the table grows
    std::vector<Closed> m_closed;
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
    // Waits until every batch pushed so far is made into lists; the thread
    // goes on taking batches after.
    void drain()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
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
                m_busy = true;
                m_room.notify_one();
            }
            m_work(batch);
            {
                std::lock_guard lock(m_mutex);
                m_busy = false;
            }
            m_idle.notify_all();
        }
    }
    std::function<void(const Batch&)> m_work;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::condition_variable m_idle;
    std::deque<Batch> m_queue;
    bool m_busy = false;
    bool m_done = false;
    std::thread m_thread;
};

// The kit's statement runner on the database's transaction; each statement
// is prepared once and executed again from then on.
class KitStatements : public FindIndexStatements {
public:
    explicit KitStatements(dbkit::Database& db)
        : m_db(db)
    {
    }
    void run(const QString& sql, const QVariantList& values) override { dbkit::exec(m_db, sql, values); }
    void forEachRow(const QString& sql, const std::function<void(const QVariantList&)>& row) override
    {
        dbkit::forEachRow(m_db, sql, {}, row);
    }

private:
    dbkit::Database& m_db;
};

QStringList firstColumnOf(FindIndexStatements& db, const char* sql)
{
    QStringList values;
    db.forEachRow(QString::fromLatin1(sql), [&](const QVariantList& row) { values << row.value(0).toString(); });
    return values;
}

} // namespace

FindIndexSummary rebuildFindIndex(FindIndexStatements& db, const FindIndexRebuild& how)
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
    // Rows go to the server in blocks: a statement each would cost more than
    // the row. Eight rows of the longest lists stay inside a message.
    const int rowsPerBlock = 8;
    QString block = QStringLiteral("execute block (");
    QString body;
    for (int r = 0; r < rowsPerBlock; ++r) {
        const QString n = QString::number(r);
        block += QStringLiteral("%1C%2 type of column T_FIND_LIST.CRIT = ?, L%2 type of column T_FIND_LIST.GLEN = ?, "
                                "G%2 type of column T_FIND_LIST.GRAM = ?, K%2 type of column T_FIND_LIST.CHUNK = ?, "
                                "F%2 type of column T_FIND_LIST.FIRST_CODE = ?, N%2 type of column T_FIND_LIST.N = ?, "
                                "D%2 type of column T_FIND_LIST.CODES = ?")
                     .arg(r == 0 ? QString() : QStringLiteral(", "), n);
        body += QStringLiteral(" insert into T_FIND_LIST (CRIT, GLEN, GRAM, CHUNK, FIRST_CODE, N, CODES) "
                               "values (:C%1, :L%1, :G%1, :K%1, :F%1, :N%1, :D%1);").arg(n);
    }
    block += QStringLiteral(") as begin") + body + QStringLiteral(" end");
    for (const Source& source : sources) {
        const int columns = int(source.criteria.size());
        for (int crit : source.criteria)
            for (const char* table : {"T_FIND_LIST", "T_FIND_NEW", "T_FIND_DIRTY"})
                db.run(QStringLiteral("delete from %1 where CRIT = ?").arg(QLatin1String(table)), {crit});

        // Per column: the lists of grams of one, two, three (and four) characters.
        std::vector<std::array<Lists, maxGram>> lists(columns);
        std::vector<qint64> codes(columns, 0);
        std::vector<int> previous(columns, 0);
        // Postings held, in chunks being filled or waiting to be written.
        std::atomic<qint64> held{0};
        const std::size_t chunkBytes = std::clamp<std::size_t>(how.chunkBytes, 1, maxChunkBytes);
        // The server reads and upper-cases while a second thread cuts the
        // values it already handed over into grams.
        GramFeed feed([&](const Batch& batch) {
            std::u32string text;
            qint64 added = 0;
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
                            added += lists[column][len - 1].append(key(text.data() + i, len), code, chunkBytes);
                }
            }
            held += added;
        });
        // Writes the closed chunks and lets them go, several rows to a
        // statement.
        QVariantList rows;
        const auto flush = [&] {
            if (rows.isEmpty())
                return;
            db.run(rows.size() == rowsPerBlock * 7 ? block : insert, rows);
            rows.clear();
        };
        const auto writeClosed = [&] {
            for (int column = 0; column < columns; ++column) {
                const QVariant crit(source.criteria[column]);
                for (int len = 1; len <= gramsOf(source.criteria[column]); ++len) {
                    Lists& grams = lists[column][len - 1];
                    for (const Lists::Closed& c : grams.closed()) {
                        if (rows.size() == rowsPerBlock * 7)
                            flush();
                        rows << crit << len << gramText(grams.key(c.list), len) << c.number << c.chunk.first << c.chunk.n
                             << QString::fromLatin1(c.chunk.deltas.data(), qsizetype(c.chunk.deltas.size()));
                        summary.postings += c.chunk.n;
                        summary.bytes += qint64(c.chunk.deltas.size()) + 8;
                        ++summary.rows;
                        held -= c.chunk.n;
                    }
                    std::vector<Lists::Closed>().swap(grams.closed());
                }
            }
            // The rows short of a block go one by one.
            QVariantList rest;
            rest.swap(rows);
            for (qsizetype r = 0; r < rest.size(); r += 7) {
                rows = rest.mid(r, 7);
                flush();
            }
        };
        // Closes the chunks being filled that hold at least `floor` postings.
        const auto closeOpen = [&](int floor) {
            for (int column = 0; column < columns; ++column)
                for (int len = 1; len <= gramsOf(source.criteria[column]); ++len) {
                    Lists& grams = lists[column][len - 1];
                    for (std::size_t g = 0; g < grams.size(); ++g)
                        if (grams.list(g).open.n >= floor)
                            grams.close(std::uint32_t(g));
                }
        };
        // On the way, the full chunks are written; should the chunks being
        // filled still hold more than half the postings allowed, the longest
        // of them are cut short, the longest first, until they do not.
        // At the end every chunk is written.
        const auto write = [&](bool all) {
            if (all)
                closeOpen(1);
            writeClosed();
            for (int floor = 2048; !all && floor >= 1 && held > how.heldPostings / 2; floor /= 2) {
                closeOpen(floor);
                writeClosed();
            }
        };
        Batch batch;
        db.forEachRow(QString::fromLatin1(source.sql), [&](const QVariantList& row) {
            batch.codes.push_back(row.value(0).toInt());
            for (int column = 0; column < columns; ++column) {
                const QVariant value = row.value(column + 1);
                // A null value stays a null string; an empty one has no grams anyway.
                batch.values.push_back(value.isNull() ? QString() : value.toString());
            }
            if (batch.codes.size() == how.batchRows) {
                feed.push(std::move(batch));
                batch = Batch();
                if (held >= how.heldPostings) {
                    feed.drain();
                    write(false);
                }
            }
        });
        feed.push(std::move(batch));
        feed.finish();
        write(true);

        for (int column = 0; column < columns; ++column) {
            const QVariant crit(source.criteria[column]);
            for (int len = 1; len <= gramsOf(source.criteria[column]); ++len)
                lists[column][len - 1] = Lists();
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

FindIndexSummary rebuildFindIndex(dbkit::Database& db, const FindIndexRebuild& how)
{
    KitStatements statements(db);
    return rebuildFindIndex(statements, how);
}

void recomputeIndexStatistics(dbkit::Database& db)
{
    KitStatements statements(db);
    recomputeIndexStatistics(statements);
}

QStringList addMissingIndexes(dbkit::Database& db)
{
    KitStatements statements(db);
    const QStringList existing = firstColumnOf(statements, "select trim(RDB$INDEX_NAME) from RDB$INDICES");
    const QStringList tables = firstColumnOf(statements, "select trim(RDB$RELATION_NAME) from RDB$RELATIONS");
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
            // Committed at once: the index is built, and refused, only then.
            dbkit::runScript(db, m.captured(0).trimmed());
            added << m.captured(1);
        }
    }
    return added;
}

void suspendFindIndexTriggers(dbkit::Database& db)
{
    // In the write transaction, whose rows the triggers would index; the
    // function runs when the row is fetched, which exec() does to the end.
    dbkit::exec(db, QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'FIND_INDEX_OFF', '1') from rdb$database"));
}

} // namespace data
