/*
 * Builds the archive window over data sets that live in the data module and outlast it. The
 * constructor makes the strip, the list and the detail pages, then names the controls, sets the
 * starting state and connects the handlers. The list, the navigator and the single-value boxes
 * share one source, tBooksArxiv_, while the lists of authors, numbers, headings, series and
 * subjects have sources of their own. Typing a filter or turning to the search page changes the
 * statement of tBooksArxiv, and printing takes whatever that data set then holds.
 */
#include "basket_archive/Arxiv.h"

#include "data/Criteria.h"
#include "data/DM.h"
#include "data/Statements.h"
#include "forms/BookList.h"
#include "forms/FindStrip.h"
#include "reports/TfQvickRep.h"
#include "uikit/Controls.h"
#include "uikit/DbEdit.h"
#include "uikit/DbGrid.h"
#include "uikit/DbLookupComboBox.h"
#include "uikit/DbNavigator.h"
#include "uikit/Handler.h"
#include "uikit/Look.h"
#include "uikit/MdiChild.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>

// More than one archive window can exist, and they share the data module's archive list, so a
// filter typed in one changes what the others show.
TfArxiv* fArxiv = nullptr;

const QString TfArxiv::kPrintTitle = QStringLiteral("Книги в архиве");

using forms::BookColumn;
using uikit::Controls;
using uikit::DbGrid;
using uikit::DbNavigator;

namespace {

// Detail grids show, never edit.
constexpr auto kReadOnlyGrid = DbGrid::TitleRow | DbGrid::RowIndicator | DbGrid::ColumnResize | DbGrid::GridLines;

} // namespace

// The create steps come first because nameControls(), FormCreate() and connectHandlers()
// dereference the pointers they fill in. The class gives those fields no initial values, so a step
// moved ahead of its creator would read an indeterminate pointer.
TfArxiv::TfArxiv(QMdiArea* frame)
{
    fArxiv = this;
    setObjectName(QStringLiteral("fArxiv"));
    setWindowTitle(QStringLiteral("Архив"));
    uikit::Look::applyWindowFont(this);
    setFixedSize(711, 466);

    createStrip();
    createList();
    createDetails();
    nameControls();
    // Runs before connectHandlers(), so setting the starting values cannot reach this window's own
    // handlers.
    FormCreate();
    connectHandlers();

    // FormActivate() is handed over as a callback; it relies on the statement that FormCreate()
    // has already put in force.
    uikit::MdiChild::show(this, frame, uikit::MdiChild::Centred, [this] { FormActivate(); });
}

TfArxiv::~TfArxiv()
{
    // With windows A and then B opened, the pointer names B: closing A must leave it alone, and
    // closing B clears it even while A is still open.
    if (fArxiv == this)
        fArxiv = nullptr;
}

// Creates the find strip on the archive's source and copies its control pointers into this class's
// fields. The fields are second names for the strip's controls, so nothing here may delete them or
// create them anew.
void TfArxiv::createStrip()
{
    forms::FindStrip::Design design;
    design.width = 711;
    design.find.archive = true;
    // The archive's quick find never had the keyboard's ways: Enter in the
    // pattern and keys in the found list do nothing of their own.
    design.find.keyboard = false;
    design.criteria = data::archiveCriterionItems();
    design.filterFirst = true;
    design.tabToCriterion = true;
    m_strip = new forms::FindStrip(this, DM_frm->qBooks_Find_Arxiv_, design);
    const forms::QuickFind* find = m_strip->quickFind;
    PageControl1 = m_strip->PageControl1;
    TabSheet2 = m_strip->TabSheet2;
    Label1 = find->Label1;
    EditFind = find->EditFind;
    Label2 = find->Label2;
    bFind = find->bFind;
    Bevel1 = find->Bevel1;
    Label3 = find->Label3;
    rbFind1 = find->rbFind1;
    rbFind2 = find->rbFind2;
    GridFind = find->GridFind;
    TabSheet3 = m_strip->TabSheet3;
    Label6 = m_strip->Label6;
    EditFilt = m_strip->EditFilt;
    Label7 = m_strip->Label7;
    BoxFind = m_strip->BoxFind;
}

