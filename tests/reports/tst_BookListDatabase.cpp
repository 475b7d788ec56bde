/*
 * Runs the book list form over datasets of a database created for this test case and dropped after
 * it. initTestCase() fills the tables, connects m_db and starts the transaction; each test then
 * opens its own queries on m_db and hands one to the form with setDataset(). Besides the printed
 * rows, the tests check where the walk leaves the dataset and when a detail table linked to it is
 * read again. The preview test works through a modal window, so its checks inside the window run
 * from a timer.
 */
#include "TestDatabase.h"

#include "reportkit/CsvExporter.h"
#include "reportkit/PreviewWindow.h"
#include "reports/TfQvickRep.h"

#include "dbkit/DataSource.h"
#include "dbkit/Database.h"
#include "dbkit/Query.h"
#include "dbkit/Table.h"
#include "dbkit/Transaction.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// The book list over a real dataset: its order, its record filter, a
// look-up field and a field it lacks; the dataset's detail tables during
// the walk.
class TstBookListDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void printsTheDatasetAsItStands();
    void closedDatasetPrintsAnEmptyList();
    void detailsStandStillWhileTheReportWalks_data();
    void detailsStandStillWhileTheReportWalks();
    void previewClosedEarlyLeavesTheDatasetAtItsEnd();

private:
    QString m_name;
    dbkit::Database m_db;
    // Takes the address of m_db, so it has to be declared after it; it is also destroyed before
    // it.
    dbkit::Transaction m_transaction{&m_db};
};

