// The catalogue database on its own: the rules it keeps and the contracts of
// its procedures, checked through plain statements on a fresh catalogue.

#include "CatalogueFixture.h"

#include "dbkit/Query.h"
#include "dbkit/Sql.h"

#include <QtTest>

namespace {

using Rows = QList<QVariantList>;

// Insert, update and delete statements go through select() here as well as queries, and callers
// simply drop the empty result. A refused statement is expected to surface as an exception: tests
// that need success call this directly, and those that need a refusal go through tryRun().
Rows run(dbkit::Session& db, const QString& sql, const QVariantList& binds = {})
{
    return db.select(sql, binds);
}

// Turns any std::exception into false and drops its reason. A negative check on this result
// therefore only means something while the statement is otherwise valid: a renamed column would
// look just like a refused duplicate.
bool tryRun(dbkit::Session& db, const QString& sql, const QVariantList& binds = {})
{
    try {
        run(db, sql, binds);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QVariant scalar(dbkit::Session& db, const QString& sql, const QVariantList& binds = {})
{
    return db.scalar(sql, binds);
}

// Reads column 0 of each row as an integer, so a statement with "select *" works as long as the
// code is the first output column. Sorting makes comparisons independent of the order the server
// returns rows in, while repeated codes stay, which lets a test expect {12, 12}.
QList<int> codes(dbkit::Session& db, const QString& sql, const QVariantList& binds)
{
    QList<int> result;
    for (const QVariantList& row : run(db, sql, binds))
        result << row.value(0).toInt();
    std::sort(result.begin(), result.end());
    return result;
}

// The suffix picks the table: none for the catalogue, _BASK for the basket, _ARXIV for the
// archive. For the catalogue DATA is bound as null, leaving the database to supply the date, as
// referenceKeysAndDatesComeFromTheDatabase() checks; the other two tables get the current time
// from here.
void addBook(dbkit::Session& db, int code, const QString& title, const QString& suffix = {})
{
    run(db, QStringLiteral("insert into T_BOOKS%1 (CODE_BOOK, NAME_BOOK, DATA) values (?, ?, ?)").arg(suffix),
        {code, title, suffix.isEmpty() ? QVariant() : QVariant(QDateTime::currentDateTime())});
}

// Adds one entry to a reference list without giving a key and returns the key the database
// assigned. Table and column are pasted into the text because identifiers cannot be bound; only
// the value is a parameter.
int addRef(dbkit::Session& db, const QString& table, const QString& column, const QVariant& value)
{
    run(db, QStringLiteral("insert into %1 (%2) values (?)").arg(table, column), {value});
    // The new key is read back as the highest one, which is right only while generated keys rise
    // and no other session adds rows. The key column is CODE_ plus the table name without its T_,
    // so T_HEADING gives CODE_HEADING; the four tables named in the chain do not follow that
    // pattern and are spelled out.
    return scalar(db, QStringLiteral("select max(%1) from %2").arg(
                          QStringLiteral("CODE_") + (table == QLatin1String("T_PUBLISHING_HOUSE") ? QStringLiteral("PUBLISHING")
                                                   : table == QLatin1String("T_AUTORS")            ? QStringLiteral("AUTOR")
                                                   : table == QLatin1String("T_AUTORS_SIGN")       ? QStringLiteral("AUTORS_SIGN")
                                                   : table == QLatin1String("T_CATEGORY_AUT")      ? QStringLiteral("CATEGORY_AUT")
                                                                                                   : table.mid(2)),
                          table))
        .toInt();
}

} // namespace

// Each test builds its own CatalogueFixture, so rows from one cannot influence another and the
// order of tests does not matter. The exception is findBooks(), which keeps one loaded catalogue
// across its data rows because it only reads.
class SchemaTest : public QObject {
    Q_OBJECT

private slots:
    void referenceKeysAndDatesComeFromTheDatabase();
    void deletingABookRemovesItsLinkRows_data();
    void deletingABookRemovesItsLinkRows();
    void inventoryNumbersAreUniqueInTheCatalogueOnly();
    void serverUpperCaseAgreesWithTheWorkstation();
    void titlesOrderWithYoBesideYe();
    void findBooks_data();
    void findBooks();
    void findBooksKeepsLongTitlesAndLiteralApostrophes();
    void findBooksArchiveSearchesTheArchiveLists();
    void finders();
    void maxCodeBookNeverClashes();
    void getCount();
    void summaCountsTheWholeLastDayOfTheYear();
    void copyStatementsRoundTripABook();
};

void SchemaTest::referenceKeysAndDatesComeFromTheDatabase()
{
    CatalogueFixture f;
    dbkit::Session& db = f.db();
    // Three ways to add an entry: key given as null, key given as 7, key left out. The first and
    // third must be numbered by the database, while the explicit 7 must be kept.
    run(db, "insert into T_ISSUE (CODE_ISSUE, ISSUE) values (null, '1-е изд.')");
    run(db, "insert into T_ISSUE (CODE_ISSUE, ISSUE) values (7, '2-е изд.')");
    run(db, "insert into T_ISSUE (ISSUE) values ('3-е изд.')");
    QCOMPARE(codes(db, "select CODE_ISSUE from T_ISSUE", {}).size(), 3);
    QCOMPARE(scalar(db, "select CODE_ISSUE from T_ISSUE where ISSUE = '2-е изд.'").toInt(), 7);
    // Three distinct keys for three rows: the generated ones collide neither with each other nor
    // with the explicit 7.
    QCOMPARE(scalar(db, "select count(distinct CODE_ISSUE) from T_ISSUE").toInt(), 3);
    // The program's update statements bind the missing key as a null parameter.
    for (const char* issue : {"4-е изд.", "5-е изд."})
        run(db, "insert into T_ISSUE (CODE_ISSUE, ISSUE) values (?, ?)", {QVariant(), QString::fromUtf8(issue)});
    // Five is the three rows from before plus the two with a bound null. The condition also
    // demands that generated keys be positive, so a null turned into 0 would lower the count.
    QCOMPARE(scalar(db, "select count(distinct CODE_ISSUE) from T_ISSUE where CODE_ISSUE > 0").toInt(), 5);

    for (const char* table : {"T_PUBLISHING_HOUSE", "T_AUTORS", "T_HEADING", "T_SERIES", "T_PREDMET",
                              "T_FACULTY", "T_CATEGORY_AUT", "T_AUTORS_SIGN"}) {
        // RDB$FIELD_POSITION counts from 0, so position 1 is the second column, the one after the
        // key. Firebird pads system names with blanks, hence the trim. Looking the name up keeps
        // the loop free of a column list, but it relies on these tables keeping their key first
        // and their text second.
        const QString column = scalar(db, "select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS "
                                          "where RDB$RELATION_NAME = ? and RDB$FIELD_POSITION = 1",
                                      {QString::fromLatin1(table)})
                                   .toString();
        run(db, QStringLiteral("insert into %1 (%2) values ('x')").arg(QLatin1String(table), column));
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt(), 1);
    }
    // YEAR is a reserved word in Firebird, so the column name has to stay in double quotes.
    run(db, "insert into T_YEAR (\"YEAR\") values (2001)");
    run(db, "insert into T_SUBFACULTY (SUBFACULTY, CODE_FACULTY) values ('Кафедра физики', null)");
    run(db, "insert into T_SPETHIAL (CODE_SUBFACULTY, SPETHIAL) values (null, 'Физика')");
    QVERIFY(scalar(db, "select CODE_SPETHIA from T_SPETHIAL").toInt() > 0);
    // The same name is refused a second time although neither row has a faculty, so a null
    // CODE_FACULTY does not make two equal names distinct.
    QVERIFY(!tryRun(db, "insert into T_SUBFACULTY (SUBFACULTY) values ('Кафедра физики')"));

    // Five seconds of slack absorb small differences between this process's clock and the time
    // stamps the database writes.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-5);
    addBook(db, 1, "Физика");
    // Key and date are both bound as null, the form in which a missing value arrives from a
    // parameter. The checks below expect a positive CODE_INV and a current DATA in spite of that.
    run(db, "insert into INVENT_BOOK (CODE_INV, CODE_BOOK, INV_NUMBER, DATA) values (?, 1, 'И-1', ?)",
        {QVariant(), QVariant()});
    QVERIFY(scalar(db, "select DATA from T_BOOKS where CODE_BOOK = 1").toDateTime() >= before);
    QVERIFY(scalar(db, "select DATA from INVENT_BOOK").toDateTime() >= before);
    QVERIFY(scalar(db, "select CODE_INV from INVENT_BOOK").toInt() > 0);
}

// The same scenario runs once per set of tables; the tag names the set and the suffix is appended
// to each table name in the test.
void SchemaTest::deletingABookRemovesItsLinkRows_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("catalogue") << QString();
    QTest::newRow("basket") << QStringLiteral("_BASK");
    QTest::newRow("archive") << QStringLiteral("_ARXIV");
}

