// The summary accounting book window on a real catalogue: its pages, the
// count of a quarter through its controls, and its printed parts.

#include "RegistersFixture.h"
#include "forms/Add.h"
#include "registers/SumBook.h"
#include "reportkit/CsvExporter.h"
#include "reportkit/PdfExporter.h"
#include "reports/TfQuickRepSumBook.h"
#include "uikit/DbLookupComboBox.h"
#include "uikit/DbNavigator.h"

#include <QLabel>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

const QStringList kLedger = {
    "insert into T_YEAR values (10, 1970)",
    "insert into T_YEAR values (11, 2002)",
    "insert into T_YEAR values (12, 1969)",
    // Opening balance, typed by hand on the third page.
    "insert into T_SUM_BOOK1 (STATISTIKA, COPIES, PRISE_RUB, PRISE_KOP, LOSS) "
    "values ('Состоит на 4 кв. 2002', 100, 5000, 90, 0)",
    "insert into T_SUM_BOOK1 (DATA, SOURCE, COPIES, PRISE_KOP) values ('10.01.2003', 'дар', 10, 60)",
    "insert into T_SUM_BOOK1 (DATA, NUMBER_DOKUMENT, COPIES, PRISE_KOP) values ('31.03.2003 23:00', 'накл. 2', 5, 70)",
    "insert into T_SUM_BOOK1 (DATA, SOURCE, COPIES) values ('01.04.2003', 'обмен', 2)",
    "insert into T_SUM_BOOK1 (DATA, NUMBER_ACTA_VYB, COPIES, LOSS) values ('15.02.2003', 'акт 1', 3, 3)",
    // A receipt typed without source and document: on no page, counted nowhere.
    "insert into T_SUM_BOOK1 (DATA, COPIES) values ('12.02.2003', 1000)",
    // 1970: a year a two-digit period put in 2070.
    "insert into T_SUM_BOOK1 (STATISTIKA, COPIES) values ('Состоит на 2 кв. 1970', 50)",
    "insert into T_SUM_BOOK1 (DATA, SOURCE, COPIES) values ('15.08.1970', 'дар', 7)",
    // Typed by hand with a blank after the year.
    "insert into T_SUM_BOOK1 (STATISTIKA, COPIES) values ('Состоит на 4 кв. 1969 ', 1)",
    // The server refuses the state of the third quarter of 1970.
    "create exception E_REFUSED 'refused'",
    "create trigger T_SUM_BOOK1_REFUSE for T_SUM_BOOK1 before insert as begin "
    "if (new.STATISTIKA = 'Состоит на 3 кв. 1970') then exception E_REFUSED; end",
};

// The totals records in view, in order, as "label copies".
QStringList totals(TDM_frm* dm)
{
    QStringList result;
    dbkit::Dataset* b = dm->tSumBook;
    b->fetchAll();
    for (int r = 0; r < b->fetchedRowCount(); ++r)
        result << b->value(r, "STATISTIKA").toString() + " " + b->value(r, "COPIES").toString();
    return result;
}

// A column of the latest record with the label, as the database holds it.
int stored(RegistersFixture& f, const QString& label, const char* column)
{
    return f.db.count(QStringLiteral("select first 1 coalesce(%1, 0) from (select %1, rdb$db_key k from T_SUM_BOOK1 "
                                     "where STATISTIKA = '%2') order by k desc")
                          .arg(QLatin1String(column), label));
}

void chooseYear(TfSumBook* w, int year)
{
    const int index = w->lcbYear->findText(QString::number(year));
    QVERIFY(index >= 0);
    emit w->lcbYear->activated(index);
    QCOMPARE(w->countedYear(), year);
}

void count(TfSumBook* w, int quarter, int year)
{
    QRadioButton* rb[] = {w->rb1, w->rb2, w->rb3, w->rb4};
    rb[quarter - 1]->click();
    chooseYear(w, year);
    w->bPodsthet->click();
}

} // namespace

