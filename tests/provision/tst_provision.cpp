// Книгообеспеченность on a small catalogue whose figures are computed by
// hand: a subject shared by two specialities in different courses, books in
// the basket and the archive that must not count, a book counted by its
// inventory numbers, required and additional literature, a subject nobody
// studies; then the contingent import, the report's text, the charts and
// the window.

#include "WindowFixture.h"
#include "provision/ChartsOfFund.h"
#include "provision/ContingentCsv.h"
#include "provision/FundStates.h"
#include "provision/Provision.h"
#include "provision/ProvisionReport.h"
#include "provision/ProvisionStore.h"
#include "provision/TfFundCharts.h"
#include "provision/TfProvision.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Follows one seeded catalogue from the database to the screen: ProvisionReader turns the study
// plan, the contingent and the books into SubjectRow records, and the totals, the report and the
// window are checked against the same hand-made sums. The summary book rows feed the fund charts
// in the same way. Each test builds its own WindowFixture from seed() and reads through that
// fixture's connection. This matters because some tests change norms or contingent, while others
// expect the figures as seeded.
const QString kYear = QStringLiteral("2026/2027");

// The expected numbers in the tests are derived from these rows, so a change here has to be
// carried through to them. The summary book balances: 1000 + 30 - 10 = 1020 copies, 50000.50 +
// 1500 - 200 = 51300.50 in money, and 920 + 90 + 10 = 1020 by kind.
QStringList seed()
{
    return {
        "insert into T_FACULTY (CODE_FACULTY, FACULTY) values (1, 'Физико-математический')",
        "insert into T_FACULTY (CODE_FACULTY, FACULTY) values (2, 'Филологический')",
        "insert into T_SUBFACULTY (CODE_SUBFACULTY, SUBFACULTY, CODE_FACULTY) values (10, 'Кафедра алгебры', 1)",
        "insert into T_SUBFACULTY (CODE_SUBFACULTY, SUBFACULTY, CODE_FACULTY) values (20, 'Кафедра русского языка', 2)",
        "insert into T_SPETHIAL (CODE_SPETHIA, SPETHIAL, CODE_SUBFACULTY) values (100, 'Математика', 10)",
        "insert into T_SPETHIAL (CODE_SPETHIA, SPETHIAL, CODE_SUBFACULTY) values (101, 'Физика', 10)",
        "insert into T_SPETHIAL (CODE_SPETHIA, SPETHIAL, CODE_SUBFACULTY) values (200, 'Филология', 20)",
        "insert into T_PREDMET (CODE_PREDMET, PREDMET) values (1, 'Алгебра')",
        "insert into T_PREDMET (CODE_PREDMET, PREDMET) values (2, 'Риторика')",
        "insert into T_PREDMET (CODE_PREDMET, PREDMET) values (3, 'Логика')",
        // Алгебра: Математика in course 1, Физика in course 2, required.
        "insert into T_STUDY_PLAN (CODE_SPETHIA, CODE_PREDMET, COURSE, LIT_KIND) values (100, 1, 1, 1)",
        "insert into T_STUDY_PLAN (CODE_SPETHIA, CODE_PREDMET, COURSE, LIT_KIND) values (101, 1, 2, 1)",
        "insert into T_STUDY_PLAN (CODE_SPETHIA, CODE_PREDMET, COURSE, LIT_KIND) values (200, 2, 1, 2)",
        "insert into T_STUDY_PLAN (CODE_SPETHIA, CODE_PREDMET, COURSE, LIT_KIND) values (101, 3, 3, 1)",
        "insert into T_CONTINGENT (ACADEMIC_YEAR, CODE_SPETHIA, COURSE, STUDY_FORM, STUDENTS) values ('2026/2027', 100, 1, 'очная', 30)",
        "insert into T_CONTINGENT (ACADEMIC_YEAR, CODE_SPETHIA, COURSE, STUDY_FORM, STUDENTS) values ('2026/2027', 100, 1, 'заочная', 10)",
        "insert into T_CONTINGENT (ACADEMIC_YEAR, CODE_SPETHIA, COURSE, STUDY_FORM, STUDENTS) values ('2026/2027', 101, 2, 'очная', 20)",
        // Another course of Физика, and another year: neither studies Алгебра now.
        "insert into T_CONTINGENT (ACADEMIC_YEAR, CODE_SPETHIA, COURSE, STUDY_FORM, STUDENTS) values ('2026/2027', 101, 1, 'очная', 500)",
        "insert into T_CONTINGENT (ACADEMIC_YEAR, CODE_SPETHIA, COURSE, STUDY_FORM, STUDENTS) values ('2025/2026', 100, 1, 'очная', 999)",
        "insert into T_CONTINGENT (ACADEMIC_YEAR, CODE_SPETHIA, COURSE, STUDY_FORM, STUDENTS) values ('2026/2027', 200, 1, 'очная', 7)",
        "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, AMOUNT_COPIES) values (1, 'Алгебра и начала анализа', 12)",
        "insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (2, 'Задачник по алгебре')",
        "insert into T_BETW_INV_NUMBER (CODE_BOOK, INV_NUMBER) values (2, 'А-1')",
        "insert into T_BETW_INV_NUMBER (CODE_BOOK, INV_NUMBER) values (2, 'А-2')",
        "insert into T_BETW_INV_NUMBER (CODE_BOOK, INV_NUMBER) values (2, 'А-3')",
        "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, AMOUNT_COPIES) values (5, 'Риторика', 1)",
        "insert into T_BETW_PREDMET (CODE_BOOK, CODE_PREDMET) values (1, 1)",
        "insert into T_BETW_PREDMET (CODE_BOOK, CODE_PREDMET) values (2, 1)",
        "insert into T_BETW_PREDMET (CODE_BOOK, CODE_PREDMET) values (5, 2)",
        "insert into T_BOOKS_BASK (CODE_BOOK, NAME_BOOK, AMOUNT_COPIES, DATA) values (3, 'Удалённая алгебра', 100, current_timestamp)",
        "insert into T_BETW_PREDMET_BASK (CODE_BOOK, CODE_PREDMET) values (3, 1)",
        "insert into T_BOOKS_ARXIV (CODE_BOOK, NAME_BOOK, AMOUNT_COPIES, DATA) values (4, 'Архивная алгебра', 50, current_timestamp)",
        "insert into T_BETW_PREDMET_ARXIV (CODE_BOOK, CODE_PREDMET) values (4, 1)",
        // The summary book: two quarters of states, receipts and a withdrawal.
        "insert into T_SUM_BOOK1 (STATISTIKA, COPIES, PRISE_RUB, PRISE_KOP, BOOKS, JOURNALS) values ('Состоит на 4 кв. 2025', 1000, 50000, 50, 900, 100)",
        "insert into T_SUM_BOOK1 (STATISTIKA, COPIES, PRISE_RUB, PRISE_KOP, BOOKS, JOURNALS) values ('Поступило за 1 кв. 2026', 30, 1500, 0, 30, 0)",
        "insert into T_SUM_BOOK1 (STATISTIKA, COPIES, PRISE_RUB, PRISE_KOP, BOOKS, JOURNALS) values ('Выбыло за 1 кв. 2026', 10, 200, 0, 10, 0)",
        "insert into T_SUM_BOOK1 (STATISTIKA, COPIES, PRISE_RUB, PRISE_KOP, BOOKS, JOURNALS, NEWSPAPERS) values ('Состоит на 1 кв. 2026', 1020, 51300, 50, 920, 90, 10)",
    };
}

