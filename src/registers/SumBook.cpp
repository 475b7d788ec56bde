/*
 * Builds the summary book window over the data module's single summary dataset and counts a
 * quarter's statistics into that dataset. The three pages differ only in their columns and in the
 * filter put on the shared dataset, so every page change first settles the entry being typed and
 * then installs the filter of the new page. A count goes from the quarter and year to m_count,
 * from there through Summa and AddSumm into m_sumValues, and with m_sumLabel it is handed to the
 * data module by Insert. Both members must therefore be filled before each Insert.
 */
#include "registers/SumBook.h"

#include "data/SumBookColumns.h"
#include "forms/Add.h"
#include "reports/TfQuickRepSumBook.h"
#include "uikit/Controls.h"
#include "uikit/DbGrid.h"
#include "uikit/DbLookupComboBox.h"
#include "uikit/DbNavigator.h"
#include "uikit/Dialogs.h"
#include "uikit/Handler.h"
#include "uikit/Look.h"
#include "uikit/MdiChild.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include <memory>

TfSumBook* fSumBook = nullptr;

const QString TfSumBook::kNoPreviousState = QStringLiteral("Нет предыдущей записи ");
const QString TfSumBook::kErrorCaption = QStringLiteral("Ошибка ");
const QString TfSumBook::kNoYear = QStringLiteral("Не выбран год");
const QString TfSumBook::kConfirmCaption = QStringLiteral("Подтверждение");
// The placeholder touches the word before it because the period text put there starts with its own
// space, as in " 1 кв. 2003".
const QString TfSumBook::kRecountQuestion =
    QStringLiteral("Итоги за%1 уже подсчитаны. Подсчитать заново и заменить их записи?");

std::function<void(reports::TfQuickRepSumBook&)> TfSumBook::showReport = [](reports::TfQuickRepSumBook& form) {
    form.preview();
};

using uikit::Controls;
using uikit::DbGrid;
using uikit::DbNavigator;

namespace {

QString tr8(const char* text) { return QString::fromUtf8(text); }

// Columns of the summary book by stored position, first to last inclusive.
QList<uikit::DbGridColumn> columns(int first, int last)
{
    QList<uikit::DbGridColumn> result;
    for (int p = first; p <= last; ++p)
        result << uikit::DbGridColumn(QString::fromLatin1(data::kSumColumns[p].name));
    return result;
}

// Positions 5 to 38 are the 34 counted columns, as many as a SumRow holds.
constexpr int kCopies = 5;     // COPIES
constexpr int kLanguages = 33; // LANGVIGE1
constexpr int kOthers = 38;    // OTHERS

} // namespace

TfSumBook::TfSumBook(QMdiArea* frame)
{
    fSumBook = this;
    setObjectName(QStringLiteral("fSumBook"));
    setWindowTitle(QStringLiteral("Книга суммарного учета фонда библиотеки"));
    uikit::Look::applyWindowFont(this);
    setFixedSize(773, 432);

    createPages();
    createCountControls();
    createBottom();
    FormCreate();
    // The window opens on the totals.
    pcIBooks->setCurrentWidget(tsSumBook3);
    // The page handler is not connected yet, so setting the current page above installs no filter.
    // The page is recorded and its filter set by hand here; connecting earlier would run the
    // change handler before m_page is known.
    m_page = tsSumBook3;
    tsSumBook3Show();
    connectHandlers();

    if (frame)
        uikit::MdiChild::show(this, frame);
    else
        uikit::MdiChild::add(this, nullptr);
}

TfSumBook::~TfSumBook()
{
    // SumAppend gave the data module a pointer to this window, which must not outlive it. The test
    // covers a window destroyed when there is no data module.
    if (DM_frm)
        DM_frm->releaseSumSource(this);
    // A newer window may have taken over the global pointer, which must then stay as it is.
    if (fSumBook == this)
        fSumBook = nullptr;
}