void SchemaTest::deletingABookRemovesItsLinkRows()
{
    QFETCH(QString, suffix);
    CatalogueFixture f;
    dbkit::Session& db = f.db();
    const int autor = addRef(db, "T_AUTORS", "AUTOR", "Иванов И. И.");
    const int category = addRef(db, "T_CATEGORY_AUT", "CATEGORY_AUT", "автор");
    const int heading = addRef(db, "T_HEADING", "HEADING", "Физика");
    const int series = addRef(db, "T_SERIES", "SERIES", "Библиотека студента");
    const int predmet = addRef(db, "T_PREDMET", "PREDMET", "Общая физика");
    // The archive's link table spells this column with the digit zero in place of the letter O.
    // The name has to match the table exactly, so tidying the spelling here would make the archive
    // insert fail.
    const QString headingColumn = suffix == QLatin1String("_ARXIV") ? "C0DE_HEADING" : "CODE_HEADING";
    // Two books share the same author, heading, subject and series. Book 1 is deleted and book 2
    // is the control: a deletion that worked by the shared entry instead of by the book would take
    // the second book's rows too. The inventory numbers differ because the catalogue refuses a
    // number used twice.
    for (int book : {1, 2}) {
        addBook(db, book, "Книга", suffix);
        run(db, QStringLiteral("insert into T_AUTORS_BOOK%1 values (?, ?, ?)").arg(suffix), {book, autor, category});
        run(db, QStringLiteral("insert into T_BETW_HEADING%1 (CODE_BOOK, %2) values (?, ?)").arg(suffix, headingColumn),
            {book, heading});
        run(db, QStringLiteral("insert into T_BETW_INV_NUMBER%1 values (?, ?)").arg(suffix),
            {book, QStringLiteral("И-%1").arg(book)});
        run(db, QStringLiteral("insert into T_BETW_PREDMET%1 values (?, ?)").arg(suffix), {book, predmet});
        run(db, QStringLiteral("insert into T_BETW_SERIES%1 values (?, ?)").arg(suffix), {book, series});
    }
    // Only the book row is deleted by the statement. The zero counts that follow therefore have to
    // come from the database's own rules, for all five link tables.
    run(db, QStringLiteral("delete from T_BOOKS%1 where CODE_BOOK = 1").arg(suffix));
    for (const char* link : {"T_AUTORS_BOOK", "T_BETW_HEADING", "T_BETW_INV_NUMBER", "T_BETW_PREDMET", "T_BETW_SERIES"}) {
        const QString table = QLatin1String(link) + suffix;
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from %1 where CODE_BOOK = 1").arg(table)).toInt(), 0);
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from %1 where CODE_BOOK = 2").arg(table)).toInt(), 1);
    }
    // Entries still used by a book are refused deletion.
    QVERIFY(!tryRun(db, "delete from T_AUTORS where CODE_AUTOR = ?", {autor}));
}