void TfArxiv::createList()
{
    PageControl = new QTabWidget(this);
    // The window is stacked by hand: the list takes 118 to 318, the navigator 322 to 347 and the
    // detail pages 352 to 466, the full window height. A change to one height has to be carried
    // through to those below it.
    PageControl->setGeometry(0, 118, 711, 200);
    AllCart = new QWidget;
    AllCart->setObjectName(QStringLiteral("AllCart"));
    PageControl->addTab(AllCart, QStringLiteral("Все карточки"));
    // Archived rows come from the catalogue card's copy: the grid corrects
    // them, it never makes new ones. The list takes the room the detail
    // lists (a few rows each) can spare; the date shows whole.
    GridAllCarts = forms::bookList(AllCart, DM_frm->tBooksArxiv_,
                                  DbGrid::defaultOptions() | DbGrid::AlwaysShowEditor | DbGrid::EditRowsOnly,
                                  {{BookColumn::Date, uikit::Controls::dateTimeWidth(this)},
                                   {BookColumn::Title, 223},
                                   {BookColumn::Publisher, 129},
                                   {BookColumn::Edition, 111},
                                   {BookColumn::Year, 121},
                                   {BookColumn::Pages, 130},
                                   {BookColumn::Summary, 287},
                                   {BookColumn::Note, 223}},
                                  {}, QRect(0, 0, 705, 140));
    GridAllCarts->setObjectName(QStringLiteral("GridAllCarts"));
    Print = Controls::button(AllCart, QStringLiteral("Печать"), QStringLiteral("Печать карточки"), QRect(620, 144, 80, 25));
    Print->setObjectName(QStringLiteral("Print"));

    // Delete is the one button here that changes data; there is no insert button, in line with the
    // grid's EditRowsOnly.
    DBNavigator1 = Controls::navigator(this, DM_frm->tBooksArxiv_,
                                       DbNavigator::First | DbNavigator::Prior | DbNavigator::Next | DbNavigator::Last
                                           | DbNavigator::Delete,
                                       {{DbNavigator::First, QStringLiteral("Первая запись")},
                                        {DbNavigator::Prior, QStringLiteral("Предыдущая запись ")},
                                        {DbNavigator::Next, QStringLiteral("Следующая запись")},
                                        {DbNavigator::Last, QStringLiteral("Последняя запись")},
                                        {DbNavigator::Delete, QStringLiteral("Удалить запись")}},
                                       QRect(4, 322, 150, 25));
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
}

