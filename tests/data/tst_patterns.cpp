// Search patterns as the librarian types them: any text finds what contains
// it, or nothing, in the filter, the quick find and the reference lists,
// whatever the compared column's type and size; and it is upper-cased as
// the server upper-cases the column it is compared with.

#include "DataModuleFixture.h"

#include <QtTest>

namespace {

// Book 12 is linked to a year, publisher, author and inventory number; book 34 has only a code and
// a title. ß and the ﬁ ligature are letters that QString::toUpper expands to SS and FI, so they
// show whether patterns are upper-cased in the server's way.
const QStringList kSeed = {
    "insert into T_YEAR values (1, 1999)",
    "insert into T_AUTORS values (1, 'Straße A.')",
    "insert into T_AUTORS values (2, 'Иванов И. И.')",
    "insert into T_PUBLISHING_HOUSE values (1, 'ﬁnance press')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_YEAR, CODE_PUBLISHING, NOTE) "
    "values (12, 'Die Straße', 1, 1, 'ёлка')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (34, 'Книга')",
    "insert into T_AUTORS_BOOK values (12, 1, NULL)",
    "insert into T_BETW_INV_NUMBER values (12, 'И-0012')",
};

// Walks the open dataset from its first row and sorts, so expected lists need not follow the row
// order; a code found twice stays twice and fails the comparison.
QList<int> codes(dbkit::Dataset* ds, const char* field)
{
    QList<int> result;
    for (ds->first(); !ds->eof(); ds->next())
        result << ds->field(field)->asInt();
    std::sort(result.begin(), result.end());
    return result;
}

// Decoded from UTF-8 before repeating, so the count is in characters and not bytes: 51 times ы is
// 51 characters but 102 bytes.
QString repeated(const char* piece, int times)
{
    return QString::fromUtf8(piece).repeated(times);
}

} // namespace

// One fixture serves all the tests and its queries are reused, so each use closes the query before
// giving it new values.
class PatternsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<DataModuleFixture> f;

private slots:
    void initTestCase()
    {
        f = std::make_unique<DataModuleFixture>(kSeed);
        f->start();
    }
    void cleanupTestCase() { f.reset(); }

    void any_typed_pattern_finds_or_finds_nothing_data();
    void any_typed_pattern_finds_or_finds_nothing();
    void upper_casing_agrees_with_the_server();
    void long_patterns_keep_their_meaning_data();
    void long_patterns_keep_their_meaning();
};

void PatternsTest::any_typed_pattern_finds_or_finds_nothing_data()
{
    QTest::addColumn<QString>("search");    // filter, quick, or a reference list
    QTest::addColumn<int>("criterion");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("expected");
    const QList<int> none;
    QTest::newRow("filter year, Cyrillic letter") << "filter" << 3 << "г" << none;
    QTest::newRow("filter year, 12 digits") << "filter" << 3 << "199919991999" << none;
    // Found as a part of 1999, the year linked to book 12.
    QTest::newRow("filter year, digits") << "filter" << 3 << "99" << QList<int>{12};
    QTest::newRow("filter code, Cyrillic letter") << "filter" << 5 << "ж" << none;
    QTest::newRow("filter code, 26 characters") << "filter" << 5 << repeated("1", 26) << none;
    QTest::newRow("filter inventory, 20 characters") << "filter" << 6 << repeated("И", 20) << none;
    QTest::newRow("filter title, 200 characters") << "filter" << 0 << repeated("а", 200) << none;
    QTest::newRow("filter title, 300 characters") << "filter" << 0 << repeated("а", 300) << none;
    QTest::newRow("filter title, straße") << "filter" << 0 << "straße" << QList<int>{12};
    QTest::newRow("filter publisher, ﬁ ligature") << "filter" << 1 << "ﬁnance" << QList<int>{12};
    QTest::newRow("filter note, ё") << "filter" << 12 << "ЁЛК" << QList<int>{12};
    // Wild cards alone ask for everything, so book 34 is expected along with 12.
    QTest::newRow("filter title, only wild cards") << "filter" << 0 << repeated("%", 400) << QList<int>{12, 34};
    QTest::newRow("filter emoji") << "filter" << 0 << QString::fromUcs4(U"\U0001F600", 1) << none;
    // One character over the 250 that long_patterns_keep_their_meaning expects unchanged.
    QTest::newRow("quick title, 251 characters") << "quick" << 0 << repeated("я", 251) << none;
    QTest::newRow("quick title, 5000 characters") << "quick" << 0 << repeated("я", 5000) << none;
    QTest::newRow("quick year, letter") << "quick" << 3 << "г" << none;
    QTest::newRow("quick title, straße") << "quick" << 0 << "straße" << QList<int>{12};
    QTest::newRow("quick author, straße") << "quick" << 4 << "Straße" << QList<int>{12};
    // The list rows leave criterion unused, and their expected values are codes of the list
    // itself, not of books.
    QTest::newRow("year list, Cyrillic letter") << "tYear" << 0 << "г" << none;
    QTest::newRow("year list, 12 digits") << "tYear" << 0 << "199919991999" << none;
    QTest::newRow("year list, digits") << "tYear" << 0 << "199" << QList<int>{1};
    QTest::newRow("author list, 51 characters") << "tAutors" << 0 << repeated("ы", 51) << none;
    QTest::newRow("author list, straße") << "tAutors" << 0 << "straße" << QList<int>{1};
    QTest::newRow("author list, STRAßE") << "tAutors" << 0 << "STRAßE" << QList<int>{1};
}