void SchemaTest::inventoryNumbersAreUniqueInTheCatalogueOnly()
{
    CatalogueFixture f;
    dbkit::Session& db = f.db();
    addBook(db, 1, "А");
    addBook(db, 2, "Б");
    run(db, "insert into T_BETW_INV_NUMBER values (1, 'И-100')");
    QVERIFY(!tryRun(db, "insert into T_BETW_INV_NUMBER values (2, 'И-100')"));
    // The archive accepts И-100 on two of its own books, and does so while the catalogue still
    // holds the same number on book 1.
    addBook(db, 1, "А", "_ARXIV");
    addBook(db, 2, "Б", "_ARXIV");
    run(db, "insert into T_BETW_INV_NUMBER_ARXIV values (1, 'И-100')");
    run(db, "insert into T_BETW_INV_NUMBER_ARXIV values (2, 'И-100')");
    // Deleting book 1 takes its link row along and so frees the number. The insert after it is the
    // one refused earlier, now sent through run() so that a second refusal would raise an
    // exception.
    run(db, "delete from T_BOOKS where CODE_BOOK = 1");
    run(db, "insert into T_BETW_INV_NUMBER values (2, 'И-100')");
}

void SchemaTest::serverUpperCaseAgreesWithTheWorkstation()
{
    CatalogueFixture f;
    dbkit::Session& db = f.db();
    QString letters;
    // The range а to я holds 32 letters in one unbroken run of code points. ё lies outside it and
    // has to be appended separately.
    for (char16_t c = u'а'; c <= u'я'; ++c)
        letters += QChar(c);
    letters += QStringLiteral("ёЁ abc üéß çñ");
    for (const char* column : {"NAME_BOOK", "NOTE"}) {
        // The hash merely yields some code from 1 to 1000. Clashes between the two columns cannot
        // occur, since the table is emptied at the end of each round, which also leaves a single
        // row for the select to find.
        run(db, QStringLiteral("insert into T_BOOKS (CODE_BOOK, %1) values (?, ?)").arg(QLatin1String(column)),
            {int(qHash(QLatin1String(column)) % 1000 + 1), letters});
        const QString upper = scalar(db, QStringLiteral("select upper(%1) from T_BOOKS where %1 is not null")
                                             .arg(QLatin1String(column)))
                                  .toString();
        // ß has no single upper-case letter; both sides leave it be or both expand it.
        QCOMPARE(upper.left(33), letters.toUpper().left(33));
        // ü and é stand directly before ß, so this holds whether the server leaves ß alone or
        // expands it, and still proves that accented Latin letters are raised.
        QVERIFY(upper.contains(QStringLiteral("ÜÉ")));
        run(db, "delete from T_BOOKS");
    }
}

