/*
 * Shows books by faculty on three pages: a cascade of four lists that narrows down to a subject's
 * books, grids for editing the lists themselves, and a filtered book list. The datasets live in
 * DM_frm and are shared, so the book list is swapped as pages change and put back when the window
 * closes. In the cascade, a click or a keyboard move requeries the list below and closes those
 * further down. The m_...For members remember which code each lower list was opened on, and
 * follows() compares them with the current row to decide whether a requery is due.
 */
#include "faculty/Faculti.h"

#include "data/Criteria.h"
#include "data/DM.h"
#include "data/FacultyStatements.h"
#include "forms/Add.h"
#include "reports/TfQvickRepFaculti.h"
#include "uikit/Controls.h"
#include "uikit/DbGrid.h"
#include "uikit/DbLookupComboBox.h"
#include "uikit/DbNavigator.h"
#include "uikit/Handler.h"
#include "uikit/Look.h"
#include "uikit/MdiChild.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

// The window now open, or null. The constructor sets it and the destructor clears it.
TfFaculti* fFaculti = nullptr;

using uikit::Controls;
using uikit::DbGrid;
using uikit::DbNavigator;

namespace {

// A cascade list: read-only, no title row, no row indicator, hand cursor.
DbGrid* cascadeList(QWidget* parent, dbkit::DataSource* source, const QString& field, QRect geometry)
{
    // The single column is 4 pixels narrower than the list: 168 for a list 172 wide.
    DbGrid* grid = Controls::grid(parent, source, DbGrid::GridLines, {{field, geometry.width() - 4}}, {}, geometry);
    // Set on the viewport because that is the widget under the mouse in a scroll area.
    grid->viewport()->setCursor(Qt::PointingHandCursor);
    return grid;
}

// The book list of the pages "Статистика" and "Книги". Books are made in the
// catalogue card: these grids correct rows, never add them.
DbGrid* bookList(QWidget* parent, QRect geometry)
{
    return Controls::grid(parent, DM_frm->tBooks_,
                          DbGrid::TitleRow | DbGrid::RowIndicator | DbGrid::Editing | DbGrid::AlwaysShowEditor
                              | DbGrid::ColumnResize | DbGrid::GridLines | DbGrid::TabMovesCells
                              | DbGrid::EditRowsOnly,
                          {{QStringLiteral("NAME_BOOK"), 220},
                           {QStringLiteral("Issue")},
                           {QStringLiteral("Publishing"), 132},
                           {QStringLiteral("Year"), 99},
                           {QStringLiteral("AMOUNT_PAGES"), 116},
                           {QStringLiteral("SUMMARY"), 131},
                           {QStringLiteral("NOTE"), 121}},
                          QStringLiteral("Список книг"), geometry);
}

DbNavigator* insertDelete(QWidget* parent, dbkit::DataSource* source, QRect geometry)
{
    return Controls::navigator(parent, source, DbNavigator::Insert | DbNavigator::Delete, {}, geometry);
}

// The code at the current row of a cascade list; 0 when the list is closed
// or empty.
int currentCode(dbkit::Dataset* list, const QString& field)
{
    // The test comes before the field is read, so callers need not check for a closed or empty
    // list. They then requery with code 0.
    if (!list->active() || list->isEmpty())
        return 0;
    return list->field(field)->asInt();
}

// Closes a cascade list and opens it on the rows of `code`.
void requery(dbkit::Query* list, int code)
{
    // The parameter is set while the query is closed, so the new code takes effect with open().
    // Every row of the old code is gone afterwards.
    list->close();
    list->setParam(QStringLiteral("code"), code);
    list->open();
}

} // namespace

