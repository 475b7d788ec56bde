// What the data module serves the registers and the summary book: the
// register statements, the period sums, the state a count builds on, and the
// unit a count writes its rows in.

#include "DataModuleFixture.h"
#include "data/RegisterFilter.h"
#include "dbkit/Error.h"

#include <QtTest>

namespace {

// Rows with an INV_NUMBER are expected in the inventory and rows without one in the registration:
// book 12 has two of the first kind, book 112 one of the second, book 300 one of each. Code 999
// has no row in T_BOOKS, so a search should never reach its entry. The expected counts in the
// tests below are taken from these rows, so a new row can shift them.
const QStringList kSeed = {
    "insert into T_AUTORS values (1, 'Иванов И. И.')",
    "insert into T_AUTORS values (2, 'Иванова А. П.')",
    "insert into T_CATEGORY_AUT values (1, 'автор')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, NOTE) values (12, 'Книга', '100% хлопок')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (112, 'УЧЕБНИК ДЛЯ КНИГОВЕДОВ')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (300, 'Записки д''Артаньяна')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (400, 'Химия')",
    "insert into T_AUTORS_BOOK values (12, 1, 1)",
    "insert into T_AUTORS_BOOK values (12, 2, 1)",
    "insert into INVENT_BOOK (CODE_BOOK, INV_NUMBER) values (12, 'И-1')",
    "insert into INVENT_BOOK (CODE_BOOK, INV_NUMBER) values (12, 'И-2')",
    "insert into INVENT_BOOK (CODE_BOOK, INV_NUMBER) values (300, 'И-3')",
    "insert into INVENT_BOOK (CODE_BOOK) values (112)",
    "insert into INVENT_BOOK (CODE_BOOK) values (300)",
    "insert into INVENT_BOOK (CODE_BOOK) values (999)",
    // Entries in years a two-digit year puts in the wrong century.
    "insert into T_SUM_BOOK1 (DATA, SOURCE, COPIES, PRISE_KOP) values ('15.02.1940', 'дар', 3, 50)",
    "insert into T_SUM_BOOK1 (DATA, SOURCE, COPIES, PRISE_KOP) values ('15.08.1970', 'дар', 5, 70)",
    "insert into T_SUM_BOOK1 (DATA, NUMBER_DOKUMENT, COPIES) values ('31.12.2061 15:00', 'накл. 1', 7)",
    "insert into T_SUM_BOOK1 (DATA, NUMBER_ACTA_VYB, COPIES, LOSS) values ('20.08.1970', 'акт 1', 2, 2)",
    "insert into T_SUM_BOOK1 (STATISTIKA, COPIES) values ('Состоит на 4 кв. 2002', 10)",
    "insert into T_SUM_BOOK1 (STATISTIKA, COPIES) values ('Состоит на 1 кв. 2003 ', 20)",
    "insert into T_SUM_BOOK1 (STATISTIKA, COPIES) values ('Состоит на 4 кв. 2002', 11)",
    "insert into T_SUM_BOOK1 (STATISTIKA, COPIES) values ('Поступило за 4 кв. 2002', 1)",
};

// Gathers the CODE_INV keys in sorted order, so two statements can be compared whatever order they
// return rows in. Repeats are kept, so a row doubled by a join still shows. The dataset's cursor
// is left at the end.
QStringList rows(dbkit::Dataset* d)
{
    QStringList result;
    for (d->first(); !d->eof(); d->next())
        result << d->field("CODE_INV")->asString();
    result.sort();
    return result;
}

struct Sums : TSumSource {
    QString label;
    std::array<int, 34> values{};
    QString SumLabel() const override { return label; }
    std::array<int, 34> SumValues() const override { return values; }
};

} // namespace

// All tests here share one database and one module, and Qt Test runs the slots in declaration
// order. State therefore carries over: the filter put on tSumBook by one test is still set when
// the next begins, and rows added to T_SUM_BOOK1 stay for those after it.
class TstRegistersData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void registerFilterMatchesTheInForm_data();
    void registerFilterMatchesTheInForm();
    void summaCountsTheYearChosen_data();
    void summaCountsTheYearChosen();
    void sumStateIsTheLatestExactLabel_data();
    void sumStateIsTheLatestExactLabel();
    void aUnitThatFailsLeavesNothing();
    void sumSourceIsReleasedOnlyByItsOwner();