class TstSumBook : public QObject {
    Q_OBJECT
private slots:
    void init() { f = std::make_unique<RegistersFixture>(kLedger); }
    void cleanup() { f.reset(); }
    void opensWithItsDesignedTexts();
    void eachPageShowsItsKind();
    void countsAQuarter();
    void quarterWithoutEntriesKeepsTheState();
    void missingOrMistypedPreviousState_data();
    void missingOrMistypedPreviousState();
    void recountAfterALateReceipt();
    void failureAtTheThirdRecordLeavesNothing();
    void yearEditorDoesNotChangeTheCountedYear();
    void closingOneWindowAndCountingInAnother();
    void printChoosesThePartByThePage();

private:
    std::unique_ptr<RegistersFixture> f;
};

void TstSumBook::opensWithItsDesignedTexts()
{
    TfSumBook* w = f->open<TfSumBook>();
    QCOMPARE(w->windowTitle(), "Книга суммарного учета фонда библиотеки");
    QCOMPARE(w->size(), QSize(773, 432));
    QCOMPARE(w->pcIBooks->tabText(0), "Поступление документов в фонд");
    QCOMPARE(w->pcIBooks->tabText(1), "Выбытие документов из фонда");
    QCOMPARE(w->pcIBooks->tabText(2), "Итоги движения фонда");
    QCOMPARE(w->pcIBooks->currentWidget(), w->tsSumBook3);
    QCOMPARE(w->Label1->text(), "Подсчет суммы за текущий период");
    QCOMPARE(w->Label2->text(), "Год ");
    QCOMPARE(w->rb1->text(), "1 квартал");
    QCOMPARE(w->rb4->text(), "4 квартал");
    QVERIFY(w->rb1->isChecked());
    QCOMPARE(w->bAddYear->text(), "...");
    QCOMPARE(w->bAddYear->toolTip(), "Добавить новый год");
    QCOMPARE(w->bPodsthet->text(), "Подсчет");
    QCOMPARE(w->bPodsthet->toolTip(), "Подсчет за указанный квартал");
    QCOMPARE(w->Print->text(), "Печать");
    QCOMPARE(w->nBook->hint(uikit::DbNavigator::Prior), "Предыдущая запись ");
    QCOMPARE(w->nBook->hint(uikit::DbNavigator::Insert), "Добавить запись");
    QCOMPARE(w->nBook->hint(uikit::DbNavigator::Post), "Запомнить редактирование");
    const QAbstractItemModel* m = w->DBGrid2->model();
    QCOMPARE(m->columnCount(), 30);
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), "Итоги движения фонда");
    QCOMPARE(m->headerData(29, Qt::Horizontal).toString(), "на других языках");
    QCOMPARE(w->grBook->model()->columnCount(), 33);
    QCOMPARE(w->DBGrid1->model()->columnCount(), 36);
    QCOMPARE(w->DBGrid1->model()->headerData(35, Qt::Horizontal).toString(), "другие причины");
}

