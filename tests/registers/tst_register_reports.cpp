// The register and summary book report forms over the data module's own
// datasets: what the walk prints, the author that follows each row, the
// register as filtered, the summary book as its page filters it.

#include "DataModuleFixture.h"
#include "SampleReport.h"
#include "data/RegisterFilter.h"
#include "reportkit/CsvExporter.h"
#include "reportkit/PdfExporter.h"
#include "reports/TfQuickRepRegister.h"
#include "reports/TfQuickRepSumBook.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Prepares the report forms over live datasets and reads the result back as CSV lines or as the
// text of a PDF. One data module, filled with these rows, is started before the first test and
// serves them all. The datasets therefore stay as the last test left them, and each test first
// opens the register or sets the summary book filter it needs. The CSV shows which values land in
// which column, while the PDF shows what really fits on the page.
const QStringList kSeed = {
    "insert into T_YEAR values (1, 1999)",
    "insert into T_YEAR values (2, 2005)",
    "insert into T_AUTORS values (1, 'Иванов И. И.')",
    "insert into T_AUTORS values (2, 'Петров П. П.')",
    "insert into T_CATEGORY_AUT values (1, 'автор')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_YEAR, AMOUNT_COPIES) values (10, 'Физика', 1, 2)",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_YEAR, AMOUNT_COPIES) values (20, 'Алгебра', 2, 6)",
    "insert into T_BOOKS_ARXIV (CODE_BOOK, NAME_BOOK, CODE_YEAR, AMOUNT_COPIES, DATA) "
    "values (30, 'Механика', 2, 7, current_timestamp)",
    "insert into T_AUTORS_BOOK values (10, 1, 1)",
    "insert into T_AUTORS_BOOK values (10, 2, 1)",
    "insert into INVENT_BOOK (CODE_BOOK, INV_NUMBER, PRISE, NOMER_RECORD) values (10, 'И-1', '12 р.', 4)",
    "insert into INVENT_BOOK (CODE_BOOK, INV_NUMBER, NOMER_ACTA_VYB) values (10, 'И-2', 'акт 7')",
    "update INVENT_BOOK set PRISE = '11620.00' where INV_NUMBER = 'И-2'",
    "insert into INVENT_BOOK (CODE_BOOK, SERIAL_NUMBER, PRISE) values (20, '15', '1620.00')",
    "insert into INVENT_BOOK (CODE_BOOK, SERIAL_NUMBER) values (30, '16')",
    "insert into INVENT_BOOK (CODE_BOOK, SERIAL_NUMBER) values (40, '17')",
    "insert into T_SUM_BOOK1 (DATA, SOURCE, COPIES) values ('05.02.2003', 'дар', 3)",
    "insert into T_SUM_BOOK1 (STATISTIKA, COPIES, PRISE_KOP) values ('Состоит на 4 кв. 2002', 10, 150)",
    "insert into T_SUM_BOOK1 (STATISTIKA, COPIES, LOSS) values ('Выбыло за 1 кв. 2003', -2, 1)",
};

// The first line holds the captions, so a report of n rows gives n + 1 lines and the data starts
// at index 1. Empty parts are skipped because the final line end would otherwise add one.
QStringList csvLines(const reportkit::PreparedReport& r)
{
    return reportkit::CsvExporter::toCsv(r).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TstRegisterReports : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void inventoryBookPrintsOneAuthorPerRow();
    void registrationBookShowsArchivedAndMissingBooks();
    void filteredRegisterPrintsItsRows();
    void sumBookPartsFollowThePageFilter();
    void sumBookPrintsLongTextsWhole();
    void aPriceIsPrintedWhole_data();
    void aPriceIsPrintedWhole();

private:
    // A crit below zero means the whole register, and fin is then ignored.
    void showRegister(data::Register which, int crit = -1, const QString& fin = QString());
    // Owns the data module that dm points to, so dm must not be used once this is reset.
    std::unique_ptr<DataModuleFixture> f;
    TDM_frm* dm = nullptr;
};

// Runs once before the tests. The global DM_frm is pointed at the same module, so code that
// reaches the datasets through it sees the seeded catalogue.
void TstRegisterReports::initTestCase()
{
    f = std::make_unique<DataModuleFixture>(kSeed);
    dm = &f->start();
    DM_frm = dm;
    dm->openList(dm->tSumBook);  // as the summary book window does
}

void TstRegisterReports::cleanupTestCase()
{
    // Cleared before the fixture goes, so the global does not point at a destroyed module.
    DM_frm = nullptr;
    f.reset();
}