private:
    // The fixture is owned here, while dm only points at the module that start() returns by
    // reference, so it is never deleted through dm.
    std::unique_ptr<DataModuleFixture> f;
    TDM_frm* dm = nullptr;
};

void TstRegistersData::initTestCase()
{
    f = std::make_unique<DataModuleFixture>(kSeed);
    dm = &f->start();
}

void TstRegistersData::cleanupTestCase()
{
    f.reset();
}

void TstRegistersData::registerFilterMatchesTheInForm_data()
{
    QTest::addColumn<bool>("inventory");
    QTest::addColumn<int>("crit");
    QTest::addColumn<QString>("fin");
    QTest::addColumn<int>("count");
    QTest::newRow("inventory by title") << true << 0 << "КНИГ" << 2;
    QTest::newRow("two authors, each row once") << true << 4 << "ИВАНОВ" << 2;
    QTest::newRow("apostrophe") << true << 0 << "Д'АРТ" << 1;
    QTest::newRow("per cent") << true << 12 << "100%" << 2;
    QTest::newRow("no match") << true << 0 << "ЯЯЯ" << 0;
    // The same pattern finds 2 rows in the inventory, both of book 12, and 1 here, the unnumbered
    // row of book 112. A statement that mixed up the registers would fail one of the two.
    QTest::newRow("registration by title") << false << 0 << "КНИГ" << 1;
    QTest::newRow("registration, apostrophe") << false << 0 << "Д'АРТ" << 1;
    QTest::newRow("book in no table") << false << 5 << "999" << 0;
}

// Runs the same search twice, once with the statement from registerStatement and once with an IN
// condition, and wants the same rows from both. IN cannot multiply rows, so it shows up a join
// that does: book 12 has two matching authors, yet each of its two inventory rows may appear only
// once.
void TstRegistersData::registerFilterMatchesTheInForm()
{
    QFETCH(bool, inventory);
    QFETCH(int, crit);
    QFETCH(QString, fin);
    QFETCH(int, count);
    const data::Register which = inventory ? data::Register::Inventory : data::Register::Registration;
    dbkit::Query* q = dm->tInventBook;
    q->close();
    q->setSql(data::registerStatement(which, true));
    q->setParam("crit", crit);
    q->setParam("fin", fin);
    q->open();
    const QStringList joined = rows(q);
    q->close();
    // The condition the register was designed with.
    q->setSql(data::registerBase(which) + " and CODE_BOOK IN (SELECT Q_CODE_BOOK FROM FIND_BOOKS(:crit, :fin))");
    q->setParam("crit", crit);
    q->setParam("fin", fin);
    q->open();
    QCOMPARE(joined, rows(q));
    QCOMPARE(joined.size(), count);
    q->close();
    // The query belongs to the shared module, so it is put back to its plain statement and left
    // open for whatever runs next.
    q->setSql(data::registerBase(which));
    q->open();
}

void TstRegistersData::summaCountsTheYearChosen_data()
{
    QTest::addColumn<int>("crit");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("kopecks");
    QTest::addColumn<int>("loss");
    QTest::newRow("1940 receipts") << 0 << "01.01.1940 00:00" << "01.04.1940 00:00" << 3 << 50 << 0;
    QTest::newRow("1970 receipts") << 0 << "01.07.1970 00:00" << "01.10.1970 00:00" << 5 << 70 << 0;
    QTest::newRow("1970 withdrawals") << 1 << "01.07.1970 00:00" << "01.10.1970 00:00" << 2 << 0 << 2;
    // The seeded entry is from 15:00 on 31 December while the period ends at 00:00 that day, so
    // the 7 copies count only if the whole last day is taken in.
    QTest::newRow("2061, last day") << 0 << "01.10.2061 00:00" << "31.12.2061 00:00" << 7 << 0 << 0;
    // Guards the century: 1970 and 2070 share the two digits 70, so a period cut to a two-digit
    // year could pick up the 1970 entries here.
    QTest::newRow("nothing in 2070") << 0 << "01.07.2070 00:00" << "01.10.2070 00:00" << 0 << 0 << 0;
}

void TstRegistersData::summaCountsTheYearChosen()
{
    QFETCH(int, crit);
    QFETCH(QString, start);
    QFETCH(QString, end);
    const std::array<int, 34> sums = dm->Summa(crit, start, end);
    // QTEST compares with the named column of the current data row, which is why these three
    // columns are not fetched above. Position 0 holds the copies, 2 the kopecks and 31 the loss.
    QTEST(sums[0], "copies");
    QTEST(sums[2], "kopecks");
    QTEST(sums[31], "loss");
}