// A subject can stand in several specialities, so it takes both codes to name a row. The result
// points into the caller's list and is good only as long as that list lives unchanged; it is null
// when no row matches.
const provision::SubjectRow* find(const QList<provision::SubjectRow>& rows, int speciality, int subject)
{
    for (const provision::SubjectRow& r : rows)
        if (r.speciality == speciality && r.subject == subject)
            return &r;
    return nullptr;
}

} // namespace

class ProvisionTest : public QObject {
    Q_OBJECT

private slots:
    void handComputedFigures();
    void oneFacultyOrSpeciality();
    void contingentImportReportsBadRowsByLine();
    void reportText();
    void chartsDrawnOffScreen();
    void windowComputesAndKeepsTheContingent();
};

// Goes from the rows to the coefficient, the missing copies and the totals, and changes the norms
// last, because the checks before that need the initial ones.
void ProvisionTest::handComputedFigures()
{
    WindowFixture<TfProvision> f(seed());
    const provision::ProvisionReader reader(f.dm->C_DB);
    const QList<provision::SubjectRow> rows = reader.rows(kYear);
    // One row for each speciality and subject pair in the plan: Алгебра twice, Риторика and Логика
    // once each.
    QCOMPARE(rows.size(), 4);

    // Алгебра: 30 + 10 (Математика, course 1) + 20 (Физика, course 2)
    // students; copies 12 + 3 inventory numbers, not the basket's 100 nor
    // the archive's 50.
    const provision::SubjectRow* maths = find(rows, 100, 1);
    const provision::SubjectRow* physics = find(rows, 101, 1);
    // Stops the test here if a row is absent, before the pointers are used.
    QVERIFY(maths && physics);
    QCOMPARE(maths->students, qint64(60));
    // Own students are those of this speciality alone, both forms added: 30 + 10. The shared
    // figure of 60 above is what the copies are divided by.
    QCOMPARE(maths->ownStudents, qint64(40));
    // The 500 students of Физика in course 1 stay out, because its plan has Алгебра in course 2.
    QCOMPARE(physics->ownStudents, qint64(20));
    QCOMPARE(maths->copies, qint64(15));
    // Books 1 and 2; the titles in the basket and the archive are not counted either.
    QCOMPARE(maths->titles, qint64(2));
    QCOMPARE(physics->courses, QStringLiteral("2"));
    QCOMPARE(provision::coefficientText(maths->copies, maths->students), QStringLiteral("0,25"));
    const provision::Norms norms = reader.norms();
    // seed() sets no norms, so these two are what the base holds before setNorms is called.
    QCOMPARE(norms.required, 0.5);
    QCOMPARE(norms.additional, 0.25);
    // 0.5 * 60 = 30 needed, less 15 held.
    QCOMPARE(provision::missingCopies(norms.of(maths->kind), maths->students, maths->copies), qint64(15));

    // Риторика, additional: 1 copy for 7 students against 0.25.
    const provision::SubjectRow* rhetoric = find(rows, 200, 2);
    QVERIFY(rhetoric);
    // The kind is LIT_KIND from the plan, and norms.of() uses it to pick the norm: 2 gives the
    // additional one.
    QCOMPARE(rhetoric->kind, 2);
    // 1 / 7 = 0.142..., cut to two decimals.
    QCOMPARE(provision::coefficientText(rhetoric->copies, rhetoric->students), QStringLiteral("0,14"));
    // 0.25 * 7 = 1.75, rounded up to 2, less the one copy held.
    QCOMPARE(provision::missingCopies(norms.of(rhetoric->kind), rhetoric->students, rhetoric->copies), qint64(1));

    // Логика: in Физика's plan for course 3, which has no students.
    const provision::SubjectRow* logic = find(rows, 101, 3);
    // The subject must still have a row although no contingent matches its course; otherwise it
    // would vanish from the list instead of showing that nobody studies it.
    QVERIFY(logic);
    QCOMPARE(logic->students, qint64(0));
    QCOMPARE(provision::coefficientText(logic->copies, logic->students), QStringLiteral("нет студентов"));

    const provision::Totals t = provision::totals(rows, norms);
    // Алгебра has two rows but counts once, so four rows make three subjects.
    QCOMPARE(t.subjects, 3);
    QCOMPARE(t.belowNorm, 2);
    // 15 for Алгебра and 1 for Риторика. Adding up both rows of Алгебра would give 31.
    QCOMPARE(t.missing, qint64(16));

    const QList<provision::SubjectBook> books = reader.books(1);
    QCOMPARE(books.size(), 2);
    QCOMPARE(books[0].title, QStringLiteral("Алгебра и начала анализа"));
    // Book 2 has no AMOUNT_COPIES in the seed, so its figure comes from the three inventory
    // numbers.
    QCOMPARE(books[1].copies, qint64(3));

    // A norm changed for every desk.
    reader.setNorms({0.25, 0.1});
    // Read back through the reader, which shows that the new norm was stored and not just
    // accepted.
    QCOMPARE(reader.norms().required, 0.25);
    // 0.25 * 60 = 15, which the 15 copies now cover.
    QCOMPARE(provision::missingCopies(reader.norms().of(1), 60, 15), qint64(0));
}

