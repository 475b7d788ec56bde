#include "TestDatabase.h"

#include "reportkit/CsvExporter.h"
#include "reports/TfQvickRep.h"

#include "dbkit/Database.h"
#include "dbkit/Query.h"
#include "dbkit/Transaction.h"

#include <QTest>

// The book list over a real dataset: its order, its record filter, a
// look-up field and a field it lacks.
class TstBookListDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void printsTheDatasetAsItStands();
    void closedDatasetPrintsAnEmptyList();

private:
    QString m_name;
    dbkit::Database m_db;
    dbkit::Transaction m_transaction{&m_db};
};

void TstBookListDatabase::initTestCase()
{
    m_name = TestDatabase::create("reports", {QStringLiteral(R"(
CREATE TABLE T_PUBLISHING (CODE_PUBLISHING INTEGER NOT NULL PRIMARY KEY, PUBLISHING VARCHAR(60));
CREATE TABLE T_BOOKS (CODE_BOOK INTEGER NOT NULL PRIMARY KEY, NAME_BOOK VARCHAR(199),
  CODE_PUBLISHING INTEGER, INDE_ VARCHAR(30), PADDING_INDEX VARCHAR(30));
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
    books.addLookupField("Publishing", &publishing, "CODE_PUBLISHING", "CODE_PUBLISHING",
                         "PUBLISHING");
    books.setFilter("CODE_BOOK <> 4");
    books.setFiltered(true);
    books.open();
    books.next();  // the report starts from the first record all the same

    reports::TfQvickRep form;
    form.setTitle("Найденные книги");
    form.setDataset(&books);
    const QString csv = reportkit::CsvExporter::toCsv(form.QuickRep->prepare());
    QCOMPARE(csv, QStringLiteral(
        "Название,Издательство,Издание,Год,Автор. знак,Класс. индекс осн.,Класс. индекс доп.\n"
        "Алгебра,\"Мир, и К\",,,,22.14,Я73\n"
        "Физика твердого тела,Наука,,,,22.37,\n"
        "Химия,,,,,,\n"));
    QVERIFY(books.eof());
}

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

QTEST_MAIN(TstBookListDatabase)
#include "tst_BookListDatabase.moc"