// Brings the shared register into a known state whatever the test before did with it. The order
// counts: close, new statement, parameters, open, and then the authors that follow the register's
// row.
void TstRegisterReports::showRegister(data::Register which, int crit, const QString& fin)
{
    dm->tInventBook->close();
    dm->tInventBook->setSql(data::registerStatement(which, crit >= 0));
    // The statement was built with the same condition, so the parameters are set just when it has
    // a place for them.
    if (crit >= 0) {
        dm->tInventBook->setParam("crit", crit);
        dm->tInventBook->setParam("fin", fin);
    }
    dm->tInventBook->open();
    // As the registers window opens them.
    dm->t_autors_book_inv->close();
    dm->t_autors_book_inv->open();
}

void TstRegisterReports::inventoryBookPrintsOneAuthorPerRow()
{
    showRegister(data::Register::Inventory);
    reports::TfQuickRepInventBook form;
    form.setDatasets(dm->tInventBook, dm->t_autors_book_inv);
    const QStringList lines = csvLines(form.prepare());
    // Captions and the two inventory numbers of book 10; the rows with serial numbers belong to
    // the other register.
    QCOMPARE(lines.size(), 3);
    // The price is free text and is printed as entered, "12 р." here and "11620.00" in the next
    // row.
    QVERIFY2(lines[1].contains(",4,И-1,Физика,Иванов И. И.,1999,12 р.,"), qPrintable(lines[1]));
    QVERIFY2(lines[2].contains(",И-2,Физика,Иванов И. И.,1999,11620.00,акт 7"), qPrintable(lines[2]));
    // Book 10 has two authors, and a second one must neither appear nor add a line.
    QVERIFY(!lines.join('\n').contains("Петров"));
    // The authors still show the book of the row the walk ended on.
    QCOMPARE(dm->t_autors_book_inv->field("CODE_BOOK")->asInt(), 10);
}