void ProvisionTest::oneFacultyOrSpeciality()
{
    WindowFixture<TfProvision> f(seed());
    const provision::ProvisionReader reader(f.dm->C_DB);
    // The faculty is reached through the department: faculty 2 has department 20, which has
    // speciality 200.
    const QList<provision::SubjectRow> philology = reader.rows(kYear, 2);
    QCOMPARE(philology.size(), 1);
    QCOMPARE(philology[0].subjectName, QStringLiteral("Риторика"));
    // An empty faculty leaves that filter off, so the speciality alone decides. Физика has Алгебра
    // and Логика in its plan.
    const QList<provision::SubjectRow> physics = reader.rows(kYear, std::nullopt, 101);
    QCOMPARE(physics.size(), 2);
    // The shared subject keeps the whole university's students.
    QCOMPARE(find(physics, 101, 1)->students, qint64(60));
    // Each year appears once, however many contingent rows it has, with the latest first.
    QCOMPARE(reader.academicYears(), (QStringList{QStringLiteral("2026/2027"), QStringLiteral("2025/2026")}));
}

void ProvisionTest::contingentImportReportsBadRowsByLine()
{
    WindowFixture<TfProvision> f(seed());
    const provision::ContingentImport result = provision::importContingent(
        f.dm->C_DB, QStringLiteral("2027/2028"),
        QStringLiteral("Специальность;Курс;Форма;Студентов\n"
                       "математика;1;очная;33\n"
                       "101;2;очная;21\n"
                       "Химия;1;очная;5\n"
                       "Математика;0;очная;5\n"
                       "Математика;1;очная;34\n"));
    QCOMPARE(result.written, 3);
    QCOMPARE(result.errors.size(), 2);
    // A speciality that cannot be found is an error of the database lookup, yet it carries the
    // file's line number just like the parser's own errors.
    QVERIFY(result.errors[0].startsWith(QStringLiteral("Строка 4: специальность «Химия» не найдена")));
    QVERIFY(result.errors[1].startsWith(QStringLiteral("Строка 5: курс")));
    // The later row for the same course and form replaced the earlier.
    QCOMPARE(f.db.count("select sum(STUDENTS) from T_CONTINGENT where ACADEMIC_YEAR = '2027/2028'"), 55);
    const provision::ProvisionReader reader(f.dm->C_DB);
    // The imported year is read like a seeded one: 34 for Математика, not 33, and 21 for Физика
    // make 55.
    QCOMPARE(find(reader.rows(QStringLiteral("2027/2028")), 100, 1)->students, qint64(55));
}