// The order matters. The pages come first, since nameLabels() and FormCreate() use their widgets.
// Handlers are connected last, so that filling the boxes and choosing the page does not set them
// off; for the same reason TabSheet1Show() is called by hand here. The window is shown only when
// complete.
TfFaculti::TfFaculti(QMdiArea* frame)
{
    fFaculti = this;
    setObjectName(QStringLiteral("fFaculti"));
    setWindowTitle(QStringLiteral("Факультет"));
    uikit::Look::applyWindowFont(this);
    setFixedSize(713, 469);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 0, 713, 434);
    createStatistics();
    createSettings();
    createBooks();
    createBottomStrip();
    nameLabels();
    FormCreate();
    PageControl1->setCurrentWidget(TabSheet1);
    TabSheet1Show();
    connectHandlers();

    uikit::MdiChild::show(this, frame);
}

TfFaculti::~TfFaculti()
{
    // Another window may have taken over the pointer since; only the window it still names clears
    // it.
    if (fFaculti == this)
        fFaculti = nullptr;
}

// Lays the four cascade lists side by side, each bound to its own source, with the book grid under
// them. The books shown come from the shared tBooks, the same source the page "Книги" uses.
void TfFaculti::createStatistics()
{
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Статистика"));
    Label1 = Controls::label(TabSheet1, QStringLiteral("Факультет"), {4, 4});
    DBGrid1 = cascadeList(TabSheet1, DM_frm->tFaculti_, QStringLiteral("FACULTY"), QRect(4, 20, 172, 170));
    Label2 = Controls::label(TabSheet1, QStringLiteral("Кафедра"), {180, 4});
    grSubFaculti = cascadeList(TabSheet1, DM_frm->qSubFaculty_, QStringLiteral("SubFaculti"), QRect(180, 20, 172, 170));
    Label3 = Controls::label(TabSheet1, QStringLiteral("Специальность"), {356, 4});
    DBGrid3 = cascadeList(TabSheet1, DM_frm->qSpethial_, QStringLiteral("Spethial"), QRect(356, 20, 172, 170));
    Label4 = Controls::label(TabSheet1, QStringLiteral("Предмет"), {532, 4});
    DBGrid4 = cascadeList(TabSheet1, DM_frm->qPredmet_, QStringLiteral("Predmet"), QRect(532, 20, 172, 170));
    DBGrid7 = bookList(TabSheet1, QRect(4, 196, 700, 206));
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    grSubFaculti->setObjectName(QStringLiteral("grSubFaculti"));
    DBGrid3->setObjectName(QStringLiteral("DBGrid3"));
    DBGrid4->setObjectName(QStringLiteral("DBGrid4"));
    DBGrid7->setObjectName(QStringLiteral("DBGrid7"));
}

