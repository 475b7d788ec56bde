// Quick find through the index gives exactly the rows of the plain scan:
// FIND_BOOKS against FIND_BOOKS_SCAN on random catalogues and random
// patterns, with the index kept only by the triggers, after a bulk rebuild,
// and after edits, deletions, basket and archive moves on top of a rebuild.

#include "CatalogueFixture.h"
#include "data/FindIndex.h"

#include <QRandomGenerator>
#include "dbkit/Sql.h"

#include <QtTest>

namespace {

using Rows = QList<QVariantList>;

// Serves the reads and the inserts, updates and deletes alike; writing callers simply drop the
// returned rows.
Rows run(dbkit::Session& db, const QString& sql, const QVariantList& binds = {})
{
    return db.select(sql, binds);
}

// Turns each row into one line, code|name, and sorts the lines, so two procedures compare equal
// whatever order they return rows in. Repeated rows stay repeated: a book found twice by one
// procedure and once by the other makes the lists differ.
QStringList rows(dbkit::Session& db, const QString& procedure, int crit, const QString& fin)
{
    QStringList result;
    for (const QVariantList& row :
         run(db, QStringLiteral("select Q_CODE_BOOK, Q_NAME_BOOK from %1(?, ?)").arg(procedure), {crit, fin}))
        result << row.value(0).toString() + QLatin1Char('|') + row.value(1).toString();
    result.sort();
    return result;
}

// The codes alone, as the filters join them.
QStringList codes(dbkit::Session& db, const QString& procedure, int crit, const QString& fin)
{
    QStringList result;
    for (const QVariantList& row : run(db, QStringLiteral("select Q_CODE_BOOK from %1(?, ?)").arg(procedure), {crit, fin}))
        result << row.value(0).toString();
    result.sort();
    return result;
}

// Reads the first column as whole numbers, a null as 0. A count(*) comes back as a list of one,
// which callers read with value(0); on an empty list that also gives 0.
QList<int> column(dbkit::Session& db, const QString& sql)
{
    QList<int> result;
    for (const QVariantList& row : run(db, sql))
        result << row.value(0).toInt();
    return result;
}

// Few letters, so that random patterns often match; case pairs, yo, a
// German sharp s, digits, blanks and the two wild cards as literal text.
const QString alphabet = QStringLiteral("абвАБВёЁеЕkKßé1 2-%_");

// A random catalogue in a test database, with the patterns and edits tried on it. Choices come
// from one seeded generator, so a failing seed can be run again; a draw added or removed anywhere
// shifts the ones after it. fill must come first, because addBook and edit pick from the lists it
// writes.
class Catalogue {
public:
    Catalogue(dbkit::Session& db, quint32 seed) : m_db(db), m_random(seed) {}

    QString text(int maxLength)
    {
        // bounded leaves out its upper end, so the length runs from 0 to maxLength and the text
        // may be empty.
        const int n = int(m_random.bounded(maxLength + 1));
        QString s;
        for (int i = 0; i < n; ++i)
            s += alphabet[int(m_random.bounded(alphabet.size()))];
        return s;
    }
    QVariant maybeText(int maxLength) { return m_random.bounded(6) == 0 ? QVariant() : QVariant(text(maxLength)); }
    // The list must hold at least one code, since the result indexes it directly. The lists filled
    // at the start lose no rows in edit, and edit leaves before picking when there are no books.
    int pick(const QList<int>& codes) { return codes[int(m_random.bounded(codes.size()))]; }
    int bounded(int n) { return int(m_random.bounded(n)); }