void TstSumBook::eachPageShowsItsKind()
{
    TfSumBook* w = f->open<TfSumBook>();
    QCOMPARE(columnTexts(w->DBGrid2, 0),
             (QStringList{"Состоит на 4 кв. 2002", "Состоит на 2 кв. 1970", "Состоит на 4 кв. 1969 "}));
    w->pcIBooks->setCurrentWidget(w->tsSumBook1);
    QCOMPARE(columnTexts(w->grBook, 2), (QStringList{"дар", "", "обмен", "дар"}));
    QCOMPARE(columnTexts(w->grBook, 3), (QStringList{"", "накл. 2", "", ""}));
    w->pcIBooks->setCurrentWidget(w->tsSumBook2);
    QCOMPARE(columnTexts(w->DBGrid1, 1), QStringList{"акт 1"});
    // The receipt without source and document is on no page.
    QVERIFY(!columnTexts(w->DBGrid1, 2).contains("1000"));
    QVERIFY(!f->dm->tSumBook->locate("COPIES", 1000));

    // One typed now on the first page without source and document stays in
    // view until a page filter is applied again, then shows on no page.
    w->pcIBooks->setCurrentWidget(w->tsSumBook1);
    w->nBook->button(uikit::DbNavigator::Insert)->click();
    f->dm->tSumBook->field("COPIES")->setValue(77);
    w->nBook->button(uikit::DbNavigator::Post)->click();
    QVERIFY(columnTexts(w->grBook, 4).contains("77"));
    for (QWidget* page : {w->tsSumBook2, w->tsSumBook3, w->tsSumBook1}) {
        w->pcIBooks->setCurrentWidget(page);
        QVERIFY(!f->dm->tSumBook->locate("COPIES", 77));
    }
    QCOMPARE(f->db.count("select count(*) from T_SUM_BOOK1 where COPIES = 77"), 1);

    // An entry the server refuses keeps its page, and the page its filter.
    w->pcIBooks->setCurrentWidget(w->tsSumBook3);
    w->nBook->button(uikit::DbNavigator::Insert)->click();
    f->dm->tSumBook->field("STATISTIKA")->setValue("Состоит на 3 кв. 1970");
    w->pcIBooks->setCurrentWidget(w->tsSumBook1);
    QCOMPARE(f->errors().size(), 1);
    QCOMPARE(w->pcIBooks->currentWidget(), w->tsSumBook3);
    QCOMPARE(f->dm->tSumBook->state(), dbkit::DatasetState::Insert);
    QCOMPARE(f->dm->tSumBook->filter(), "STATISTIKA is not NULL");
    f->dm->tSumBook->cancel();
    w->pcIBooks->setCurrentWidget(w->tsSumBook2);
    QCOMPARE(f->dm->tSumBook->filter(), "number_acta_vyb is not NULL");
}

void TstSumBook::countsAQuarter()
{
    TfSumBook* w = f->open<TfSumBook>();
    count(w, 1, 2003);
    QVERIFY(f->messages().isEmpty() && f->errors().isEmpty());
    QCOMPARE(totals(f->dm).mid(3), (QStringList{"Поступило за 1 кв. 2003 15", "Выбыло за 1 кв. 2003 3",
                                                "Состоит на 1 кв. 2003 112"}));
    // Every 100 kopecks are carried into a rouble; the lost copies make the
    // reason column negative.
    QCOMPARE(stored(*f, "Поступило за 1 кв. 2003", "PRISE_RUB"), 1);
    QCOMPARE(stored(*f, "Поступило за 1 кв. 2003", "PRISE_KOP"), 30);
    QCOMPARE(stored(*f, "Состоит на 1 кв. 2003", "PRISE_KOP"), 20);
    QCOMPARE(stored(*f, "Состоит на 1 кв. 2003", "PRISE_RUB"), 5002);
    QCOMPARE(stored(*f, "Выбыло за 1 кв. 2003", "LOSS"), 3);
    QCOMPARE(stored(*f, "Состоит на 1 кв. 2003", "LOSS"), -3);
    // The quarter's receipt on 31.03 at 23:00 counts; the one on 01.04 does not.
    QCOMPARE(f->db.count("select count(*) from T_SUM_BOOK1 where STATISTIKA is not null"), 6);
}

void TstSumBook::quarterWithoutEntriesKeepsTheState()
{
    TfSumBook* w = f->open<TfSumBook>();
    count(w, 4, 1970);  // no state of the third quarter: refused
    QCOMPARE(f->messages(), QStringList{"Ошибка |Нет предыдущей записи "});
    count(w, 1, 2003);
    count(w, 2, 2003);
    count(w, 3, 2003);
    QCOMPARE(stored(*f, "Поступило за 3 кв. 2003", "COPIES"), 0);
    QCOMPARE(stored(*f, "Выбыло за 3 кв. 2003", "COPIES"), 0);
    QCOMPARE(stored(*f, "Состоит на 3 кв. 2003", "COPIES"), 114);  // 112 + the second quarter's 2
    QCOMPARE(stored(*f, "Состоит на 3 кв. 2003", "PRISE_KOP"), 20);
}