void TfSumBook::createPages()
{
    dbkit::DataSource* book = DM_frm->tSumBook_;
    pcIBooks = new QTabWidget(this);
    pcIBooks->setObjectName(QStringLiteral("pcIBooks"));
    pcIBooks->setGeometry(4, 2, 765, 390);

    tsSumBook1 = new QWidget;
    tsSumBook1->setObjectName(QStringLiteral("tsSumBook1"));
    pcIBooks->addTab(tsSumBook1, tr8("Поступление документов в фонд"));
    // Position 1 is left out on this page; the withdrawals page shows it but leaves out 2 to 4.
    grBook = Controls::grid(tsSumBook1, book, DbGrid::defaultOptions(),
                            columns(0, 0) + columns(2, 4) + columns(kCopies, kLanguages), {}, {4, 4, 751, 352});
    grBook->setObjectName(QStringLiteral("grBook"));

    tsSumBook2 = new QWidget;
    tsSumBook2->setObjectName(QStringLiteral("tsSumBook2"));
    pcIBooks->addTab(tsSumBook2, tr8("Выбытие документов из фонда"));
    // The last two ranges meet, so this page shows all counted columns, 5 to 38, while the other
    // two pages stop at 33.
    DBGrid1 = Controls::grid(tsSumBook2, book, DbGrid::defaultOptions(),
                             columns(0, 1) + columns(kCopies, kLanguages) + columns(kLanguages + 1, kOthers), {},
                             {4, 4, 751, 352});
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));

    tsSumBook3 = new QWidget;
    tsSumBook3->setObjectName(QStringLiteral("tsSumBook3"));
    pcIBooks->addTab(tsSumBook3, tr8("Итоги движения фонда"));
    // The grid is 276 high instead of 352, which leaves the strip below it to the count controls.
    DBGrid2 = Controls::grid(tsSumBook3, book, DbGrid::defaultOptions(),
                             QList<uikit::DbGridColumn>{{"STATISTIKA", 155}} + columns(kCopies, kLanguages), {},
                             {4, 4, 751, 276});
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
}

void TfSumBook::createCountControls()
{
    Label1 = Controls::label(tsSumBook3, tr8("Подсчет суммы за текущий период"), {8, 290});
    // Siblings of one parent: one group, one button checked.
    auto radio = [this](QRadioButton*& rb, const char* name, const char* caption, int x) {
        rb = new QRadioButton(tr8(caption), tsSumBook3);
        rb->setObjectName(QString::fromLatin1(name));
        rb->setGeometry(x, 310, 84, 20);
    };
    radio(rb1, "rb1", "1 квартал", 8);
    radio(rb2, "rb2", "2 квартал", 96);
    radio(rb3, "rb3", "3 квартал", 184);
    radio(rb4, "rb4", "4 квартал", 272);
    Label2 = Controls::label(tsSumBook3, tr8("Год "), {380, 313});
    auto [box, dots] = Controls::lookupBoxWithDots(tsSumBook3, nullptr, QString(),
                                                   {DM_frm->tYear_, QStringLiteral("CODE_YEAR"), QStringLiteral("YEAR")},
                                                   {}, {408, 309, 81, 21}, tr8("Добавить новый год"));
    lcbYear = box;
    lcbYear->setObjectName(QStringLiteral("lcbYear"));
    bAddYear = dots;
    bAddYear->setObjectName(QStringLiteral("bAddYear"));
    bPodsthet = Controls::button(tsSumBook3, tr8("Подсчет"), tr8("Подсчет за указанный квартал"), {540, 307, 90, 25});
    bPodsthet->setObjectName(QStringLiteral("bPodsthet"));
}

void TfSumBook::createBottom()
{
    // One navigator serves all three pages because they share the dataset; it moves among the rows
    // that the current page's filter lets through.
    nBook = Controls::navigator(this, DM_frm->tSumBook_,
                                DbNavigator::First | DbNavigator::Prior | DbNavigator::Next | DbNavigator::Last
                                    | DbNavigator::Insert | DbNavigator::Delete | DbNavigator::Edit
                                    | DbNavigator::Post,
                                {{DbNavigator::Prior, tr8("Предыдущая запись ")},
                                 {DbNavigator::Post, tr8("Запомнить редактирование")}},
                                {4, 400, 200, 25});
    nBook->setObjectName(QStringLiteral("nBook"));
    Print = Controls::button(this, tr8("Печать"), {}, {690, 400, 75, 25});
    Print->setObjectName(QStringLiteral("Print"));
}