void PatternsTest::any_typed_pattern_finds_or_finds_nothing()
{
    QFETCH(QString, search);
    QFETCH(int, criterion);
    QFETCH(QString, typed);
    QFETCH(QList<int>, expected);
    TDM_frm& dm = *f->dm;
    dbkit::Query* q = nullptr;
    const char* key = nullptr;
    if (search == QLatin1String("filter")) {
        // Filtra leaves its result in FilterStatement and FilterPattern, so it must run before
        // they are read.
        dm.Filtra(criterion, upperPattern(typed), false);
        q = dm.tBooks;
        q->close();
        q->setSql(dm.FilterStatement);
        q->setParam("fin", dm.FilterPattern);
        key = "CODE_BOOK";
    } else if (search == QLatin1String("quick")) {
        q = dm.qBooks_Find;
        q->close();
        q->setParam("crit", criterion);
        q->setParam("fin", upperPattern(typed));
        key = "Q_CODE_BOOK";
    } else {
        // A search name other than filter, quick or tYear ends up at the author list.
        q = search == QLatin1String("tYear") ? dm.tYear : dm.tAutors;
        q->close();
        q->setParam("fin", upperPattern(typed));
        key = search == QLatin1String("tYear") ? "CODE_YEAR" : "CODE_AUTOR";
    }
    q->open();
    QCOMPARE(codes(q, key), expected);
}

// Every character of the first two planes, upper-cased by the server and by
// the workstation, chunk by chunk.
void PatternsTest::upper_casing_agrees_with_the_server()
{
    dbkit::Query q;
    q.setDatabase(f->dm->C_DB);
    // RDB$DATABASE holds exactly one row, so the select returns one value. The cast gives the
    // parameter a type and length, and a chunk may not exceed that length.
    q.setSql(QStringLiteral("SELECT UPPER(CAST(:t AS VARCHAR(%1))) AS U FROM RDB$DATABASE").arg(kPatternCapacity));
    QStringList differences;
    QList<char32_t> chunk;
    auto flush = [&] {
        QString text;
        for (char32_t c : chunk)
            text += QString::fromUcs4(&c, 1);
        q.close();
        q.setParam("t", text);
        q.open();
        // Compared as code points, because a character of the second plane takes two UTF-16 units
        // and would put the indexes out of step with chunk.
        const QList<uint> server = q.field("U")->asString().toUcs4();
        const QList<uint> ours = upperPattern(text).toUcs4();
        if (server != ours) {
            // Position i belongs to chunk[i] only while a character stays one character; if one
            // side expanded ß to SS, characters after it would be reported too.
            for (qsizetype i = 0; i < chunk.size(); ++i)
                if (i >= server.size() || i >= ours.size() || server[i] != ours[i])
                    differences << QStringLiteral("U+%1").arg(uint(chunk[i]), 4, 16, QLatin1Char('0'));
        }
        chunk.clear();
    };
    for (char32_t c = 0x20; c < 0x20000; ++c) {
        // Lone surrogates are not characters. The percent sign is a wild card that upperPattern
        // drops from long texts, which would shorten a chunk.
        if ((c >= 0xD800 && c <= 0xDFFF) || c == U'%')
            continue;
        chunk << c;
        if (chunk.size() == kPatternCapacity)
            flush();
    }
    // Sends the remainder: at 250 per chunk the 128991 characters fill 515 chunks and leave 241.
    flush();
    QVERIFY2(differences.isEmpty(), qPrintable(differences.mid(0, 40).join(QLatin1Char(' '))));
}

void PatternsTest::long_patterns_keep_their_meaning_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    QTest::newRow("empty matches all") << QString() << QString();
    QTest::newRow("percent runs merge") << "a%%%b" << "A%B";
    QTest::newRow("at the capacity, unchanged") << repeated("ю", 250) << repeated("Ю", 250);
    QTest::newRow("long wild cards merge to one") << repeated("%", 1000) << "%";
    // These are 600 characters with 300 letters: the percents go and the letters are cut to 250.
    QTest::newRow("over 199 letters: letters only, cut")
        << repeated("%я", 300) << repeated("Я", 250);
}

void PatternsTest::long_patterns_keep_their_meaning()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    const QString bound = upperPattern(typed);
    QCOMPARE(bound, sent);
    // QCOMPARE treats a null QString and an empty one as equal, so the empty row needs this
    // separate check.
    QVERIFY(!bound.isNull());
}

QTEST_GUILESS_MAIN(PatternsTest)
#include "tst_patterns.moc"