void TstSumBook::missingOrMistypedPreviousState_data()
{
    QTest::addColumn<int>("quarter");
    QTest::addColumn<int>("year");
    QTest::newRow("no state of the third quarter") << 4 << 2003;
    QTest::newRow("previous year's label typed with a blank") << 1 << 1970;
}

void TstSumBook::missingOrMistypedPreviousState()
{
    QFETCH(int, quarter);
    QFETCH(int, year);
    TfSumBook* w = f->open<TfSumBook>();
    const int before = f->db.count("select count(*) from T_SUM_BOOK1");
    count(w, quarter, year);
    QCOMPARE(f->messages(), QStringList{"Ошибка |Нет предыдущей записи "});
    QCOMPARE(f->db.count("select count(*) from T_SUM_BOOK1"), before);
    QCOMPARE(f->dm->tSumBook->state(), dbkit::DatasetState::Browse);
}

void TstSumBook::recountAfterALateReceipt()
{
    TfSumBook* w = f->open<TfSumBook>();
    count(w, 1, 2003);
    // A receipt of the first quarter typed late on the first page.
    w->pcIBooks->setCurrentWidget(w->tsSumBook1);
    dbkit::Dataset* b = f->dm->tSumBook;
    w->nBook->button(uikit::DbNavigator::Insert)->click();
    b->field("DATA")->setValue(QDateTime(QDate(2003, 3, 20), QTime(0, 0)));
    b->field("SOURCE")->setValue("дар");
    b->field("COPIES")->setValue(4);
    b->field("PRISE_KOP")->setValue(5);
    w->pcIBooks->setCurrentWidget(w->tsSumBook3);  // posts the receipt
    QCOMPARE(b->state(), dbkit::DatasetState::Browse);
    // Declined, the recount writes nothing.
    const QStringList before = totals(f->dm);
    f->dialogs.answerConfirm(false);
    count(w, 1, 2003);
    QCOMPARE(f->dialogs.calls(uikit::ScriptedDialogs::Kind::Confirm).last().text,
             QStringLiteral("Итоги за 1 кв. 2003 уже подсчитаны. Подсчитать заново и заменить их записи?"));
    QCOMPARE(totals(f->dm), before);
    // Accepted, it replaces the quarter's three records.
    f->dialogs.answerConfirm(true);
    count(w, 1, 2003);
    QCOMPARE(f->dialogs.count(uikit::ScriptedDialogs::Kind::Confirm), 2);
    QCOMPARE(totals(f->dm).mid(3), (QStringList{"Поступило за 1 кв. 2003 19", "Выбыло за 1 кв. 2003 3",
                                                "Состоит на 1 кв. 2003 116"}));
    QCOMPARE(f->db.count("select count(*) from T_SUM_BOOK1 where STATISTIKA like '% 1 кв. 2003'"), 3);
    QCOMPARE(stored(*f, "Поступило за 1 кв. 2003", "COPIES"), 19);
    QCOMPARE(stored(*f, "Состоит на 1 кв. 2003", "COPIES"), 116);
    QCOMPARE(stored(*f, "Состоит на 1 кв. 2003", "PRISE_KOP"), 25);
    // The next quarter builds on the recounted state.
    count(w, 2, 2003);
    QCOMPARE(stored(*f, "Состоит на 2 кв. 2003", "COPIES"), 118);
    // The printed third part holds the one state of the quarter, carried.
    reports::TfQuickRepSumBook3 part3;
    part3.setDataset(f->dm->tSumBook);
    const QString path = QDir::temp().filePath(QStringLiteral("sumbook-part3-%1.pdf").arg(QCoreApplication::applicationPid()));
    QVERIFY(reportkit::PdfExporter::write(part3.report().prepare(), path));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    QCOMPARE(printed.count(QStringLiteral("Состоит на 1 кв. 2003")), 1);
    QVERIFY2(!printed.contains(QStringLiteral("225")), qPrintable(printed));
}