void TfSumBook::connectHandlers()
{
    using uikit::on;
    on(pcIBooks, &QTabWidget::currentChanged, this, [this] {
        // An entry that cannot be posted keeps its page in view.
        try {
            // The tab has already changed when this runs, so a refused entry means going back to
            // the old page by hand.
            pcIBooksChange();
        } catch (...) {
            // Without the blocker, going back would raise currentChanged again and try the failing
            // entry a second time.
            const QSignalBlocker quiet(pcIBooks);
            pcIBooks->setCurrentWidget(m_page);
            // Rethrowing skips the lines below, so m_page and the filter both still belong to the
            // page put back in view.
            throw;
        }
        m_page = pcIBooks->currentWidget();
        if (pcIBooks->currentWidget() == tsSumBook1)
            tsSumBook1Show();
        else if (pcIBooks->currentWidget() == tsSumBook2)
            tsSumBook2Show();
        else
            tsSumBook3Show();
    });
    on(Print, &QPushButton::clicked, this, &TfSumBook::PrintClick);
    on(bAddYear, &QPushButton::clicked, this, &TfSumBook::bAddYearClick);
    on(bPodsthet, &QPushButton::clicked, this, &TfSumBook::bPodsthetClick);
    on(lcbYear, &uikit::DbLookupComboBox::picked, this, &TfSumBook::lcbYearPicked);
    // The year list is shared: another window (the year editor's repaint,
    // say) may reopen it or move its cursor. The box goes on showing the
    // year this window counts, once the box has followed the list.
    for (auto signal : {&dbkit::DataSource::dataChanged, &dbkit::DataSource::datasetChanged})
        connect(DM_frm->tYear_, signal, this, &TfSumBook::keepYearShown, Qt::QueuedConnection);
    connect(DM_frm->tYear_, &dbkit::DataSource::scrolled, this, &TfSumBook::keepYearShown, Qt::QueuedConnection);
}

void TfSumBook::FormCreate()
{
    rb1->setChecked(true);
    // Until a year is chosen, the one the box shows now.
    dbkit::Dataset* years = DM_frm->tYear;
    // With a closed or empty year list m_year stays 0, which bPodsthetClick refuses, and
    // m_yearCode stays null, which keepYearShown takes as no year to restore.
    if (years->active() && !years->isEmpty()) {
        m_yearCode = years->field(QStringLiteral("CODE_YEAR"))->value();
        m_year = years->field(QStringLiteral("YEAR"))->asInt();
    }
}

void TfSumBook::closeEvent(QCloseEvent* event)
{
    uikit::MdiChild::closeAfter(event, [this] { FormClose(); });
}

void TfSumBook::FormClose()
{
    // A typed entry is not lost with the window.
    DM_frm->tSumBook->checkBrowseMode();
}

void TfSumBook::tsSumBook1Show()
{
    // Setting a filter replaces the one of the page before. A row is tested for each page on its
    // own, so one that has both a document number and a withdrawal act number appears on both
    // pages.
    DM_frm->tSumBook->setFilter(QStringLiteral("(source is  not NULL) or (number_dokument is  not NULL )"));
    DM_frm->tSumBook->setFiltered(true);
}

void TfSumBook::tsSumBook2Show()
{
    DM_frm->tSumBook->setFilter(QStringLiteral("number_acta_vyb is not NULL"));
    DM_frm->tSumBook->setFiltered(true);
}

void TfSumBook::tsSumBook3Show()
{
    DM_frm->tSumBook->setFilter(QStringLiteral("STATISTIKA is not NULL"));
    DM_frm->tSumBook->setFiltered(true);
}

void TfSumBook::pcIBooksChange()
{
    // Throws when the typed entry cannot be posted; the page handler relies on this to return to
    // the previous page.
    DM_frm->tSumBook->checkBrowseMode();
}

void TfSumBook::PrintClick()
{
    std::unique_ptr<reports::TfQuickRepSumBook> form;
    if (pcIBooks->currentWidget() == tsSumBook1)
        form = std::make_unique<reports::TfQuickRepSumBook1>(this);
    else if (pcIBooks->currentWidget() == tsSumBook2)
        form = std::make_unique<reports::TfQuickRepSumBook2>(this);
    else
        form = std::make_unique<reports::TfQuickRepSumBook3>(this);
    // The report gets the shared dataset with the current page's filter in force, so what it
    // prints follows the page in view. The form is destroyed when this method ends, so a
    // replacement for showReport must finish with it before returning.
    form->setDataset(DM_frm->tSumBook);
    showReport(*form);
}

void TfSumBook::bAddYearClick()
{
    TfAdd::open(TfAdd::Year, uikit::MdiChild::frameOf(this));
}