void SchemaTest::titlesOrderWithYoBesideYe()
{
    CatalogueFixture f;
    dbkit::Session& db = f.db();
    // The input is deliberately out of order and mixes cases. Sorted by bare code points, ёлка
    // would come after Яблоко, because lower-case ё lies above the other letters used here.
    const QStringList titles = {"Яблоко", "ёлка", "Ель", "Жук", "Ежевика", "Дом"};
    for (int i = 0; i < titles.size(); ++i)
        addBook(db, i + 1, titles[i]);
    QStringList ordered;
    for (const QVariantList& row : run(db, "select NAME_BOOK from T_BOOKS order by name_book"))
        ordered << row.value(0).toString();
    // ё and е compare as one letter first: ёлка sorts before Ель (к before ь).
    QCOMPARE(ordered, (QStringList{"Дом", "Ежевика", "ёлка", "Ель", "Жук", "Яблоко"}));
}

namespace {
// Books: 12 Книга (two authors Иванов), 112 УЧЕБНИК ДЛЯ КНИГОВЕДОВ, 1203 untitled,
// 7 Физика; lists as set up below.
void loadSearchFixture(dbkit::Session& db)
{
    // Reference entries go in before the books and link rows that name their keys. Keys are
    // written out so that later rows can refer to them as 1, 2 or 3 without reading anything back.
    run(db, "insert into T_PUBLISHING_HOUSE values (1, 'Наука')");
    run(db, "insert into T_ISSUE values (1, '2-е изд.')");
    run(db, "insert into T_YEAR values (1, 1999)");
    run(db, "insert into T_AUTORS_SIGN values (1, 'И20')");
    run(db, "insert into T_AUTORS values (1, 'Иванов И. И.')");
    // This second name also contains ИВАНОВ and belongs to the same book, which is what makes book
    // 12 match one author pattern twice.
    run(db, "insert into T_AUTORS values (2, 'Иванова А. П.')");
    // The doubled apostrophe is SQL quoting; the stored name has one.
    run(db, "insert into T_AUTORS values (3, 'O''Brien J.')");
    run(db, "insert into T_CATEGORY_AUT values (1, 'автор')");
    run(db, "insert into T_HEADING values (1, 'Физика')");
    run(db, "insert into T_SERIES values (1, 'Библиотека студента')");
    run(db, "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_YEAR, CODE_ISSUE, CODE_AUTOR_SIGN,"
            " INDE_, PADDING_INDEX, NOTE, SUMMARY) values (12, 'Книга', 1, 1, 1, 1, '22.3', '22.3я73', 'ветхая', 'Учебник')");
    addBook(db, 112, "УЧЕБНИК ДЛЯ КНИГОВЕДОВ");
    // Neither title nor links: this book can be found by its code alone, and shows how a null
    // title behaves in a title search.
    run(db, "insert into T_BOOKS (CODE_BOOK) values (1203)");
    addBook(db, 7, "Физика");
    run(db, "insert into T_AUTORS_BOOK values (12, 1, 1)");
    run(db, "insert into T_AUTORS_BOOK values (12, 2, 1)");
    run(db, "insert into T_AUTORS_BOOK values (7, 3, 1)");
    run(db, "insert into T_BETW_INV_NUMBER values (12, 'И-0012')");
    run(db, "insert into T_BETW_INV_NUMBER values (7, 'И-0007')");
    run(db, "insert into T_BETW_HEADING values (7, 1)");
    run(db, "insert into T_BETW_SERIES values (112, 1)");
}
} // namespace

// Patterns are in upper case while much of the stored text is not, so a hit such as НАУК in Наука
// depends on the procedure raising the stored side. Expected codes are in ascending order because
// codes() sorts them.
void SchemaTest::findBooks_data()
{
    QTest::addColumn<int>("crit");
    QTest::addColumn<QString>("fin");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("0 title contains") << 0 << "КНИГ" << QList<int>{12, 112};
    // The underscore stands for one character and the percent sign for any run, so К_ИГ% finds the
    // same two books as КНИГ. The pattern is thus not taken literally.
    QTest::newRow("0 wildcards act") << 0 << "К_ИГ%" << QList<int>{12, 112};
    QTest::newRow("1 publisher") << 1 << "НАУК" << QList<int>{12};
    QTest::newRow("2 edition") << 2 << "2-Е" << QList<int>{12};
    QTest::newRow("3 year as text") << 3 << "99" << QList<int>{12};
    QTest::newRow("4 two authors, listed twice") << 4 << "ИВАНОВ" << QList<int>{12, 12};
    // The code is compared as text, so 12 is found inside 112 and 1203 too. The untitled book 1203
    // appears here, although the empty title pattern further down leaves it out.
    QTest::newRow("5 code as text") << 5 << "12" << QList<int>{12, 112, 1203};
    QTest::newRow("6 inventory number") << 6 << "И-00" << QList<int>{7, 12};
    QTest::newRow("7 heading") << 7 << "ФИЗ" << QList<int>{7};
    QTest::newRow("8 series") << 8 << "СТУДЕНТ" << QList<int>{112};
    QTest::newRow("9 author sign") << 9 << "И2" << QList<int>{12};
    QTest::newRow("10 main index") << 10 << "22.3" << QList<int>{12};
    QTest::newRow("11 additional index") << 11 << "Я73" << QList<int>{12};
    QTest::newRow("12 note") << 12 << "ВЕТХ" << QList<int>{12};
    QTest::newRow("13 annotation") << 13 << "УЧЕБ" << QList<int>{12};
    QTest::newRow("empty pattern finds every titled book") << 0 << "" << QList<int>{7, 12, 112};
    // A criterion outside the known range gives no rows instead of an error. This row has to stay
    // last: findBooks() recognises its tag and releases the shared catalogue there.
    QTest::newRow("unknown criterion") << 14 << "" << QList<int>{};
}