// Three editable grids, one for each level. The second column of each names the entry it belongs
// to in the level above, which is why DBGrid6CellClick() reopens the lower list after a change in
// the upper one.
void TfFaculti::createSettings()
{
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Настройка"));
    DBGrid5 = Controls::grid(TabSheet2, DM_frm->tSubFaculti_, DbGrid::defaultOptions(),
                             {{QStringLiteral("SUBFACULTY"), 310}, {QStringLiteral("Faculti"), 306}}, {},
                             QRect(4, 4, 650, 128));
    DBNavigator4 = insertDelete(TabSheet2, DM_frm->tSubFaculti_, QRect(658, 4, 46, 25));
    bFaculty = Controls::dots(TabSheet2, QStringLiteral("Новый факультет"), {670, 34});
    DBGrid6 = Controls::grid(TabSheet2, DM_frm->tSpethial_, DbGrid::defaultOptions(),
                             {{QStringLiteral("SPETHIAL"), 316}, {QStringLiteral("SubFaculti"), 303}}, {},
                             QRect(4, 136, 650, 128));
    DBNavigator1 = insertDelete(TabSheet2, DM_frm->tSpethial_, QRect(658, 136, 46, 25));
    DBGrid8 = Controls::grid(TabSheet2, DM_frm->tBetw_, DbGrid::defaultOptions(),
                             {{QStringLiteral("Predmet"), 320}, {QStringLiteral("Spethial"), 301}}, {},
                             QRect(4, 268, 650, 132));
    DBNavigator3 = insertDelete(TabSheet2, DM_frm->tBetw_, QRect(658, 268, 46, 25));
    BitBtn1 = Controls::dots(TabSheet2, QStringLiteral("Новый предмет"), {670, 298});
    DBGrid5->setObjectName(QStringLiteral("DBGrid5"));
    DBGrid6->setObjectName(QStringLiteral("DBGrid6"));
    DBGrid8->setObjectName(QStringLiteral("DBGrid8"));
    DBNavigator4->setObjectName(QStringLiteral("DBNavigator4"));
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator3->setObjectName(QStringLiteral("DBNavigator3"));
    bFaculty->setObjectName(QStringLiteral("bFaculty"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
}

// The book grid stands above the subjects in tBetw_Predmet, with the filter boxes to the right.
void TfFaculti::createBooks()
{
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Книги"));
    GridAllCarts = bookList(TabSheet3, QRect(4, 4, 700, 250));
    GridAllCarts->setObjectName(QStringLiteral("GridAllCarts"));
    DBGrid2 = Controls::grid(TabSheet3, DM_frm->tBetw_Predmet_, DbGrid::defaultOptions(),
                             {{QStringLiteral("Predmet"), 187}}, {}, QRect(4, 260, 230, 140));
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    Label5 = Controls::label(TabSheet3, QStringLiteral("Предмет"), {242, 262});
    // The box edits CODE_PREDMET of the current tBetw_Predmet row and offers the PREDMET names
    // from tPredmet. The pair is unpacked into locals first because a structured binding cannot
    // assign to existing members.
    auto [box, dots] = Controls::lookupBoxWithDots(
        TabSheet3, DM_frm->tBetw_Predmet_, QStringLiteral("CODE_PREDMET"),
        {DM_frm->tPredmet_, QStringLiteral("CODE_PREDMET"), QStringLiteral("PREDMET")}, {}, QRect(242, 278, 200, 21),
        QStringLiteral("Новый предмет"));
    DBLookupComboBox1 = box;
    bPredmet = dots;
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    bPredmet->setObjectName(QStringLiteral("bPredmet"));
    DBNavigator6 = insertDelete(TabSheet3, DM_frm->tBetw_Predmet_, QRect(242, 306, 46, 25));
    DBNavigator6->setObjectName(QStringLiteral("DBNavigator6"));

    Label6 = Controls::label(TabSheet3, QStringLiteral("Образец"), {480, 262});
    EditFilt = new QLineEdit(TabSheet3);
    EditFilt->setObjectName(QStringLiteral("EditFilt"));
    EditFilt->setToolTip(QStringLiteral("Образец для фильтра"));
    EditFilt->setGeometry(480, 278, 220, 21);
    uikit::Look::applyPatternBox(EditFilt);
    Label7 = Controls::label(TabSheet3, QStringLiteral("Критерий фильтра"), {480, 306});
    BoxFind = new QComboBox(TabSheet3);
    BoxFind->setObjectName(QStringLiteral("BoxFind"));
    BoxFind->setEditable(false);
    BoxFind->setToolTip(QStringLiteral("Критерий"));
    // The position of an item is what EditFiltChange() hands to filterBookList(), so this list
    // must keep the order that method expects.
    BoxFind->addItems(data::criterionItems());
    BoxFind->setMaxVisibleItems(14);
    uikit::Look::applyComboBox(BoxFind);
    BoxFind->setGeometry(480, 322, 220, 21);
}

void TfFaculti::createBottomStrip()
{
    // The navigator and Print are children of the window, not of a page, so they stay in place
    // when the page changes. Only Print is hidden, on the page "Книги".
    nBooks = Controls::navigator(this, DM_frm->tBooks_,
                                 DbNavigator::First | DbNavigator::Prior | DbNavigator::Next | DbNavigator::Last,
                                 {{DbNavigator::First, QStringLiteral("Первая запись")},
                                  {DbNavigator::Prior, QStringLiteral("Предыдущая запись ")},
                                  {DbNavigator::Next, QStringLiteral("Следующая запись")},
                                  {DbNavigator::Last, QStringLiteral("Последняя запись")}},
                                 QRect(4, 438, 120, 25));
    nBooks->setObjectName(QStringLiteral("nBooks"));
    Print = Controls::button(this, QStringLiteral("Печать"), QStringLiteral("Печать карточки"), QRect(630, 438, 75, 25));
    Print->setObjectName(QStringLiteral("Print"));
}

// Must run after all three pages are built, since it dereferences labels from two of them.
void TfFaculti::nameLabels()
{
    const std::pair<QLabel*, const char*> labels[] = {{Label1, "Label1"}, {Label2, "Label2"}, {Label3, "Label3"},
                                                      {Label4, "Label4"}, {Label5, "Label5"}, {Label6, "Label6"},
                                                      {Label7, "Label7"}};
    for (const auto& [label, name] : labels)
        label->setObjectName(QString::fromLatin1(name));
}

void TfFaculti::connectHandlers()
{
    using uikit::on;
    // Notes that a row is being posted, however the post came about. By the time
    // DBGrid6CellClick() runs, the row may no longer be in editing state, and these flags are then
    // the only trace of the change. With the window as context, the connections end with it
    // although the datasets live on in DM_frm.
    connect(DM_frm->tSubFaculti, &dbkit::Dataset::aboutToPost, this, [this] { m_subPosted = true; });
    connect(DM_frm->tSpethial, &dbkit::Dataset::aboutToPost, this, [this] { m_spethialPosted = true; });
    // The page "Настройка" has no branch: going there leaves the book list and the Print button as
    // the previous page set them.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (PageControl1->currentWidget() == TabSheet1)
            uikit::guarded([this] { TabSheet1Show(); });
        else if (PageControl1->currentWidget() == TabSheet3)
            uikit::guarded([this] { TabSheet3Show(); });
    });
    // A mouse release requeries every time, even on the row already current, while the move
    // handlers below go through a check first.
    on(DBGrid1, &DbGrid::mouseReleased, this, &TfFaculti::DBGrid1MouseUp);
    on(grSubFaculti, &DbGrid::mouseReleased, this, &TfFaculti::grSubFacultiMouseUp);
    on(DBGrid3, &DbGrid::mouseReleased, this, &TfFaculti::grSpethiaMouseUp);
    on(DBGrid4, &DbGrid::mouseReleased, this, &TfFaculti::DBGrid4MouseUp);
    // The keyboard (arrows, PageDown, Home) moves a list as a click does.
    const std::pair<dbkit::DataSource*, void (TfFaculti::*)()> moves[] = {
        {DM_frm->tFaculti_, &TfFaculti::facultyMoved},
        {DM_frm->qSubFaculty_, &TfFaculti::subFacultyMoved},
        {DM_frm->qSpethial_, &TfFaculti::spethialMoved},
        {DM_frm->qPredmet_, &TfFaculti::predmetMoved},
    };
    // The handler is copied into the outer lambda because the array is local and gone after this
    // method. The inner lambda may capture by reference, as it is used within the call.
    for (const auto& [source, handler] : moves)
        connect(source, &dbkit::DataSource::dataChanged, this, [this, handler] { uikit::guarded([&] { (this->*handler)(); }); });
    for (DbGrid* grid : {DBGrid5, DBGrid6, DBGrid8})
        on(grid, &DbGrid::cellClicked, this, &TfFaculti::DBGrid6CellClick);
    // Enter presses the focused button, as Space does.
    for (QPushButton* b : {bFaculty, BitBtn1, bPredmet, Print})
        b->setAutoDefault(true);
    on(bFaculty, &QPushButton::clicked, this, &TfFaculti::bFacultyClick);
    // Both buttons add a subject, one from the page "Настройка" and one from "Книги".
    for (QPushButton* b : {BitBtn1, bPredmet})
        on(b, &QPushButton::clicked, this, &TfFaculti::bPredmetClick);
    on(EditFilt, &QLineEdit::textChanged, this, &TfFaculti::EditFiltChange);
    on(BoxFind, &QComboBox::currentIndexChanged, this, &TfFaculti::BoxFindChange);
    on(Print, &QPushButton::clicked, this, &TfFaculti::PrintClick);
}