void TfSumBook::lcbYearPicked()
{
    // The code and the number are taken together so that they describe the same year. A text that
    // is not a number gives 0, which the count treats as no year chosen.
    m_yearCode = lcbYear->keyValue();
    m_year = lcbYear->currentText().toInt();
}

void TfSumBook::keepYearShown()
{
    if (m_yearCode.isNull())
        return;
    // A year no longer in the list gives -1. The box is then left alone, but m_year keeps the
    // chosen year and the count still uses it.
    const int index = lcbYear->findText(QString::number(m_year));
    if (index >= 0 && index != lcbYear->currentIndex()) {
        // Restoring the shown year is not a choice by the user, so the box must not announce it as
        // a change.
        const QSignalBlocker quiet(lcbYear);
        lcbYear->setCurrentIndex(index);
    }
}

int TfSumBook::chosenQuarter() const
{
    // The fourth quarter is what remains when none of the first three buttons is checked;
    // FormCreate checks the first, so a new window starts at 1.
    return rb1->isChecked() ? 1 : rb2->isChecked() ? 2 : rb3->isChecked() ? 3 : 4;
}

// Here crit 0 asks for receipts and 1 for withdrawals. The period comes from m_count, which has to
// be set first.
void TfSumBook::Summa(int crit)
{
    m_periodSums = DM_frm->Summa(crit, m_count.periodStart, m_count.periodEnd);
}

void TfSumBook::AddSumm()
{
    // The raw sums stay in m_periodSums and only the copy is carried: 12 roubles and 345 kopecks
    // become 15 roubles and 45 kopecks.
    m_sumValues = m_periodSums;
    registers::carryKopecks(m_sumValues);
}

void TfSumBook::Insert()
{
    // This window registers itself as the rule's source just before it inserts.
    DM_frm->SumAppend(this);
}

void TfSumBook::SumTotal(const registers::SumRow& previous, const registers::SumRow& receipts,
                         const registers::SumRow& withdrawals)
{
    m_sumValues = registers::stateAfter(previous, receipts, withdrawals);
}

void TfSumBook::bPodsthetClick()
{
    // Every check that can stop the count comes before the first write, so a refusal or a declined
    // question leaves the book unchanged.
    if (m_year == 0) {
        uikit::Dialogs::instance().message(this, kErrorCaption, kNoYear);
        return;
    }
    m_count = registers::quarterCount(chosenQuarter(), m_year);
    // The latest state of the previous quarter, labelled exactly.
    const std::optional<registers::SumRow> previous = DM_frm->SumState(m_count.previousStateLabel);
    // The new state is built on the previous one, so a count for the first quarter of 2003 needs a
    // record labelled "Состоит на 4 кв. 2002".
    if (!previous) {
        uikit::Dialogs::instance().message(this, kErrorCaption, kNoPreviousState);
        return;
    }
    // A quarter is counted once: a recount replaces its three records.
    const QStringList labels = {m_count.receiptsLabel, m_count.withdrawalsLabel, m_count.stateLabel};
    const bool recount = DM_frm->SumCounted(labels);
    // Cutting off the leading words "Состоит на" leaves the quarter and year with the space before
    // them.
    const QString period = m_count.stateLabel.mid(registers::kStateWord.size());  // " 1 кв. 2003"
    if (recount && !uikit::Dialogs::instance().confirm(this, kConfirmCaption, kRecountQuestion.arg(period)))
        return;
    // Receipts, withdrawals and the new state are written together or not at
    // all, and so is the removal of the quarter's earlier records.
    DM_frm->runAsOne(
        [&] {
            // The previous state bears another quarter's label and has already been copied, so
            // this removal does not touch the figures the new state starts from.
            if (recount)
                DM_frm->SumRemove(labels);
            Summa(0);
            AddSumm();
            // A copy is needed because counting the withdrawals overwrites m_sumValues, and
            // SumTotal needs both sets of figures.
            const registers::SumRow receipts = m_sumValues;
            m_sumLabel = m_count.receiptsLabel;
            Insert();

            Summa(1);
            AddSumm();
            const registers::SumRow withdrawals = m_sumValues;
            m_sumLabel = m_count.withdrawalsLabel;
            Insert();

            // SumTotal leaves the new state in m_sumValues, so it has to come after the
            // withdrawals record is inserted and before the state record is.
            SumTotal(*previous, receipts, withdrawals);
            m_sumLabel = m_count.stateLabel;
            Insert();
        },
        DM_frm->tSumBook);
}