void SchemaTest::findBooks()
{
    QFETCH(int, crit);
    QFETCH(QString, fin);
    QFETCH(QList<int>, expected);
    // The test function runs once per data row, and building and filling a catalogue each time
    // would be wasted work for searches that change nothing. The pointer survives between calls,
    // and the first row to arrive fills it.
    static CatalogueFixture* f = nullptr;
    if (!f) {
        f = new CatalogueFixture;
        loadSearchFixture(f->db());
    }
    QCOMPARE(codes(f->db(), "select * from FIND_BOOKS(?, ?)", {crit, fin}), expected);
    // Setting the pointer back to null matters as much as the delete, since the static would
    // otherwise dangle into the next call.
    if (QTest::currentDataTag() == QLatin1String("unknown criterion")) {
        delete f;
        f = nullptr;
    }
}

void SchemaTest::findBooksKeepsLongTitlesAndLiteralApostrophes()
{
    CatalogueFixture f;
    dbkit::Session& db = f.db();
    loadSearchFixture(db);
    // With 199 characters, the title would come back shortened if a variable or output column of
    // the procedure were narrower than that.
    const QString longTitle = QString(199, QChar(u'Ж'));
    addBook(db, 50, longTitle);
    const Rows found = run(db, "select Q_CODE_BOOK, Q_NAME_BOOK from FIND_BOOKS(?, ?)", {0, QStringLiteral("ЖЖЖ")});
    QVERIFY(!found.isEmpty());
    QCOMPARE(found.first().value(1).toString(), longTitle);
    // The apostrophe travels in a bound value, so it is written once here, unlike in the literal
    // that stored the author. Criterion 4 reaches book 7 through that author.
    QCOMPARE(codes(db, "select * from FIND_BOOKS(?, ?)", {4, QStringLiteral("O'BRIEN")}), QList<int>{7});
    // FIND_AUTOR returns names, which codes() turns into 0; only the number of rows carries
    // meaning in this check.
    QCOMPARE(codes(db, "select * from FIND_AUTOR(?)", {QStringLiteral("O'B")}).size(), 1);
}

void SchemaTest::findBooksArchiveSearchesTheArchiveLists()
{
    CatalogueFixture f;
    dbkit::Session& db = f.db();
    loadSearchFixture(db);
    // "select *" copies by position, so each archive table needs the same columns in the same
    // order as its catalogue table. The copied links are uneven on purpose: authors only for book
    // 12, headings only for book 7, no inventory numbers.
    run(db, "insert into T_BOOKS_ARXIV select * from T_BOOKS where CODE_BOOK in (7, 12)");
    run(db, "insert into T_AUTORS_BOOK_ARXIV select * from T_AUTORS_BOOK where CODE_BOOK = 12");
    run(db, "insert into T_BETW_HEADING_ARXIV select * from T_BETW_HEADING where CODE_BOOK = 7");
    QCOMPARE(codes(db, "select * from FIND_BOOKS_ARXIV(?, ?)", {3, QStringLiteral("1999")}), QList<int>{12});
    QCOMPARE(codes(db, "select * from FIND_BOOKS_ARXIV(?, ?)", {7, QStringLiteral("ФИЗ")}), QList<int>{7});
    QCOMPARE(codes(db, "select * from FIND_BOOKS_ARXIV(?, ?)", {4, QStringLiteral("ИВАН")}), (QList<int>{12, 12}));
    // Criteria past 11 are not searched in the archive.
    QCOMPARE(codes(db, "select * from FIND_BOOKS_ARXIV(?, ?)", {12, QStringLiteral("ВЕТХ")}), QList<int>{});
    // The archive's own lists answer, whatever became of the current copy.
    run(db, "delete from T_BOOKS where CODE_BOOK = 7");
    QCOMPARE(codes(db, "select * from FIND_BOOKS_ARXIV(?, ?)", {7, QStringLiteral("ФИЗ")}), QList<int>{7});
    // Book 12 still has И-0012 in the catalogue, but no number was copied to the archive. A search
    // that looked in the catalogue's list would return 12 here.
    QCOMPARE(codes(db, "select * from FIND_BOOKS_ARXIV(?, ?)", {6, QStringLiteral("И-")}), QList<int>{});
}