void TstRegisterReports::registrationBookShowsArchivedAndMissingBooks()
{
    showRegister(data::Register::Registration);
    reports::TfQuickRepIRegBook form;
    form.setDatasets(dm->tInventBook, dm->t_autors_book_inv);
    QTemporaryDir dir;
    // With REPORTKIT_SHOTS set, the PDF is kept in that folder to be looked at; otherwise it goes
    // away with the temporary folder.
    const QString path = qEnvironmentVariableIsSet("REPORTKIT_SHOTS")
                             ? qEnvironmentVariable("REPORTKIT_SHOTS") + "/regbook.pdf"
                             : dir.filePath("regbook.pdf");
    QVERIFY(reportkit::PdfExporter::write(form.prepare(), path));
    const QString text = sample::pdfText(path);
    for (const char* s : {"Регистрационая книга", "Порядковый", "Количество", "в книги сум. учета", "Алгебра",
                          "Механика", "2005", "17"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    const QStringList lines = csvLines(form.prepare());
    // Captions and the serial numbers 15, 16 and 17. A register row is printed even if its book is
    // in the archive or in no table at all.
    QCOMPARE(lines.size(), 4);
    // Columns: date, serial, title, author, year, copies, entry, price, act.
    QVERIFY2(lines[2].contains(",16,Механика,,2005,7,"), qPrintable(lines[2]));
    // Book 40 exists nowhere, so just the serial number is filled in and the book's columns stay
    // empty.
    QVERIFY2(lines[3].contains(",17,,,,,"), qPrintable(lines[3]));
}

void TstRegisterReports::filteredRegisterPrintsItsRows()
{
    // A search that matches nothing gives an open but empty dataset, which the form must be able
    // to walk.
    showRegister(data::Register::Inventory, 0, "НИЧЕГО");
    reports::TfQuickRepInventBook empty;
    empty.setDatasets(dm->tInventBook, dm->t_autors_book_inv);
    const reportkit::PreparedReport none = empty.prepare();
    QCOMPARE(none.details.size(), 0);
    QCOMPARE(none.pageCount(), 1);  // the header prints all the same

    showRegister(data::Register::Registration, 0, "АЛГЕБ");
    reports::TfQuickRepIRegBook form;
    form.setDatasets(dm->tInventBook, dm->t_autors_book_inv);
    const QStringList lines = csvLines(form.prepare());
    // Captions and one row: part of the title, typed in capitals, is enough to find Алгебра.
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[1].contains("Алгебра"));
    // Leaves the shared register unfiltered again.
    showRegister(data::Register::Inventory);
}

void TstRegisterReports::sumBookPartsFollowThePageFilter()
{
    dbkit::Table* book = dm->tSumBook;
    // Labels in STATISTIKA mark the totals; the seed has two such rows, and the gift of 2003 has
    // none.
    book->setFilter("STATISTIKA is not NULL");
    book->setFiltered(true);
    reports::TfQuickRepSumBook3 totals;
    totals.setDataset(book);
    QCOMPARE(totals.QuickRepSumBook3->prepare().details.size(), 2);
    // Prepared a second time from the same dataset, so the first walk must not have used it up.
    const QStringList lines = csvLines(totals.QuickRepSumBook3->prepare());
    // The empty field is the roubles. The 150 kopecks are printed as stored and not carried over
    // into 1 rouble 50.
    QVERIFY2(lines[1].startsWith("Состоит на 4 кв. 2002,10,,150,"), qPrintable(lines[1]));
    QVERIFY2(lines[2].startsWith("Выбыло за 1 кв. 2003,-2,"), qPrintable(lines[2]));

    book->setFilter("number_acta_vyb is not NULL");
    reports::TfQuickRepSumBook2 withdrawals;
    withdrawals.setDataset(book);
    // No row has a withdrawal act, and this form then gives no page at all, unlike the register
    // form, which still prints its header.
    QCOMPARE(withdrawals.QuickRepSumBook2->prepare().pageCount(), 0);

    book->setFilter("(source is  not NULL) or (number_dokument is  not NULL )");
    reports::TfQuickRepSumBook1 receipts;
    receipts.setDataset(book);
    const QStringList receipt = csvLines(receipts.QuickRepSumBook1->prepare());
    QCOMPARE(receipt.size(), 2);
    // The document number is missing in the seed, hence the empty field between the date and the
    // source.
    QVERIFY2(receipt[1].startsWith("05.02.2003,,дар,,3,"), qPrintable(receipt[1]));
}

void TstRegisterReports::sumBookPrintsLongTextsWhole()
{
    dbkit::Table* book = dm->tSumBook;
    book->setFilter("(source is  not NULL) or (number_dokument is  not NULL )");
    book->setFiltered(true);
    book->append();
    // The time is there to be left out: the last check looks for 15:00 in the printed text.
    book->field("DATA")->setValue(QDateTime(QDate(2027, 6, 30), QTime(15, 0)));
    book->field("SOURCE")->setValue(QStringLiteral("Книготорговая база областного коллектора"));
    book->field("NUMBER_DOKUMENT")->setValue(QStringLiteral("Счёт-фактура № 318 от 30.06.2027"));
    book->field("COPIES")->setValue(1620);
    book->post();
    reports::TfQuickRepSumBook1 receipts;
    receipts.setDataset(book);
    QTemporaryDir dir;
    const QString path = dir.filePath("part1.pdf");
    QVERIFY(reportkit::PdfExporter::write(receipts.QuickRepSumBook1->prepare(), path));
    // The cells wrap and the line grows: every word is printed, the date
    // of the entry as a date.
    const QString text = sample::pdfText(path).simplified();
    for (const char* word : {"Книготорговая", "коллектора", "Счёт-фактура", "318", "1620"})
        QVERIFY2(text.contains(QString::fromUtf8(word)), word);
    // Once as the date of the entry and once inside the document number. A date cut short in
    // either column would lower the count.
    QCOMPARE(text.count(QStringLiteral("30.06.2027")), 2);
    QVERIFY2(!text.contains(QStringLiteral("15:00")), qPrintable(text));
    // The summary book is shared, so an entry left behind would turn up in the receipts of other
    // tests.
    book->remove();
}

// Takes the longest price the seed has in each register, as a long value is the first to be cut by
// a narrow column.
void TstRegisterReports::aPriceIsPrintedWhole_data()
{
    // The register travels through the table as an int and is turned back into the enumeration in
    // the test.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("price");
    QTest::newRow("inventory book") << int(data::Register::Inventory) << "11620.00";
    QTest::newRow("registration book") << int(data::Register::Registration) << "1620.00";
}

void TstRegisterReports::aPriceIsPrintedWhole()
{
    QFETCH(int, which);
    QFETCH(QString, price);
    showRegister(data::Register(which));
    // Both forms share this base class, so from here on the test is the same for either register.
    std::unique_ptr<reports::TfQuickRepRegister> form;
    if (data::Register(which) == data::Register::Inventory)
        form = std::make_unique<reports::TfQuickRepInventBook>();
    else
        form = std::make_unique<reports::TfQuickRepIRegBook>();
    form->setDatasets(dm->tInventBook, dm->t_autors_book_inv);
    QTemporaryDir dir;
    const QString path = dir.filePath("prices.pdf");
    QVERIFY(reportkit::PdfExporter::write(form->prepare(), path));
    const QString text = sample::pdfText(path);
    // Looks in the PDF and not in the CSV, because a column's width matters on the page alone.
    QVERIFY2(text.contains(price), qPrintable(text));
    showRegister(data::Register::Inventory);
}

QTEST_MAIN(TstRegisterReports)
#include "tst_register_reports.moc"