void TstRegistersData::sumStateIsTheLatestExactLabel_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("copies");  // -1: none
    QTest::newRow("latest of two") << "Состоит на 4 кв. 2002" << 11;
    // The seeded label ends in a blank. Firebird's = ignores trailing blanks, so a plain
    // comparison would find the 20 copies; the lookup has to be stricter than that.
    QTest::newRow("trailing blank typed by hand") << "Состоит на 1 кв. 2003" << -1;
    QTest::newRow("absent") << "Состоит на 2 кв. 2003" << -1;
    QTest::newRow("a prefix is not a label") << "Состоит на" << -1;
}

void TstRegistersData::sumStateIsTheLatestExactLabel()
{
    QFETCH(QString, label);
    QFETCH(int, copies);
    // Narrows the dataset to the totals records, leaving out the dated entries, whose STATISTIKA
    // is null. Nothing here takes the filter off again.
    dm->tSumBook->setFilter("STATISTIKA is not NULL");
    dm->tSumBook->setFiltered(true);
    const auto state = dm->SumState(label);
    QCOMPARE(state.has_value(), copies >= 0);
    if (state)
        QCOMPARE((*state)[0], copies);
}

// Checks that runAsOne writes all its rows or none. Two good rows go in before the third is
// refused, so both the table and the dataset's own rows must lose them again.
void TstRegistersData::aUnitThatFailsLeavesNothing()
{
    const int before = f->count("select count(*) from T_SUM_BOOK1");
    Sums sums;
    sums.label = "Поступило за 3 кв. 1970";
    sums.values[0] = 5;
    bool thrown = false;
    try {
        dm->runAsOne([&] {
            dm->SumAppend(&sums);
            sums.label = "Выбыло за 3 кв. 1970";
            dm->SumAppend(&sums);
            // A label longer than its 50 characters: the server refuses the third row.
            sums.label = QString(60, QLatin1Char('x'));
            dm->SumAppend(&sums);
        }, dm->tSumBook);
    } catch (const dbkit::Error&) {
        thrown = true;
    }
    QVERIFY(thrown);
    QCOMPARE(f->count("select count(*) from T_SUM_BOOK1"), before);
    QCOMPARE(dm->tSumBook->state(), dbkit::DatasetState::Browse);
    // The dataset is checked apart from the table, since it could still hold the two accepted
    // rows. Everything is fetched first, as fetchedRowCount would otherwise cover only part.
    dm->tSumBook->fetchAll();
    QCOMPARE(dm->tSumBook->fetchedRowCount(), 4);  // the four seeded totals records
    QVERIFY(!dm->SumState("Поступило за 3 кв. 1970"));

    // The same unit without the fault writes all three.
    dm->runAsOne([&] {
        for (const char* l : {"Поступило за 3 кв. 1970", "Выбыло за 3 кв. 1970", "Состоит на 3 кв. 1970"}) {
            sums.label = QString::fromUtf8(l);
            dm->SumAppend(&sums);
        }
    }, dm->tSumBook);
    QCOMPARE(f->count("select count(*) from T_SUM_BOOK1"), before + 3);
    QCOMPARE((*dm->SumState("Состоит на 3 кв. 1970"))[0], 5);
    // sums is a local object, so the module must let go of its address before the function
    // returns.
    dm->releaseSumSource(&sums);
}

void TstRegistersData::sumSourceIsReleasedOnlyByItsOwner()
{
    Sums first;
    Sums second;
    dm->setSumSource(&first);
    // Releasing a source that is not the current one must change nothing, so first is still
    // registered afterwards.
    dm->releaseSumSource(&second);
    QCOMPARE(dm->sumSource(), &first);
    dm->releaseSumSource(&first);
    QCOMPARE(dm->sumSource(), nullptr);
    // A computed row with no window behind it stays open for typing.
    dm->SumInsert = true;
    dm->tSumBook->append();
    // append() is expected to use up the SumInsert flag, so that the next row added is an ordinary
    // one.
    QVERIFY(!dm->SumInsert);
    QCOMPARE(dm->tSumBook->state(), dbkit::DatasetState::Insert);
    // The row was never posted, and cancelling drops it, so the table is left as it was.
    dm->tSumBook->cancel();
}

QTEST_MAIN(TstRegistersData)
#include "tst_registers_data.moc"