void TfFaculti::closeEvent(QCloseEvent* event)
{
    uikit::MdiChild::closeAfter(event, [this] { FormClose(); });
}

// Selects the first criterion with signals blocked, so that the choice does not count as a change
// made by the librarian.
void TfFaculti::FormCreate()
{
    const QSignalBlocker quiet(BoxFind);
    BoxFind->setCurrentIndex(0);
}

void TfFaculti::FormClose()
{
    // Every window bound to the book list sees every book again.
    DM_frm->replaceBookList(DM_frm->tBooks, data::kFacultyAllBooks);
}

void TfFaculti::TabSheet1Show()
{
    // The page starts with no books; they appear once a subject is chosen in DBGrid4.
    DM_frm->replaceBookList(DM_frm->tBooks, data::kNoBooks);
    Print->show();
}

void TfFaculti::TabSheet3Show()
{
    // This replaces the books of the subject chosen on the page "Статистика"; going back there
    // starts from an empty list again.
    DM_frm->replaceBookList(DM_frm->tBooks, data::kFacultyAllBooks);
    Print->hide();
}

// Opens the second list for the current faculty and closes the two below it. For faculty 7,
// m_subFor becomes 7, qSubFaculty opens with code 7, and the other two codes become kClosed.
void TfFaculti::DBGrid1MouseUp()
{
    // The codes are stored before any list is reopened. If reopening reports a move, the handlers
    // then compare against the new codes and do not requery a second time or open a list that is
    // about to close.
    m_subFor = currentCode(DM_frm->tFaculti, QStringLiteral("CODE_FACULTY"));
    m_spethialFor = m_predmetFor = kClosed;
    requery(DM_frm->qSubFaculty, m_subFor);
    DM_frm->qSpethial->close();
    DM_frm->qPredmet->close();
}