// These pages are for viewing: the grids take kReadOnlyGrid, and the boxes are made read-only one
// by one because they are bound to the same source through which the list above corrects the book.
void TfArxiv::createDetails()
{
    dbkit::DataSource* books = DM_frm->tBooksArxiv_;
    PageControl3 = new QTabWidget(this);
    PageControl3->setGeometry(0, 352, 711, 114);
    PageControl3->setUsesScrollButtons(false);

    TabSheet7 = new QWidget;
    PageControl3->addTab(TabSheet7, QStringLiteral("Автор"));
    grAutors = Controls::grid(TabSheet7, DM_frm->tAutorsBookArxiv_, kReadOnlyGrid,
                              {{QStringLiteral("Autors"), 393}, {QStringLiteral("Категория"), 255}},
                              QStringLiteral("Список авторов книги"), QRect(2, 2, 700, 82));
    grAutors->setObjectName(QStringLiteral("grAutors"));

    TabSheet8 = new QWidget;
    PageControl3->addTab(TabSheet8, QStringLiteral("Фонд"));
    Label29 = Controls::label(TabSheet8, QStringLiteral("Авторский знак"), {8, 2});
    // Finds the row of tAutorsSign_ whose CODE_AUTORS_SIGN equals the book's CODE_AUTOR_SIGN and
    // shows that row's AUTORS_SIGN. The two key names differ by one S.
    eAutorSign = Controls::lookupBox(TabSheet8, books, QStringLiteral("CODE_AUTOR_SIGN"),
                                     {DM_frm->tAutorsSign_, QStringLiteral("CODE_AUTORS_SIGN"), QStringLiteral("AUTORS_SIGN")},
                                     QStringLiteral("Авторский знак"), QRect(8, 16, 110, 21));
    eAutorSign->setObjectName(QStringLiteral("eAutorSign"));
    // Set on its own because the loop below takes DbEdit pointers.
    eAutorSign->setReadOnly(true);
    Label11 = Controls::label(TabSheet8, QStringLiteral("Штрих-код"), {126, 2});
    eAccentCode = Controls::edit(TabSheet8, books, QStringLiteral("CODE_BOOK"), QStringLiteral("Штрих-код"),
                                 QRect(126, 16, 90, 21));
    Label28 = Controls::label(TabSheet8, QStringLiteral("Копии"), {8, 42});
    eAmountCopies = Controls::edit(TabSheet8, books, QStringLiteral("AMOUNT_COPIES"),
                                   QStringLiteral("Количество экземпляров книги"), QRect(8, 56, 60, 21));
    Label27 = Controls::label(TabSheet8, QStringLiteral("Тома"), {76, 42});
    eAmountVolumes = Controls::edit(TabSheet8, books, QStringLiteral("AMOUNT_VOLUMES"),
                                    QStringLiteral("Нумеризация томов с указанием числа страниц"), QRect(76, 56, 140, 21));
    Label24 = Controls::label(TabSheet8, QStringLiteral("Классификационный индекс:"), {226, 2});
    // Controls on the panel are placed from its corner: eIndex at 6 stands at 226 + 6 = 232 on the
    // page. The panel ends at 476, which leaves 8 before the number grid at 484.
    Panel1 = Controls::raisedFrame(TabSheet8, QRect(226, 16, 250, 66));
    Label30 = Controls::label(Panel1, QStringLiteral("основной"), {6, 4});
    eIndex = Controls::edit(Panel1, books, QStringLiteral("INDE_"), QStringLiteral("Классификационный индекс основной"),
                            QRect(6, 18, 115, 21));
    Label23 = Controls::label(Panel1, QStringLiteral("дополнительный"), {128, 4});
    ePaddingIndex = Controls::edit(Panel1, books, QStringLiteral("PADDING_INDEX"),
                                   QStringLiteral("Классификационный индекс дополнительный"), QRect(128, 18, 115, 21));
    // A new edit box on this page has to join this list, or it stays bound to the book without the
    // read-only mark.
    for (uikit::DbEdit* e : {eAccentCode, eAmountCopies, eAmountVolumes, eIndex, ePaddingIndex})
        e->setReadOnly(true);
    grInvNumber = Controls::grid(TabSheet8, DM_frm->tBETW_INV_NUMBERArxiv_, kReadOnlyGrid,
                                 {{QStringLiteral("INV_NUMBER"), 200, QStringLiteral("Инвентарный номер")}}, QStringLiteral("Список инвентарных номеров"),
                                 QRect(484, 2, 220, 82));
    grInvNumber->setObjectName(QStringLiteral("grInvNumber"));

    TabSheet4 = new QWidget;
    // The "e" of the middle word is the Latin letter, as the page was always titled.
    PageControl3->addTab(TabSheet4, QStringLiteral("Рубрика,с") + QLatin1Char('e') + QStringLiteral("рия,предмет"));
    grHeading = Controls::grid(TabSheet4, DM_frm->tBETW_HEADINGArxiv_, kReadOnlyGrid, {{QStringLiteral("Heading"), 214}},
                               QStringLiteral("Список рубрик"), QRect(2, 2, 232, 82));
    grSeries = Controls::grid(TabSheet4, DM_frm->tBetw_SeriesArxiv_, kReadOnlyGrid, {{QStringLiteral("Серии"), 212}},
                              QStringLiteral("Список серий"), QRect(238, 2, 230, 82));
    grPredmet = Controls::grid(TabSheet4, DM_frm->tBetw_PredmetArxiv_, kReadOnlyGrid, {{QStringLiteral("Predmet"), 200}},
                               QStringLiteral("Список предметов "), QRect(472, 2, 232, 82));
    grHeading->setObjectName(QStringLiteral("grHeading"));
    grSeries->setObjectName(QStringLiteral("grSeries"));
    grPredmet->setObjectName(QStringLiteral("grPredmet"));
    PageControl3->setCurrentWidget(TabSheet7);
}

// Gives each listed control the name of its field through the macro's # operator, so renaming a
// field also changes the name by which the object can be looked up. The strip's controls are
// listed too, which replaces any name the strip gave them.
void TfArxiv::nameControls()
{
#define AW_NAME(control) {control, #control}
    // Converting the pointers to QObject* needs each control's complete type, so a forward
    // declaration is not enough here.
    const std::pair<QObject*, const char*> names[] = {
        AW_NAME(PageControl1), AW_NAME(TabSheet2), AW_NAME(Label1), AW_NAME(EditFind), AW_NAME(Label2),
        AW_NAME(bFind), AW_NAME(Bevel1), AW_NAME(Label3), AW_NAME(rbFind1), AW_NAME(rbFind2), AW_NAME(GridFind),
        AW_NAME(TabSheet3), AW_NAME(Label6), AW_NAME(EditFilt), AW_NAME(Label7), AW_NAME(BoxFind),
        AW_NAME(PageControl), AW_NAME(AllCart), AW_NAME(GridAllCarts), AW_NAME(Print), AW_NAME(DBNavigator1),
        AW_NAME(PageControl3), AW_NAME(TabSheet7), AW_NAME(grAutors), AW_NAME(TabSheet8), AW_NAME(Label29),
        AW_NAME(eAutorSign), AW_NAME(Label11), AW_NAME(eAccentCode), AW_NAME(Label28), AW_NAME(eAmountCopies),
        AW_NAME(Label27), AW_NAME(eAmountVolumes), AW_NAME(Label24), AW_NAME(Panel1), AW_NAME(Label30),
        AW_NAME(eIndex), AW_NAME(Label23), AW_NAME(ePaddingIndex), AW_NAME(grInvNumber), AW_NAME(TabSheet4),
        AW_NAME(grHeading), AW_NAME(grSeries), AW_NAME(grPredmet),
    };
#undef AW_NAME
    // The pointers are used unchecked, so a control has to be created before its entry in the
    // table is reached.
    for (const auto& [control, name] : names)
        control->setObjectName(QString::fromLatin1(name));
}