    // Writes the look-up lists before the books, which need a code from them. Book codes are drawn
    // from 1 to 5000 and a repeated draw adds nothing, so fill(60) may leave fewer than 60 books.
    void fill(int books)
    {
        const struct {
            const char* table;
            const char* column;
        } lists[] = {{"T_PUBLISHING_HOUSE", "PUBLISHING_HOUSE"}, {"T_ISSUE", "ISSUE"}, {"T_AUTORS", "AUTOR"},
                     {"T_HEADING", "HEADING"}, {"T_SERIES", "SERIES"}, {"T_AUTORS_SIGN", "AUTORS_SIGN"}};
        // Twelve entries per list. The x at the end keeps an entry from being empty when text
        // gives no letters.
        for (const auto& list : lists)
            for (int i = 0; i < 12; ++i)
                run(m_db, QStringLiteral("insert into %1 (%2) values (?)").arg(QLatin1String(list.table), QLatin1String(list.column)),
                    {text(8) + QLatin1Char('x')});
        for (int y : {1905, 1999, 2011, 2024})
            run(m_db, QStringLiteral("insert into T_YEAR (\"YEAR\") values (?)"), {y});
        run(m_db, QStringLiteral("insert into T_CATEGORY_AUT (CATEGORY_AUT) values ('автор')"));
        for (int i = 0; i < books; ++i)
            addBook(1 + bounded(5000));
    }

    // Adds one book with random fields and links, or does nothing when the catalogue already has
    // the code.
    void addBook(int code)
    {
        if (!column(m_db, QStringLiteral("select CODE_BOOK from T_BOOKS where CODE_BOOK = %1").arg(code)).isEmpty())
            return;
        // The list rows are inserted without their codes, so the codes the database gave them are
        // read back here.
        const QList<int> publishers = column(m_db, QStringLiteral("select CODE_PUBLISHING from T_PUBLISHING_HOUSE"));
        const QList<int> issues = column(m_db, QStringLiteral("select CODE_ISSUE from T_ISSUE"));
        const QList<int> years = column(m_db, QStringLiteral("select CODE_YEAR from T_YEAR"));
        const QList<int> signs = column(m_db, QStringLiteral("select CODE_AUTORS_SIGN from T_AUTORS_SIGN"));
        // Braces evaluate their values from left to right, so the random draws come in a fixed
        // order and a seed gives the same book with any compiler.
        run(m_db, QStringLiteral("insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_ISSUE, CODE_YEAR, CODE_AUTOR_SIGN,"
                                 " INDE_, PADDING_INDEX, NOTE, SUMMARY, DATA) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, CURRENT_TIMESTAMP)"),
            {code, maybeText(14), pick(publishers), pick(issues), pick(years), pick(signs), maybeText(6), maybeText(6),
             maybeText(10), maybeText(10)});
        const QList<int> authors = column(m_db, QStringLiteral("select CODE_AUTOR from T_AUTORS"));
        const QList<int> headings = column(m_db, QStringLiteral("select CODE_HEADING from T_HEADING"));
        const QList<int> series = column(m_db, QStringLiteral("select CODE_SERIES from T_SERIES"));
        // The start value is drawn once, giving none, one or two authors; the headings and
        // inventory numbers below are counted the same way.
        for (int j = bounded(3); j > 0; --j)
            run(m_db, QStringLiteral("insert into T_AUTORS_BOOK values (?, ?, 1)"), {code, pick(authors)});
        for (int j = bounded(3); j > 0; --j)
            run(m_db, QStringLiteral("insert into T_BETW_HEADING values (?, ?)"), {code, pick(headings)});
        if (bounded(2))
            run(m_db, QStringLiteral("insert into T_BETW_SERIES values (?, ?)"), {code, pick(series)});
        // The tail of code and copy keeps numbers apart whatever the random front is: book 42 with
        // two copies gets one ending in /42-2 and one in /42-1. The alphabet has no slash, so a
        // front cannot imitate a tail.
        for (int j = bounded(3); j > 0; --j)
            run(m_db, QStringLiteral("insert into T_BETW_INV_NUMBER values (?, ?)"),
                {code, text(5) + QStringLiteral("/%1-%2").arg(code).arg(j)});
    }

    // Patterns as the workstation sends them: upper-cased pieces of stored
    // values (so that many match), and random runs (so that many do not).
    QString pattern()
    {
        // A third of the patterns are random. The length drawn here is only a maximum, so an empty
        // pattern is tried as well.
        if (bounded(3) == 0)
            return text(1 + bounded(5)).toUpper();
        const QString source = column(m_db, QStringLiteral("select count(*) from T_BOOKS")).value(0) == 0
            ? QString() : anyValue();
        if (source.isEmpty())
            return text(3).toUpper();
        // mid stops at the end of the text: from position 3 of a five-letter value, a length of 7
        // yields two letters. Upper-casing can lengthen the piece, since a sharp s becomes SS.
        const int from = bounded(source.size());
        return source.mid(from, 1 + bounded(7)).toUpper();
    }