void SchemaTest::finders()
{
    CatalogueFixture f;
    dbkit::Session& db = f.db();
    loadSearchFixture(db);
    // One call of a finder: procedure name, upper-case pattern and the names expected in the order
    // the procedure returns them.
    struct Case {
        const char* proc;
        const char* fin;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"FIND_PUBL", "НАУ", {"Наука"}},
        {"FIND_ISSUE", "ИЗД", {"2-е изд."}},
        {"FIND_HEAD", "", {"Физика"}},
        {"FIND_SERIES", "БИБЛ", {"Библиотека студента"}},
        {"FIND_AUTOR", "ИВАНОВ", {"Иванов И. И.", "Иванова А. П."}},
        {"FIND_AUTORS_SIGN", "20", {"И20"}},
        {"FIND_PUBL", "zzzzzzzzzzzz", {}},
        {"FIND_AUTOR", "zzzzzzzzzzzz", {}},
    };
    for (const Case& c : cases) {
        // A dbkit::Query is used instead of run() because the test needs the name of the output
        // column and a named parameter. The name is checked before any row is read, so the cases
        // that find nothing verify it too.
        dbkit::Query q;
        q.setDatabase(&db.database());
        q.setSql(QStringLiteral("select * from %1(:fin)").arg(QLatin1String(c.proc)));
        q.setParam(QStringLiteral("fin"), QString::fromUtf8(c.fin));
        q.open();
        QCOMPARE(q.fields().value(0)->name(), QStringLiteral("NABOR"));
        QStringList found;
        for (q.first(); !q.eof(); q.next())
            found << q.fields().value(0)->value().toString();
        q.close();
        // Nothing is sorted first, so the order of the rows is part of the contract, as in the
        // case with two authors.
        QCOMPARE(found, c.expected);
    }
}

void SchemaTest::maxCodeBookNeverClashes()
{
    CatalogueFixture f;
    dbkit::Session& db = f.db();
    // The highest code is put in the basket, above those of the catalogue and the archive. The
    // next code has to exceed 40, not just the catalogue's 5.
    addBook(db, 5, "А");
    addBook(db, 40, "Б", "_BASK");
    addBook(db, 30, "В", "_ARXIV");
    const int first = scalar(db, "select MAXX from MAX_CODE_BOOK").toInt();
    QVERIFY(first > 40);
    // A book restored from the basket with a code above the sequence.
    run(db, "insert into T_BOOKS_BASK (CODE_BOOK, NAME_BOOK, DATA) values (1000, 'Г', current_timestamp)");
    run(db, "insert into T_BOOKS select * from T_BOOKS_BASK where CODE_BOOK = 1000");
    // With the basket row gone, 1000 exists only in the catalogue, so the following call has to
    // take notice of it there.
    run(db, "delete from T_BOOKS_BASK where CODE_BOOK = 1000");
    const int second = scalar(db, "select MAXX from MAX_CODE_BOOK").toInt();
    QVERIFY(second > 1000);
    // A code just above the sequence that some row took explicitly is skipped.
    addBook(db, second + 1, "Д");
    QVERIFY(scalar(db, "select MAXX from MAX_CODE_BOOK").toInt() > second + 1);

    // Two workstations asking at once, each in its own transaction.
    db.commit();
    {
        // A second connection to the same database, with a transaction of its own. Inside this
        // block the name hides the integer declared above. The commit before it ends the first
        // session's transaction, so that both start from the same visible rows.
        dbkit::Session second(f.name, f.options);
        const QVariant a = second.scalar("execute procedure MAX_CODE_BOOK");
        QVERIFY(a.isValid());
        // Asked while the other transaction is still open and neither session has added a book. A
        // highest code worked out from visible rows alone would be the same for both, so the
        // answers can differ only if each call uses up a number that others no longer get.
        const int b = scalar(db, "select MAXX from MAX_CODE_BOOK").toInt();
        QVERIFY(a.toInt() != b);
        second.rollback();
    }
}

void SchemaTest::getCount()
{
    CatalogueFixture f;
    dbkit::Session& db = f.db();
    addBook(db, 3, "А");
    run(db, "insert into T_BETW_INV_NUMBER values (3, 'И-1')");
    run(db, "insert into T_BETW_INV_NUMBER values (3, 'И-2')");
    run(db, "insert into INVENT_BOOK (CODE_BOOK) values (3)");
    addBook(db, 3, "А", "_ARXIV");
    // The first argument chooses what is counted, the second is the book's code. Kind 1 finds the
    // two inventory numbers; kinds 2 and 3 find one row each. An unused code gives 0, even at the
    // largest 32-bit integer.
    const QString sql = "select   counts  from get_count(?, ?)";
    QCOMPARE(scalar(db, sql, {1, 3}).toInt(), 2);
    QCOMPARE(scalar(db, sql, {2, 3}).toInt(), 1);
    QCOMPARE(scalar(db, sql, {3, 3}).toInt(), 1);
    QCOMPARE(scalar(db, sql, {1, 4}).toInt(), 0);
    QCOMPARE(scalar(db, sql, {3, 2147483647}).toInt(), 0);
}