void TstSumBook::failureAtTheThirdRecordLeavesNothing()
{
    TfSumBook* w = f->open<TfSumBook>();
    const int before = f->db.count("select count(*) from T_SUM_BOOK1");
    const QStringList shown = totals(f->dm);
    count(w, 3, 1970);
    QCOMPARE(f->errors().size(), 1);
    QVERIFY2(f->errors()[0].contains("refused"), qPrintable(f->errors()[0]));
    QCOMPARE(f->db.count("select count(*) from T_SUM_BOOK1"), before);
    QCOMPARE(totals(f->dm), shown);
    QCOMPARE(f->dm->tSumBook->state(), dbkit::DatasetState::Browse);
    // The 1970 receipt is counted once the server takes the rows (the trigger
    // refuses only the state): the receipts of the period are 7.
    QCOMPARE(f->dm->Summa(0, "01.07.1970 00:00", "01.10.1970 00:00")[0], 7);
}

void TstSumBook::yearEditorDoesNotChangeTheCountedYear()
{
    TfSumBook* w = f->open<TfSumBook>();
    chooseYear(w, 2003);
    w->bAddYear->click();
    TfAdd* editor = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* a = qobject_cast<TfAdd*>(top))
            editor = a;
    QVERIFY(editor);
    f->windows << editor;
    QCOMPARE(editor->windowTitle(), "Год издания");
    // Its repaint reopens the shared year list and moves its cursor.
    editor->FormPaint();
    f->dm->tYear->last();
    QCOMPARE(w->countedYear(), 2003);
    QTRY_COMPARE(w->lcbYear->currentText(), "2003");
    w->rb1->click();
    w->bPodsthet->click();
    QCOMPARE(stored(*f, "Состоит на 1 кв. 2003", "COPIES"), 112);
}

void TstSumBook::closingOneWindowAndCountingInAnother()
{
    TfSumBook* first = f->open<TfSumBook>();
    TfSumBook* second = f->open<TfSumBook>();
    count(first, 1, 2003);
    QCOMPARE(f->dm->sumSource(), first);
    // Another window going away leaves the counting window's registration.
    count(second, 2, 2003);
    delete first;
    QCOMPARE(f->dm->sumSource(), second);
    delete second;
    QCOMPARE(f->dm->sumSource(), nullptr);
    TfSumBook* third = f->open<TfSumBook>();
    count(third, 3, 2003);
    QCOMPARE(stored(*f, "Состоит на 3 кв. 2003", "COPIES"), 114);
    // A row inserted from the navigator stays open for typing.
    third->nBook->button(uikit::DbNavigator::Insert)->click();
    QCOMPARE(f->dm->tSumBook->state(), dbkit::DatasetState::Insert);
    f->dm->tSumBook->cancel();
}

void TstSumBook::printChoosesThePartByThePage()
{
    QStringList printed;
    TfSumBook::showReport = [&](reports::TfQuickRepSumBook& form) {
        const reportkit::PreparedReport r = form.report().prepare();
        printed << form.objectName() + QStringLiteral("|%1|").arg(r.pageCount()) +
                       QString::number(r.details.size());
    };
    TfSumBook* w = f->open<TfSumBook>();
    w->Print->click();
    w->pcIBooks->setCurrentWidget(w->tsSumBook1);
    w->Print->click();
    w->pcIBooks->setCurrentWidget(w->tsSumBook2);
    w->Print->click();
    TfSumBook::showReport = [](reports::TfQuickRepSumBook& form) { form.preview(); };
    QCOMPARE(printed, (QStringList{"fQuickRepSumBook3|1|3", "fQuickRepSumBook1|1|4", "fQuickRepSumBook2|1|1"}));
}

QTEST_MAIN(TstSumBook)
#include "tst_sumbook.moc"