    QString anyValue()
    {
        // Codes and years are cast to text, so that pieces of numbers serve as patterns too. The
        // query is drawn first and the value second, so a long table is no likelier a source than
        // a short one.
        static const char* const sqls[] = {
            "select NAME_BOOK from T_BOOKS", "select NOTE from T_BOOKS", "select INDE_ from T_BOOKS",
            "select AUTOR from T_AUTORS", "select INV_NUMBER from T_BETW_INV_NUMBER", "select PUBLISHING_HOUSE from T_PUBLISHING_HOUSE",
            "select cast(CODE_BOOK as varchar(11)) from T_BOOKS", "select cast(\"YEAR\" as varchar(11)) from T_YEAR",
        };
        QStringList values;
        for (const QVariantList& row : run(m_db, QString::fromLatin1(sqls[bounded(int(std::size(sqls)))])))
            if (!row.value(0).isNull())
                values << row.value(0).toString();
        return values.isEmpty() ? QString() : values[bounded(values.size())];
    }

    // Every criterion, many patterns: the index and the scan agree, and the
    // codes alone are the codes of those rows, each as often.
    void compare(int patterns)
    {
        for (int i = 0; i < patterns; ++i)
            compare(pattern());
    }

    // Runs one pattern through criteria 0 to 13, with FIND_BOOKS_SCAN as the reference. QFAIL
    // returns from this function alone: the test is marked failed, but the caller goes on with its
    // next pattern.
    void compare(const QString& fin)
    {
        {
            for (int crit = 0; crit <= 13; ++crit) {
                const QStringList expected = rows(m_db, QStringLiteral("FIND_BOOKS_SCAN"), crit, fin);
                const QStringList found = rows(m_db, QStringLiteral("FIND_BOOKS"), crit, fin);
                if (found != expected)
                    QFAIL(qPrintable(QStringLiteral("criterion %1, pattern '%2': %3 rows found, the scan gives %4:\n%5\n---\n%6")
                                         .arg(crit).arg(fin).arg(found.size()).arg(expected.size())
                                         .arg(found.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')))));
                QStringList expectedCodes;
                for (const QString& row : expected)
                    expectedCodes << row.section(QLatin1Char('|'), 0, 0);
                // Sorted rows do not give sorted codes. The bar sorts after the digits, so 123|a
                // comes before 12|b, while the bare code 12 comes before 123.
                expectedCodes.sort();
                // How often the rarest run was merged with a second one.
                const Rows second = run(m_db, QStringLiteral(
                    "select S.GRAM from FIND_PLAN(?, ?) P cross join FIND_SECOND(?, ?, iif(P.GRAM4 is null, P.GLEN, 4), "
                    "coalesce(P.GRAM4, P.GRAM), coalesce(P.HITS4, P.HITS)) S where P.GLEN > 0 and P.EXACT = 0"), {crit, fin, crit, fin});
                // Only counted, never a failure here: many patterns have no second run. The test
                // checks the sum at its end.
                if (!second.isEmpty() && !second.first().value(0).isNull())
                    ++m_merged;
                const QStringList foundCodes = codes(m_db, QStringLiteral("FIND_CODES"), crit, fin);
                if (foundCodes != expectedCodes)
                    QFAIL(qPrintable(QStringLiteral("criterion %1, pattern '%2': FIND_CODES gives %3 codes, the scan %4:\n%5\n---\n%6")
                                         .arg(crit).arg(fin).arg(foundCodes.size()).arg(expectedCodes.size())
                                         .arg(foundCodes.join(QLatin1Char(' ')), expectedCodes.join(QLatin1Char(' ')))));
            }
        }
    }

    // What the catalogue windows do to books and lists.
    void edit(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            // Read again at each step, because the step before may have deleted, moved or
            // renumbered a book.
            const QList<int> books = column(m_db, QStringLiteral("select CODE_BOOK from T_BOOKS"));
            if (books.isEmpty())
                return;
            const int code = pick(books);
            // Nine equally likely draws: 0 to 7 have their own case, and 8 falls to the default,
            // which adds a book.
            switch (bounded(9)) {
            case 0:
                run(m_db, QStringLiteral("update T_BOOKS set NAME_BOOK = ?, NOTE = ? where CODE_BOOK = ?"), {maybeText(14), maybeText(10), code});
                break;
            case 1:
                run(m_db, QStringLiteral("update T_BOOKS set SUMMARY = ?, INDE_ = ?, PADDING_INDEX = ? where CODE_BOOK = ?"),
                    {maybeText(10), maybeText(6), maybeText(6), code});
                break;
            case 2:
                run(m_db, QStringLiteral("delete from T_BOOKS where CODE_BOOK = ?"), {code});
                break;
            case 3: // to the basket and, now and then, back
                // If the basket already holds this code, the first move does nothing, and the move
                // back then finds the book still in the catalogue and does nothing either.
                moveBook(code, QString(), QStringLiteral("_BASK"));
                if (bounded(2))
                    moveBook(code, QStringLiteral("_BASK"), QString());
                break;
            case 4: // to the archive: the catalogue copy goes
                // Nothing comes back from the archive, but the code is free again and addBook may
                // draw it for a new book.
                moveBook(code, QString(), QStringLiteral("_ARXIV"));
                break;
            case 5:
                // No arg() follows, so %1% reaches the server as it stands: a LIKE pattern for
                // numbers containing the digit 1. Of the tails /42-1 and /42-2, the first always
                // goes; the second stays unless its front has a 1, and then gets up to two
                // characters put before it.
                run(m_db, QStringLiteral("delete from T_BETW_INV_NUMBER where CODE_BOOK = ? and INV_NUMBER like '%1%'"), {code});
                run(m_db, QStringLiteral("update T_BETW_INV_NUMBER set INV_NUMBER = ? || INV_NUMBER where CODE_BOOK = ?"), {text(2), code});
                break;
            case 6: {
                // These edits leave the drawn book's own row alone and change a name that several
                // books may share, so the index has to follow a change made in a list.
                const QList<int> authors = column(m_db, QStringLiteral("select CODE_AUTOR from T_AUTORS"));
                run(m_db, QStringLiteral("update T_AUTORS set AUTOR = ? where CODE_AUTOR = ?"), {maybeText(8), pick(authors)});
                const QList<int> publishers = column(m_db, QStringLiteral("select CODE_PUBLISHING from T_PUBLISHING_HOUSE"));
                run(m_db, QStringLiteral("update T_PUBLISHING_HOUSE set PUBLISHING_HOUSE = ? where CODE_PUBLISHING = ?"),
                    {maybeText(8), pick(publishers)});
                break;
            }
            case 7:
                // Renumbers a book only if it has no rows in the five link tables; otherwise the
                // update touches nothing. Adding 7000 leads out of the range addBook draws from:
                // 1200 becomes 8200, and the last condition keeps a second 8200 from arising.
                run(m_db, QStringLiteral("update T_BOOKS set CODE_BOOK = ? where CODE_BOOK = ? and not exists "
                                         "(select 1 from T_BETW_INV_NUMBER where CODE_BOOK = ?) and not exists "
                                         "(select 1 from T_AUTORS_BOOK where CODE_BOOK = ?) and not exists "
                                         "(select 1 from T_BETW_HEADING where CODE_BOOK = ?) and not exists "
                                         "(select 1 from T_BETW_SERIES where CODE_BOOK = ?) and not exists "
                                         "(select 1 from T_BETW_PREDMET where CODE_BOOK = ?) and not exists "
                                         "(select 1 from T_BOOKS where CODE_BOOK = ?)"),
                    {code + 7000, code, code, code, code, code, code, code + 7000});
                break;
            default:
                addBook(1 + bounded(5000));
            }
        }
    }

    // The suffixes choose the set of tables: empty for the catalogue, _BASK or _ARXIV for the
    // others. A code already present in the target leaves both sides as they were.
    void moveBook(int code, const QString& from, const QString& to)
    {
        if (!column(m_db, QStringLiteral("select CODE_BOOK from T_BOOKS%1 where CODE_BOOK = %2").arg(to).arg(code)).isEmpty())
            return;
        // The book goes in before its links. select * pairs columns by position, so the tables of
        // both sets must keep the same column order.
        run(m_db, QStringLiteral("insert into T_BOOKS%1 select * from T_BOOKS%2 where CODE_BOOK = ?").arg(to, from), {code});
        for (const char* link : {"T_AUTORS_BOOK", "T_BETW_HEADING", "T_BETW_SERIES", "T_BETW_PREDMET"})
            run(m_db, QStringLiteral("insert into %1%2 select * from %1%3 where CODE_BOOK = ?").arg(QLatin1String(link), to, from), {code});
        // The catalogue keeps inventory numbers unique: only those not taken move back.
        run(m_db, QStringLiteral("insert into T_BETW_INV_NUMBER%1 select * from T_BETW_INV_NUMBER%2 L where L.CODE_BOOK = ?%3")
                      .arg(to, from, to.isEmpty() ? QStringLiteral(" and not exists (select 1 from T_BETW_INV_NUMBER I where I.INV_NUMBER = L.INV_NUMBER)") : QString()),
            {code});
        // Last, because the copies above read from the source tables.
        run(m_db, QStringLiteral("delete from T_BOOKS%1 where CODE_BOOK = ?").arg(from), {code});
    }

    // The total over the compare calls so far, one for each criterion and pattern with a second
    // run.
    int merged() const { return m_merged; }

private:
    // A reference: the session must outlive this object, so the tests declare the fixture first.
    dbkit::Session& m_db;
    QRandomGenerator m_random;
    int m_merged = 0;
};

} // namespace

// Each test builds its own CatalogueFixture, and so starts from its own data.
class FindIndexTest : public QObject {
    Q_OBJECT

private slots:
    void findsWhatTheScanFinds_data();
    void findsWhatTheScanFinds();
    void rebuildReplacesWhatTheTriggersRecorded();
    void missingPlainIndexesAreAdded();
};

void FindIndexTest::findsWhatTheScanFinds_data()
{
    QTest::addColumn<quint32>("seed");
    // The u matters: the value's type must be the quint32 of the column and of QFETCH.
    QTest::newRow("catalogue 1") << 1u;
    QTest::newRow("catalogue 2") << 2u;
    QTest::newRow("catalogue 3") << 3u;
}

void FindIndexTest::findsWhatTheScanFinds()
{
    QFETCH(quint32, seed);
    CatalogueFixture f;
    dbkit::Session& db = f.db();
    Catalogue catalogue(db, seed);
    catalogue.fill(60);
    // Kept by the triggers alone, as in a catalogue never rebuilt.
    catalogue.compare(12);
    data::rebuildFindIndex(db.database());
    catalogue.compare(12);
    // Changes on top of a rebuild: the packed lists and the recorded changes together.
    catalogue.edit(60);
    catalogue.compare(12);
    data::rebuildFindIndex(db.database());
    catalogue.edit(30);
    catalogue.compare(12);
    // The ends of inventory numbers: runs of digits each held by several
    // books, which a second run narrows.
    for (const QVariantList& row : run(db, QStringLiteral("select first 10 INV_NUMBER from T_BETW_INV_NUMBER order by CODE_BOOK desc")))
        catalogue.compare(row.value(0).toString().right(5).toUpper());
    // Guards the test itself: the comparisons would also pass if no pattern ever took the path
    // with two runs. The tails above make that path likely, such as 321-2 from the second copy of
    // book 4321.
    QVERIFY2(catalogue.merged() > 0, "no pattern was answered through two runs");
}

void FindIndexTest::rebuildReplacesWhatTheTriggersRecorded()
{
    CatalogueFixture f;
    dbkit::Session& db = f.db();
    Catalogue catalogue(db, 7);
    catalogue.fill(30);
    // Shows that the triggers did record something; otherwise the zero counts after the rebuild
    // would prove nothing.
    QVERIFY(column(db, QStringLiteral("select count(*) from T_FIND_NEW")).value(0) > 0);
    const data::FindIndexSummary summary = data::rebuildFindIndex(db.database());
    QVERIFY(summary.rows > 0);
    QCOMPARE(column(db, QStringLiteral("select count(*) from T_FIND_NEW")).value(0), 0);
    QCOMPARE(column(db, QStringLiteral("select count(*) from T_FIND_DIRTY")).value(0), 0);
    // A second rebuild writes the same lists.
    QCOMPARE(data::rebuildFindIndex(db.database()).postings, summary.postings);
    // Written in many small parts (a book's inventory numbers split between
    // two batches), the lists hold the same postings in more chunks, and
    // quick find still gives the rows of the scan.
    data::FindIndexRebuild parts;
    // Limits far below what thirty books need, so that batches, held postings and chunks all have
    // to be split.
    parts.batchRows = 7;
    parts.heldPostings = 50;
    parts.chunkBytes = 8;
    const data::FindIndexSummary small = data::rebuildFindIndex(db.database(), parts);
    QCOMPARE(small.postings, summary.postings);
    QVERIFY(small.rows > summary.rows);
    catalogue.compare(12);
    // With room to hold what is being filled, a list is its full chunks and
    // one last, however the rows came in batches.
    parts.heldPostings = data::FindIndexRebuild{}.heldPostings;
    // Only heldPostings returns to its default; the small batches and the chunks of 8 bytes
    // remain.
    QCOMPARE(data::rebuildFindIndex(db.database(), parts).postings, summary.postings);
    // Counts chunks under 8 bytes that are not the last of their list: lengths 8, 8, 3 give none,
    // while 8, 3, 8 give one. The 8 in the statement must follow chunkBytes.
    QCOMPARE(column(db, QStringLiteral("select count(*) from T_FIND_LIST L where octet_length(L.CODES) < 8 and L.CHUNK < "
                                       "(select max(M.CHUNK) from T_FIND_LIST M where M.CRIT = L.CRIT and M.GLEN = L.GLEN "
                                       "and M.GRAM = L.GRAM)")).value(0), 0);
    catalogue.compare(12);
    data::recomputeIndexStatistics(db.database());
    db.commit();
    // Looks only at indexes not marked as the system's, and asks for at least one with a statistic
    // above zero.
    QVERIFY(column(db, QStringLiteral("select count(*) from RDB$INDICES where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
                                      "and RDB$STATISTICS is not null and RDB$STATISTICS > 0")).value(0) > 0);
}

// A catalogue made by an earlier version lacks indexes added since; the
// admin tool's reindex puts back the plain ones, never a unique one.
void FindIndexTest::missingPlainIndexesAreAdded()
{
    CatalogueFixture f;
    dbkit::Session& db = f.db();
    // Queries anew at each call, so it shows the indexes of the moment, also after the reopen. The
    // names are trimmed because the system table pads them with blanks.
    const auto indexes = [&db] {
        QStringList names;
        for (const QVariantList& row : run(db, QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$INDICES")))
            names << row.value(0).toString();
        return names;
    };
    for (const char* name : {"T_BOOKS_NAME_DESC", "T_AUTORS_NAME", "T_YEAR_NAME", "T_SPETHIAL_IDX"})
        db.runScript(QStringLiteral("drop index %1").arg(QLatin1String(name)));
    // The expected order is the one the function reports, not the order of dropping;
    // T_SPETHIAL_IDX is missing from the result on purpose.
    QCOMPARE(data::addMissingIndexes(db.database()), (QStringList{"T_BOOKS_NAME_DESC", "T_YEAR_NAME", "T_AUTORS_NAME"}));
    const QStringList now = indexes();
    for (const char* name : {"T_BOOKS_NAME_DESC", "T_AUTORS_NAME", "T_YEAR_NAME"})
        QVERIFY(now.contains(QLatin1String(name)));
    QVERIFY(!now.contains(QStringLiteral("T_SPETHIAL_IDX")));
    // Empty although T_SPETHIAL_IDX is still absent: an index that is not put back is not reported
    // either.
    QVERIFY(data::addMissingIndexes(db.database()).isEmpty());
    // Added for good, not only in this connection's transaction.
    db.reopen();
    for (const char* name : {"T_BOOKS_NAME_DESC", "T_AUTORS_NAME", "T_YEAR_NAME"})
        QVERIFY(indexes().contains(QLatin1String(name)));
}

QTEST_GUILESS_MAIN(FindIndexTest)
#include "tst_findindex.moc"