void SchemaTest::summaCountsTheWholeLastDayOfTheYear()
{
    CatalogueFixture f;
    dbkit::Session& db = f.db();
    // Adds one ledger line. A null pointer for source or act becomes an SQL null, which is how a
    // receipt (source, no act) differs from a withdrawal (act, no source). OTHERS is always 1, so
    // its total tells how many lines were summed.
    auto entry = [&](const char* when, const char* source, const char* act, QVariant copies, int loss) {
        run(db, "insert into T_SUM_BOOK1 (DATA, SOURCE, NUMBER_ACTA_VYB, COPIES, LOSS, OTHERS) values (?, ?, ?, ?, ?, ?)",
            {QDateTime::fromString(QString::fromLatin1(when), "yyyy-MM-dd hh:mm"),
             source ? QVariant(QString::fromUtf8(source)) : QVariant(), act ? QVariant(QString::fromUtf8(act)) : QVariant(),
             copies, loss, 1});
    };
    // For the last quarter the receipts give 10 + 5 + 0 = 15 copies from three lines. The January
    // line, one minute past the year's last, and the September line, one minute before the
    // quarter, lie just outside; their 100 and 1000 would be obvious in the total.
    entry("2025-10-01 00:00", "Коллектор", nullptr, 10, 0);
    entry("2025-12-31 15:30", "Коллектор", nullptr, 5, 0);
    entry("2025-11-02 10:00", "Коллектор", nullptr, QVariant(), 0);
    entry("2026-01-01 00:00", "Коллектор", nullptr, 100, 0);
    entry("2025-12-01 09:00", nullptr, "Акт № 3", 2, 2);
    entry("2025-09-30 23:59", "Коллектор", nullptr, 1000, 0);
    // This line falls inside the quarter but has neither source nor act. Its 7777 copies must show
    // up in neither the receipts nor the withdrawals.
    run(db, "insert into T_SUM_BOOK1 (DATA, STATISTIKA, COPIES) values (?, 'Состоит на 4 кв. 2025', 7777)",
        {QDateTime(QDate(2025, 12, 31), QTime(12, 0))});

    // Returns the single result row as integers, with a null read as 0. Dates are passed as text
    // in day.month.year form. If no row came back the list would be empty, which the comparisons
    // against 34 values would catch.
    auto sums = [&](int crit, const char* from, const char* to) {
        const Rows rows = run(db, "select * from summa(?, ?, ?)", {crit, QString::fromLatin1(from), QString::fromLatin1(to)});
        QList<int> values;
        for (const QVariant& v : rows.value(0))
            values << v.toInt();
        return values;
    };
    // The end is given as midnight at the start of 31 December, yet the line of 15:30 that day has
    // to be included.
    const QList<int> q4 = sums(0, "01.10.25 00:00", "31.12.25 00:00");
    QCOMPARE(q4.size(), 34);
    QCOMPARE(q4[0], 15);      // COPIES: the 31 December entry counts, the null counts 0
    QCOMPARE(q4[33], 3);      // OTHERS: three receipts
    const QList<int> withdrawals = sums(1, "01.10.25 00:00", "31.12.25 00:00");
    QCOMPARE(withdrawals[0], 2);
    QCOMPARE(withdrawals[31], 2); // LOSS
    const QList<int> empty = sums(0, "01.04.25 00:00", "01.07.25 00:00");
    QCOMPARE(empty, QList<int>(34, 0));
    // Quarters that end on the first of the next quarter keep their end out.
    QCOMPARE(sums(0, "01.07.25 00:00", "01.10.25 00:00")[0], 1000);
}