void TstBookListDatabase::initTestCase()
{
    // The rows are chosen for their gaps. Books 1 and 3 have one copy each, books 2 and 4 none;
    // book 3 has no publisher; the second publisher's name holds a comma, which CSV must quote.
    m_name = TestDatabase::create("reports", {QStringLiteral(R"(
CREATE TABLE T_PUBLISHING (CODE_PUBLISHING INTEGER NOT NULL PRIMARY KEY, PUBLISHING VARCHAR(60));
CREATE TABLE T_BOOKS (CODE_BOOK INTEGER NOT NULL PRIMARY KEY, NAME_BOOK VARCHAR(199),
  CODE_PUBLISHING INTEGER, INDE_ VARCHAR(30), PADDING_INDEX VARCHAR(30));
CREATE TABLE T_COPIES (CODE_BOOK INTEGER, INV VARCHAR(10));
INSERT INTO T_COPIES VALUES (1, 'А-1');
INSERT INTO T_COPIES VALUES (3, 'В-1');
INSERT INTO T_PUBLISHING VALUES (1, 'Наука');
INSERT INTO T_PUBLISHING VALUES (2, 'Мир, и К');
INSERT INTO T_BOOKS VALUES (1, 'Физика твердого тела', 1, '22.37', NULL);
INSERT INTO T_BOOKS VALUES (2, 'Алгебра', 2, '22.14', 'Я73');
INSERT INTO T_BOOKS VALUES (3, 'Химия', NULL, NULL, NULL);
INSERT INTO T_BOOKS VALUES (4, 'Черновик', 1, NULL, NULL);
)")});
    TestDatabase::connect(m_db, m_name);
    m_transaction.start();
}

void TstBookListDatabase::cleanupTestCase()
{
    // Closed first, so the database is not dropped while this test is still connected to it.
    m_db.close();
    TestDatabase::drop(m_name);
}

void TstBookListDatabase::printsTheDatasetAsItStands()
{
    dbkit::Query publishing;
    publishing.setDatabase(&m_db);
    publishing.setSql("SELECT CODE_PUBLISHING, PUBLISHING FROM T_PUBLISHING");
    dbkit::Query books;
    books.setDatabase(&m_db);
    books.setSql("SELECT * FROM T_BOOKS ORDER BY NAME_BOOK");
    // T_BOOKS holds just the publisher's code; the name the report prints under "Publishing" is
    // looked up by that code. Book 3 has no code and prints an empty cell.
    books.addLookupField("Publishing", &publishing, "CODE_PUBLISHING", "CODE_PUBLISHING",
                         "PUBLISHING");
    // Leaves out book 4, so three of the four rows reach the report.
    books.setFilter("CODE_BOOK <> 4");
    books.setFiltered(true);
    books.open();
    books.next();  // the report starts from the first record all the same

    reports::TfQvickRep form;
    form.setTitle("Найденные книги");
    form.setDataset(&books);
    const QString csv = reportkit::CsvExporter::toCsv(form.QuickRep->prepare());
    // Issue, Year and Autor_sign do not exist in T_BOOKS; their columns stay in the output as
    // three empty cells between publisher and main index.
    QCOMPARE(csv, QStringLiteral(
        "Название,Издательство,Издание,Год,Автор. знак,Класс. индекс осн.,Класс. индекс доп.\n"
        "Алгебра,\"Мир, и К\",,,,22.14,Я73\n"
        "Физика твердого тела,Наука,,,,22.37,\n"
        "Химия,,,,,,\n"));
    QVERIFY(books.eof());
}

// The query is given its SQL but never opened: the report must neither fail nor open a page per
// record, but print one page without details.
void TstBookListDatabase::closedDatasetPrintsAnEmptyList()
{
    dbkit::Query books;
    books.setDatabase(&m_db);
    books.setSql("SELECT * FROM T_BOOKS");
    reports::TfQvickRep form;
    form.setDataset(&books);
    const reportkit::PreparedReport r = form.QuickRep->prepare();
    QCOMPARE(r.details.size(), 0);
    QCOMPARE(r.pageCount(), 1);
}

void TstBookListDatabase::detailsStandStillWhileTheReportWalks_data()
{
    QTest::addColumn<QStringList>("live");
    QTest::addColumn<int>("reads");
    // Standing still: one read when the walk ends, for the last book. Live:
    // one per book after the first (the walk starts where the list stands).
    QTest::newRow("by default") << QStringList{} << 1;
    QTest::newRow("named live") << QStringList{QStringLiteral("tCopies")} << 3;
}

// Counts how often the copies are read during a walk over four books. The copies follow the list
// through booksSource, so left live they are read at each step.
void TstBookListDatabase::detailsStandStillWhileTheReportWalks()
{
    QFETCH(QStringList, live);
    QFETCH(int, reads);
    dbkit::Query books;
    books.setDatabase(&m_db);
    books.setSql("SELECT * FROM T_BOOKS ORDER BY CODE_BOOK");
    dbkit::DataSource booksSource(&books);
    dbkit::Table copies;
    // The name by which setLiveDetails() picks the table out; it must equal the one in the data
    // row.
    copies.setObjectName(QStringLiteral("tCopies"));
    copies.setDatabase(&m_db);
    copies.setTableName(QStringLiteral("T_COPIES"));
    copies.setMasterSource(&booksSource);
    copies.setMasterFields({QStringLiteral("CODE_BOOK")});
    copies.setDetailFields({QStringLiteral("CODE_BOOK")});
    books.open();
    copies.open();
    int read = 0;
    QStringList seen;
    // Connected after both datasets are open, so the first reading of the copies is not counted.
    connect(&copies, &dbkit::Dataset::rowsReset, this, [&] { ++read; });
    // Notes the copies as they stand when the list has moved. Books 2, 3 and 4 give an empty
    // string, "В-1" and an empty string; copies lagging one book behind would give "А-1" first.
    connect(&books, &dbkit::Dataset::currentRowChanged, this, [&] {
        seen << (copies.isEmpty() ? QString() : copies.fieldValue("INV").toString());
    });

    reports::TfQvickRep form;
    form.setDataset(&books);
    form.setLiveDetails(live);
    QCOMPARE(form.QuickRep->prepare().details.size(), 4);
    QCOMPARE(read, reads);
    // What a live detail showed at each step of the walk.
    if (!live.isEmpty())
        QCOMPARE(seen, (QStringList{QString(), QStringLiteral("В-1"), QString()}));
    QVERIFY(books.eof());
    QCOMPARE(books.fieldValue("CODE_BOOK").toInt(), 4);
    // Book 4 has no copies. Had the table stayed on book 1 it would still hold "А-1", so emptiness
    // shows it was read again at the end.
    QVERIFY(copies.isEmpty());
}

// The preview lays out only its first page; closed there, the walk still
// ends as a full one does: the list on its last book, the details with it.
void TstBookListDatabase::previewClosedEarlyLeavesTheDatasetAtItsEnd()
{
    dbkit::Query books;
    books.setDatabase(&m_db);
    books.setSql("SELECT * FROM T_BOOKS ORDER BY CODE_BOOK");
    dbkit::DataSource booksSource(&books);
    dbkit::Table copies;
    copies.setDatabase(&m_db);
    copies.setTableName(QStringLiteral("T_COPIES"));
    copies.setMasterSource(&booksSource);
    copies.setMasterFields({QStringLiteral("CODE_BOOK")});
    copies.setDetailFields({QStringLiteral("CODE_BOOK")});
    books.open();
    copies.open();

    reports::TfQvickRep form;
    form.setDataset(&books);
    // Paper that holds one book a page after the first, so four books
    // make several pages.
    const reportkit::PreparedReport full = form.QuickRep->prepare();
    const QMarginsF margins(3, 3, 3, 3);
    // The height is the margins, header and footer plus one and a half records: room for one, not
    // for two. The record height comes from the report prepared on the default paper.
    form.QuickRep->setPageSetup(reportkit::PageSetup::custom(
        210, margins.top() + margins.bottom() + full.header.heightMm + full.footerHeightMm
                 + 1.5 * full.details[0].heightMm, margins));
    const int pages = form.QuickRep->prepare().pageCount();
    QVERIFY(pages >= 4);
    // Both prepare() calls left the list at its end; it goes back to the start before the preview.
    books.first();

    // walking and atEnd start with the values that fail the checks below, so a timer that finds no
    // preview window cannot pass unnoticed.
    int known = -1;
    bool walking = false;
    bool atEnd = true;
    // preview() blocks in the window's own event loop, and the timer fires inside it. The locals
    // captured by reference are still alive then, as preview() returns only after the window
    // closes.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<reportkit::PreviewWindow*>(QApplication::activeModalWidget());
        if (!w)
            return;
        walking = w->run().isWalking();
        known = w->run().pagesKnown();
        atEnd = books.eof();
        QTest::mouseClick(w->findChild<QToolButton*>("bClose"), Qt::LeftButton);
    });
    form.preview();
    QVERIFY(walking);
    QVERIFY(known < pages);
    QVERIFY(!atEnd);
    QVERIFY(books.eof());
    QCOMPARE(books.fieldValue("CODE_BOOK").toInt(), 4);
    QVERIFY(copies.isEmpty());
    // The details follow the list again.
    books.first();
    QCOMPARE(copies.fieldValue("INV").toString(), QStringLiteral("А-1"));
}

QTEST_MAIN(TstBookListDatabase)
#include "tst_BookListDatabase.moc"