void TfArxiv::connectHandlers()
{
    using uikit::on;
    // Enter presses the focused button, as Space does.
    for (QPushButton* b : {bFind, Print})
        b->setAutoDefault(true);
    // The criterion box is placed again on whichever page comes to the front; the full list is put
    // back just for the search page. The test compares the widget, not the index, so it holds
    // whatever order the strip gives its pages.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        m_strip->placeCriterionBox();
        if (PageControl1->currentWidget() == TabSheet2)
            uikit::guarded([this] { TabSheet2Show(); });
    });
    // The quick find connects its own controls; this window adds handlers for the filter box, the
    // criterion and the print button.
    m_strip->quickFind->connectHandlers();
    on(EditFilt, &QLineEdit::textChanged, this, &TfArxiv::EditFiltChange);
    on(BoxFind, &QComboBox::currentIndexChanged, this, &TfArxiv::BoxFindChange);
    on(Print, &QPushButton::clicked, this, &TfArxiv::PrintClick);
}

void TfArxiv::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The pages have their place only once the page control is shown.
    m_strip->placeCriterionBox();
}

void TfArxiv::closeEvent(QCloseEvent* event)
{
    // FormClose() does no work here, so unlike the catalogue window, which posts at this point, it
    // has nothing that could fail and hold the window open.
    uikit::MdiChild::closeAfter(event, [this] { FormClose(); });
}

void TfArxiv::FormCreate()
{
    // The archive list may still carry the filter of an earlier window, so the plain statement is
    // put back. An archive window that is already open gets the same reset.
    DM_frm->replaceBookList(DM_frm->tBooksArxiv, data::kArchiveBooks);
    rbFind1->setChecked(true);
    // Keeps the starting criterion from emitting currentIndexChanged; on a connected window
    // BoxFindChange() would answer it by emptying both patterns.
    const QSignalBlocker quiet(BoxFind);
    BoxFind->setCurrentIndex(0);
}

void TfArxiv::FormActivate()
{
    // Unlike FormCreate() and TabSheet2Show(), which put kArchiveBooks back, this runs the current
    // statement again.
    DM_frm->reopenBookList(DM_frm->tBooksArxiv);
}

void TfArxiv::FormClose()
{
    // The archive list keeps its last statement; the next archive window
    // resets it when it is created.
}

void TfArxiv::TabSheet2Show()
{
    DM_frm->replaceBookList(DM_frm->tBooksArxiv, data::kArchiveBooks);
}

// Runs at each change of the text, so typing three letters narrows the list three times. The
// criterion goes over as a position in BoxFind, which makes the order of its items part of the
// agreement with filterBookList(). The flag is true for the archive, where the catalogue window
// passes false.
void TfArxiv::EditFiltChange()
{
    DM_frm->filterBookList(BoxFind->currentIndex(), EditFilt->text(), true, data::kArchiveBooksUnordered);
}

// BoxFind already stands at the new criterion when this runs. With "abc" in the filter box,
// clearing it calls EditFiltChange() once, with the new position and an empty pattern; a box that
// is already empty emits nothing and the list stays as it is.
void TfArxiv::BoxFindChange()
{
    // Each emptying that changes the text runs its box's handler.
    EditFilt->clear();
    EditFind->clear();
}

void TfArxiv::PrintClick()
{
    // The report is a local object and ends with this method, so it has to be done with the data
    // set when preview() returns. It reads the data set behind the grid, so a filter in force
    // limits the printout too.
    reports::TfQvickRep form(this);
    form.setTitle(kPrintTitle);
    form.setDataset(DM_frm->tBooksArxiv);
    form.preview();
}