// Prints the report to a PDF and reads its text back, so what is checked is what reaches the page.
// The pdftotext program has to be installed, or the test fails at the wait.
void ProvisionTest::reportText()
{
    WindowFixture<TfProvision> f(seed());
    const provision::ProvisionReader reader(f.dm->C_DB);
    auto r = provision::makeProvisionReport(reader.rows(kYear), reader.norms(), kYear, QStringLiteral("весь университет"));
    const QString pdf = f.db.catalogue.dir.filePath(QStringLiteral("provision.pdf"));
    QVERIFY(r->report.exportPdf(pdf));
    QProcess text;
    // The layout option keeps the cells of a table row on one line, and the dash sends the text to
    // standard output.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    // Runs of blanks and line ends become single blanks, so the phrases below match whatever the
    // width of the columns.
    const QString out = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    for (const QString& expected :
         {QStringLiteral("Книгообеспеченность дисциплин"), QStringLiteral("весь университет, 2026/2027 учебный год"),
          QStringLiteral("Дисциплин: 3, ниже нормы: 2, докупить экземпляров: 16"), QStringLiteral("Алгебра"),
          QStringLiteral("0,25 *"), QStringLiteral("нет студентов"), QStringLiteral("дополнительная")})
        QVERIFY2(out.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + out.left(600)));
    const QString csv = f.db.catalogue.dir.filePath(QStringLiteral("provision.csv"));
    QVERIFY(r->report.exportCsv(csv));
}