// The same step one level down: qSpethial is opened for the current row and qPredmet closed. The
// book list is not touched, so it may still show the books of the subject chosen earlier.
void TfFaculti::grSubFacultiMouseUp()
{
    m_spethialFor = currentCode(DM_frm->qSubFaculty, QStringLiteral("CODE_SUBFACULTY"));
    m_predmetFor = kClosed;
    requery(DM_frm->qSpethial, m_spethialFor);
    DM_frm->qPredmet->close();
}

// The last requery of the cascade; below qPredmet there is only the book list, which changes when
// a subject is chosen.
void TfFaculti::grSpethiaMouseUp()
{
    m_predmetFor = currentCode(DM_frm->qSpethial, QStringLiteral("CODE_SPETHIA"));
    requery(DM_frm->qPredmet, m_predmetFor);
}

void TfFaculti::DBGrid4MouseUp()
{
    // m_booksFor is remembered so that predmetMoved() can tell a real move from a repeated notice
    // for the same subject.
    m_booksFor = currentCode(DM_frm->qPredmet, QStringLiteral("CODE_PREDMET"));
    DM_frm->replaceBookList(DM_frm->tBooks, data::booksOfSubject(m_booksFor));
}

// A list below follows the row above it however that row moved: while the
// librarian walks the list above (it has the focus), and whenever the list
// below shows the rows of another entry than the current one. Otherwise the
// lists and the report's heading would name two different faculties.
bool TfFaculti::follows(DbGrid* upper, dbkit::Dataset* list, const QString& field, int shownFor) const
{
    // Moves reported while the dataset says it is walking are ignored, so they cause no requery.
    if (list->walking())
        return false;
    const int code = currentCode(list, field);
    // With the focus in the upper list, a closed list below is opened as well. Moving from faculty
    // 3 to 5 while m_subFor is 3 gives true; a notice that leaves the row on 3 gives false.
    if (upper->hasFocus() && isActiveWindow())
        return code != shownFor || shownFor == kClosed;
    // Without the focus, a closed list below stays closed. An open one is requeried only when its
    // code no longer matches: shown for 3 with the current row on 5 gives true.
    return shownFor != kClosed && code != shownFor;
}