void SchemaTest::copyStatementsRoundTripABook()
{
    CatalogueFixture f;
    dbkit::Session& db = f.db();
    loadSearchFixture(db);
    run(db, "insert into T_PREDMET values (1, 'Общая физика')");
    run(db, "insert into T_BETW_PREDMET values (12, 1)");
    run(db, "insert into T_BETW_HEADING values (12, 1)");
    run(db, "insert into T_BETW_SERIES values (12, 1)");
    run(db, "insert into T_BETW_INV_NUMBER values (12, 'И-0013')");
    // The bytes run through all 256 values, starting with zero, and the length exceeds 65,535. A
    // copy that stopped at a zero byte or at the 64 KB mark would not compare equal.
    QByteArray photo(70000, '\0');
    for (int i = 0; i < photo.size(); ++i)
        photo[i] = char(i * 7);
    // Fills the columns the search fixture leaves empty, so that a column lost or swapped in a
    // copy changes the compared row.
    run(db, "update T_BOOKS set PHOTO = ?, AMOUNT_PAGES = 320, AMOUNT_VOLUMES = 'т. 1', AMOUNT_COPIES = 2,"
            " NAME_DIR = '/srv/Basa/12.pdf' where CODE_BOOK = 12",
        {photo});
    // Gives a book's whole row in table order. Comparing the basket row with the catalogue row
    // therefore also requires both tables to list their columns alike.
    auto row = [&](const QString& table) {
        return run(db, QStringLiteral("select * from %1 where CODE_BOOK = 12").arg(table)).value(0);
    };
    const QVariantList original = row("T_BOOKS");
    QCOMPARE(original.size(), 16);

    const QString c = QString::number(12);
    // There is no target column list, so values land by position and the select list has to follow
    // the target table's order. The book goes first because the link rows refer to it. Each text
    // ends in an open comparison to which the code is appended.
    const QStringList toBasket = {
        "INSERT INTO t_books_bask  select CODE_BOOK,name_book,code_publishing,code_year,amount_pages,code_issue,photo,summary,note,inde_,padding_index,code_autor_sign,amount_volumes,amount_copies,data,name_dir from t_books where code_book = ",
        "INSERT INTO t_autors_book_bask select CODE_BOOK,CODE_AUTOR,CODE_CATEGORY_AUT from t_autors_book where code_book = ",
        "INSERT INTO t_betw_heading_bask select CODE_BOOK,CODE_HEADING from t_betw_heading where code_book = ",
        "INSERT INTO t_betw_inv_number_bask select CODE_BOOK,INV_NUMBER from t_betw_inv_number where code_book = ",
        "INSERT INTO t_betw_predmet_bask select CODE_BOOK,CODE_PREDMET from t_betw_predmet where code_book = ",
        "INSERT INTO t_betw_series_bask select CODE_BOOK,CODE_SERIES from t_betw_series where code_book = ",
    };
    // The basket is emptied last, after all links have been copied back, because deleting the
    // basket's book also deletes its link rows.
    const QStringList restore = {
        "INSERT INTO t_books select CODE_BOOK,name_book,code_publishing,code_year,amount_pages,code_issue,photo,summary,note,inde_,padding_index,code_autor_sign,amount_volumes,amount_copies,data,name_dir from t_books_bask where code_book = ",
        "INSERT INTO t_autors_book select CODE_BOOK,CODE_AUTOR,CODE_CATEGORY_AUT from t_autors_book_bask where code_book = ",
        "INSERT INTO t_betw_heading select CODE_BOOK,CODE_HEADING from t_betw_heading_bask where code_book = ",
        "INSERT INTO t_betw_inv_number select CODE_BOOK,INV_NUMBER from t_betw_inv_number_bask where code_book = ",
        "INSERT INTO t_betw_predmet select CODE_BOOK,CODE_PREDMET from t_betw_predmet_bask where code_book = ",
        "INSERT INTO t_betw_series select CODE_BOOK,CODE_SERIES from t_betw_series_bask where code_book = ",
        "DELETE from t_books_bask where code_book = ",
    };
    for (const QString& s : toBasket)
        run(db, s + c);
    // Comes only after the copies, since it removes the catalogue's link rows together with the
    // book.
    run(db, "delete from T_BOOKS where CODE_BOOK = 12");
    QCOMPARE(row("T_BOOKS_BASK"), original);
    QCOMPARE(scalar(db, "select count(*) from T_AUTORS_BOOK_BASK where CODE_BOOK = 12").toInt(), 2);
    QCOMPARE(scalar(db, "select count(*) from T_BETW_INV_NUMBER_BASK where CODE_BOOK = 12").toInt(), 2);
    // The numbers are free again at once.
    addBook(db, 99, "Другая");
    run(db, "insert into T_BETW_INV_NUMBER values (99, 'И-0013')");
    // Book 99 has to give И-0013 back before the restore, which inserts the same number for book
    // 12 and would otherwise be refused as a duplicate.
    run(db, "delete from T_BOOKS where CODE_BOOK = 99");

    for (const QString& s : restore)
        run(db, s + c);
    QCOMPARE(row("T_BOOKS"), original);
    // Index 6 is PHOTO, the seventh column in the list used by the copy statements.
    QCOMPARE(row("T_BOOKS")[6].toByteArray(), photo);
    for (const char* link : {"T_AUTORS_BOOK", "T_BETW_HEADING", "T_BETW_INV_NUMBER", "T_BETW_PREDMET", "T_BETW_SERIES"}) {
        QVERIFY(scalar(db, QStringLiteral("select count(*) from %1 where CODE_BOOK = 12").arg(QLatin1String(link))).toInt() > 0);
        // The restore names only the basket's book in its DELETE, so empty basket link tables show
        // that the links went with it.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from %1_BASK").arg(QLatin1String(link))).toInt(), 0);
    }
}

QTEST_GUILESS_MAIN(SchemaTest)
#include "tst_schema.moc"