void ProvisionTest::chartsDrawnOffScreen()
{
    WindowFixture<TfFundCharts> f(seed());
    const QList<provision::QuarterFigures> all = provision::readFundFigures(f.dm->C_DB);
    // The four summary book rows with a quarter in their label: two states, one receipt and one
    // withdrawal.
    QCOMPARE(all.size(), 4);
    // Both ends of the range count: the states are from 2025 and 2026.
    const auto states = provision::figuresOf(all, provision::FigureKind::State, 2025, 2026);
    QCOMPARE(states.size(), 2);
    // The chart owns its series, so the plain pointers taken from it below are valid while this
    // pointer holds the chart.
    std::unique_ptr<QChart> state(provision::stateChart(states));
    // The casts are unchecked and rely on the order in which the chart adds its series: copies
    // first, then value.
    auto* copies = static_cast<QLineSeries*>(state->series().at(0));
    auto* value = static_cast<QLineSeries*>(state->series().at(1));
    QCOMPARE(copies->count(), 2);
    QCOMPARE(copies->at(1).y(), 1020.0);
    // Roubles and kopecks are joined into one number: 50000 and 50 give 50000.5.
    QCOMPARE(value->at(0).y(), 50000.5);

    std::unique_ptr<QChart> movement(provision::movementChart(
        provision::figuresOf(all, provision::FigureKind::Receipts, 2026, 2026),
        provision::figuresOf(all, provision::FigureKind::Withdrawals, 2026, 2026)));
    auto* bars = static_cast<QBarSeries*>(movement->series().at(0));
    // Receipts are the first bar set and withdrawals the second, in the order of the arguments.
    QCOMPARE(bars->barSets().at(0)->at(0), 30.0);
    QCOMPARE(bars->barSets().at(1)->at(0), 10.0);

    // The last state is the first quarter of 2026, the one that has newspapers.
    std::unique_ptr<QChart> composition(provision::compositionChart(states.last()));
    auto* pie = static_cast<QPieSeries*>(composition->series().at(0));
    QCOMPARE(pie->count(), 3);  // books, journals, newspapers; the empty kinds left out
    // 920 + 90 + 10: the slices add up to the copies of that state.
    QCOMPARE(pie->sum(), 1020.0);

    TfFundCharts* w = f.openInFrame();
    QCOMPARE(w->cbState->count(), 2);
    // Choosing another kind replaces what the window shows, so the chart is asked for after this
    // line and not before.
    w->cbChart->setCurrentIndex(TfFundCharts::BelowNorm);
    auto* below = static_cast<QBarSeries*>(w->chart()->series().at(0));
    QCOMPARE(below->barSets().at(0)->count(), 2);  // two faculties
    // Логика belongs to this faculty too but has no students, so it does not count as below the
    // norm.
    QCOMPARE(below->barSets().at(0)->at(0), 1.0);  // Физико-математический: Алгебра
    w->resize(800, 500);
    const QString png = f.db.catalogue.dir.filePath(QStringLiteral("chart.png"));
    const QString pdf = f.db.catalogue.dir.filePath(QStringLiteral("chart.pdf"));
    QVERIFY(w->saveTo(png));
    QVERIFY(w->saveTo(pdf));
    // An image that cannot be loaded has width 0, so this also proves that the file is a readable
    // picture.
    QVERIFY(QImage(png).width() > 100);
    QVERIFY(QFileInfo(pdf).size() > 1000);
}

// Works the window as a user would and checks the database after each save, not just the tables on
// the screen.
void ProvisionTest::windowComputesAndKeepsTheContingent()
{
    WindowFixture<TfProvision> f(seed());
    TfProvision* w = f.openInFrame();
    w->cbYear->setCurrentText(kYear);
    w->bCompute->click();
    QCOMPARE(w->grProvision->rowCount(), 4);
    QVERIFY(w->lTotals->text().contains(QStringLiteral("ниже нормы: 2")));
    // Алгебра is listed for two specialities, so the row is looked for by both columns and no sort
    // order is assumed.
    int algebra = -1;
    for (int i = 0; i < w->grProvision->rowCount(); ++i)
        if (w->grProvision->item(i, 1)->text() == QStringLiteral("Алгебра") &&
            w->grProvision->item(i, 0)->text() == QStringLiteral("Физика"))
            algebra = i;
    QVERIFY(algebra >= 0);
    // For Алгебра, 15 is both the number of copies held and the number missing.
    QCOMPARE(w->grProvision->item(algebra, 8)->text(), QStringLiteral("15"));
    w->grProvision->selectRow(algebra);
    // Selecting a subject fills the list of its books: the same two that the reader gives.
    QCOMPARE(w->grBooks->rowCount(), 2);

    // The cascade by keyboard: the second faculty's only speciality.
    w->cbFaculty->setFocus();
    QTest::keyClick(w->cbFaculty, Qt::Key_Down);
    QCOMPARE(w->cbSpeciality->currentText(), QStringLiteral("Филология"));
    // Филология has a single contingent row for the chosen year, course 1 with 7 students, so a
    // row added next gets index 1.
    QCOMPARE(w->grContingent->rowCount(), 1);
    QCOMPARE(w->grPlan->rowCount(), 1);
    w->bAddContingentClick();
    w->grContingent->item(1, 1)->setText(QStringLiteral("заочная"));
    w->grContingent->item(1, 2)->setText(QStringLiteral("4"));
    w->bSaveContingent->click();
    // 7 seeded and 4 just typed.
    QCOMPARE(f.db.count("select sum(STUDENTS) from T_CONTINGENT where CODE_SPETHIA = 200 and ACADEMIC_YEAR = '2026/2027'"), 11);
    // A row twice is refused whole.
    w->bAddContingentClick();
    w->grContingent->item(2, 1)->setText(QStringLiteral("очная"));
    // The new row repeats the full-time form of the first one, so this save has to fail.
    w->bSaveContingent->click();
    QCOMPARE(f.errors().size(), 1);
    // Still the two rows of the earlier save: nothing of the refused table was written.
    QCOMPARE(f.db.count("select count(*) from T_CONTINGENT where CODE_SPETHIA = 200 and ACADEMIC_YEAR = '2026/2027'"), 2);
}

// Widgets and charts need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(ProvisionTest)
#include "tst_provision.moc"