// Runs on every dataChanged of the source, not only on moves, so follows() has to filter out
// notices that leave the code as it was.
void TfFaculti::facultyMoved()
{
    if (follows(DBGrid1, DM_frm->tFaculti, QStringLiteral("CODE_FACULTY"), m_subFor))
        DBGrid1MouseUp();
}

void TfFaculti::subFacultyMoved()
{
    if (follows(grSubFaculti, DM_frm->qSubFaculty, QStringLiteral("CODE_SUBFACULTY"), m_spethialFor))
        grSubFacultiMouseUp();
}

void TfFaculti::spethialMoved()
{
    if (follows(DBGrid3, DM_frm->qSpethial, QStringLiteral("CODE_SPETHIA"), m_predmetFor))
        grSpethiaMouseUp();
}

// Does not use follows(): without the focus in DBGrid4 nothing happens, even if the codes differ.
// The check for an open, filled list keeps a code of 0 from replacing the books on view.
void TfFaculti::predmetMoved()
{
    // The book list keeps the last subject's books when the subject list is
    // reopened or closed; it follows the librarian's moves in it.
    if (DBGrid4->hasFocus() && isActiveWindow() && DM_frm->qPredmet->active() && !DM_frm->qPredmet->isEmpty()
        && currentCode(DM_frm->qPredmet, QStringLiteral("CODE_PREDMET")) != m_booksFor)
        DBGrid4MouseUp();
}

// Serves all three grids of the page "Настройка" and does not look at which one was clicked.
// Posting goes from the upper level to the lower, then the changed list and the one below it are
// reopened to renew the names they show. If only tSubFaculti was changed, it is posted, then it
// and tSpethial are reopened, and tBetw is left alone.
void TfFaculti::DBGrid6CellClick()
{
    // Everything pending is posted before any list is reopened: reopening a
    // list drops its unposted row, and what the librarian just typed with it.
    dbkit::Dataset* sub = DM_frm->tSubFaculti;
    dbkit::Dataset* spethial = DM_frm->tSpethial;
    dbkit::Dataset* betw = DM_frm->tBetw;
    // A click on another row has already posted the row it left: that
    // counts as pending too, or its look-ups below would stay stale.
    const bool subPending = sub->editing() || m_subPosted;
    const bool spethialPending = spethial->editing() || m_spethialPosted;
    m_subPosted = m_spethialPosted = false;
    if (subPending)
        sub->post();
    // tSpethial is reopened when either level is pending, so its own edits are posted in both
    // cases.
    if ((subPending || spethialPending) && spethial->editing())
        spethial->post();
    // tBetw is reopened only when tSpethial is pending. Otherwise an unposted row in it is neither
    // posted nor dropped and can be edited further.
    if (spethialPending && betw->editing())
        betw->post();
    if (subPending) {
        DM_frm->reopenList(sub, QStringLiteral("CODE_SUBFACULTY"));
        DM_frm->reopenList(spethial, QStringLiteral("CODE_SPETHIA"));
    }
    if (spethialPending) {
        DM_frm->reopenList(spethial, QStringLiteral("CODE_SPETHIA"));
        DM_frm->reopenList(betw, {});
    }
}

void TfFaculti::bFacultyClick()
{
    TfAdd::open(TfAdd::Faculti, uikit::MdiChild::frameOf(this));
}

void TfFaculti::bPredmetClick()
{
    TfAdd::open(TfAdd::Predmet, uikit::MdiChild::frameOf(this));
}

// Runs on every keystroke and filters by the criterion's position in BoxFind together with the
// whole text typed so far.
void TfFaculti::EditFiltChange()
{
    DM_frm->filterBookList(BoxFind->currentIndex(), EditFilt->text(), false, data::kFacultyUnfiltered);
}

void TfFaculti::BoxFindChange()
{
    // Clearing a non-empty pattern emits textChanged, and so EditFiltChange() runs with the new
    // criterion and an empty text. If the box was already empty, no signal comes and the book list
    // stays as it is.
    EditFilt->clear();
}

void TfFaculti::PrintClick()
{
    // The report form is a local object, so it lasts only until preview() returns.
    reports::TfQvickRepFaculti form(this);
    form.preview();
}
