// The controls of the search window and where they stand. The window has a
// fixed size, so controls are placed at designed positions.

#include "search/Search.h"
#include "data/DM.h"
#include "data/Criteria.h"
#include "forms/BookList.h"
#include "forms/QuickFind.h"
#include "uikit/Controls.h"
#include "uikit/DbEdit.h"
#include "uikit/DbGrid.h"
#include "uikit/DbImage.h"
#include "uikit/DbLookupComboBox.h"
#include "uikit/Look.h"
#include "uikit/MultiRowTabWidget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using forms::BookColumn;
using uikit::Controls;
using uikit::DbGrid;

namespace {

// Creates the controls of the search window, places them and stores their pointers in the members
// that the rest of the class works with. The constructor calls the create methods first and
// nameControls last, because naming reads pointers the others have set. createFilterPage does the
// most: it fills the six Reference records from a table, tying a tab's controls to a look-up query
// and a reference list of the data module, and then copies the pointers into the named members.
// The small helpers at the top give boxes and buttons a common look. Control positions are
// relative to the parent widget, be it a page, a frame or the window.
QString tr8(const char* text) { return QString::fromUtf8(text); }

QLabel* label(QWidget* parent, const char* text, int x, int y)
{
    return Controls::label(parent, tr8(text), {x, y});
}

// A box where a pattern is typed.
QLineEdit* patternBox(QWidget* parent, QRect geometry)
{
    auto* e = new QLineEdit(parent);
    e->setGeometry(geometry);
    uikit::Look::applyPatternBox(e);
    return e;
}

// A read-only box that shows a count.
QLineEdit* countBox(QWidget* parent, QRect geometry)
{
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    // Tab passes over the box, but a click still gives it focus, so the number can be selected and
    // copied.
    e->setFocusPolicy(Qt::ClickFocus);
    e->setGeometry(geometry);
    uikit::Look::applyComboBox(e);
    return e;
}

QComboBox* listBox(QWidget* parent, const QStringList& items, QRect geometry)
{
    auto* c = new QComboBox(parent);
    // The items go in before the view is measured below, since the width is taken from their text.
    c->addItems(items);
    // The whole list shows without scrolling, even for the longest mode box with its nine entries.
    c->setMaxVisibleItems(int(items.size()));
    c->setGeometry(geometry);
    // The list drops down as wide as its longest item.
    c->view()->setMinimumWidth(c->view()->sizeHintForColumn(0) + 24);
    uikit::Look::applyComboBox(c);
    return c;
}

QPushButton* button(QWidget* parent, const char* text, const char* hint, QRect geometry)
{
    // A null hint becomes an empty string, as with the three filter buttons, so tr8 is not called
    // without a text.
    QPushButton* b = Controls::button(parent, tr8(text), hint ? tr8(hint) : QString(), geometry);
    b->setAutoDefault(true);  // Enter presses the focused button
    return b;
}

// The position in this list is the mode number, so the order must agree with the mode constants in
// data. Entries 1 to 3 select by the active rows, the selected active rows or the list entry;
// entries 4 to 6 are their opposites in the same order. Entry 2 takes the selected active rows,
// for example, and entry 5 takes all but those.
const QStringList kModes = {
    QStringLiteral("нет"),
    QStringLiteral("для активных"),
    QStringLiteral("для выбранных активных"),
    QStringLiteral("для списка"),
    QStringLiteral("для всех(кроме активных)"),
    QStringLiteral("для всех(кроме  выбранных активных)"),
    QStringLiteral("для всех(кроме списка)"),
};

} // namespace

// Builds the quick find page by describing it in a Design and leaving the making of the controls
// to forms::QuickFind. The handlers of that part are connected later, through m_quickFind in
// connectHandlers.
void TfSearch::createQuickFindPage()
{
    // Created without a parent because addTab hands the page to the tab widget, which then owns
    // it.
    TabSheet2 = new QWidget;
    PageControl1->addTab(TabSheet2, QStringLiteral("Поиск"));
    forms::QuickFind::Design design;
    design.patternLabel = {8, 8};
    design.pattern = QRect(8, 24, 250, 21);
    design.criterionLabel = {8, 52};
    design.criterion = QRect(8, 68, 166, 21);
    design.criteria = data::criterionItems();
    design.findButton = QRect(180, 66, 78, 25);
    design.findIsDefault = true;
    // The frame encloses the two radio buttons below: they span x 16 to 252 and y 126 to 172,
    // inside its 8 to 258 and 100 to 184. Move or resize the three rectangles together.
    design.bevel = QRect(8, 100, 250, 84);
    design.startLabel = {16, 106};
    design.startOnKey = QRect(16, 126, 236, 20);
    design.startOnButton = QRect(16, 152, 236, 20);
    design.foundOptions = DbGrid::RowIndicator | DbGrid::ColumnResize | DbGrid::GridLines;
    design.found = QRect(266, 6, 430, 178);
    design.foundWidth = 400;
    m_quickFind = new forms::QuickFind(TabSheet2, DM_frm->qBooks_Find_, design);
    // These members are second names for controls QuickFind has made, not new controls. They let
    // this class use cbFind or EditFind directly, and nameControls needs them set.
    Label1 = m_quickFind->Label1;
    EditFind = m_quickFind->EditFind;
    Label2 = m_quickFind->Label2;
    cbFind = m_quickFind->criterionBox();
    bFind = m_quickFind->bFind;
    Bevel1 = m_quickFind->Bevel1;
    Label3 = m_quickFind->Label3;
    rbFind1 = m_quickFind->rbFind1;
    rbFind2 = m_quickFind->rbFind2;
    GridFind = m_quickFind->GridFind;
}

// Makes the controls of one reference tab and stores them in r. The grid and the list get no data
// source here; createFilterPage binds them afterwards, together with the query, criterion and
// condition fields of the record.
void TfSearch::createReferenceTab(QWidget* page, Reference& r, int modeItems)
{
    label(page, "Образец", 6, 6);
    r.pattern = patternBox(page, QRect(80, 3, 166, 21));
    label(page, "Список", 6, 31);
    r.list = Controls::lookupBox(page, nullptr, QString(), {}, QString(), QRect(80, 28, 166, 21));
    label(page, "Автофильтр", 6, 56);
    // A local copy, so the padding below does not reach kModes or the other tabs.
    QStringList items = kModes;
    // Blank entries fill the list up to modeItems: with seven modes, 9 adds two blanks, 8 adds one
    // and 7 adds none. The blanks can be picked like any other entry, so the mode index may reach
    // 7 or 8 and code that reads it must cope with that.
    while (items.size() < modeItems)
        items << QStringLiteral(" ");
    r.mode = listBox(page, items, QRect(80, 53, 166, 21));
    // The grid shows the column NABOR on all six tabs, so a look-up query bound to it has to
    // deliver its values under that name. Several rows can be marked at once, which the modes for
    // selected rows depend on.
    r.grid = Controls::grid(page, nullptr,
                            DbGrid::RowIndicator | DbGrid::MultiSelect | DbGrid::EditRowsOnly | DbGrid::ColumnResize
                                | DbGrid::GridLines,
                            {{QStringLiteral("NABOR"), 170}}, tr8("Издательства"), QRect(252, 3, 198, 72));
    auto* frame = new QFrame(page);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setGeometry(456, 3, 96, 72);
    auto* heading = new QLabel(tr8("Активные"), frame);
    heading->setGeometry(0, 6, 96, 16);
    heading->setAlignment(Qt::AlignHCenter);
    // The left box counts the selected rows and the right one all active rows. They share one
    // heading, so the tooltips are what tells them apart.
    r.selectedCount = countBox(frame, QRect(6, 30, 40, 21));
    r.activeCount = countBox(frame, QRect(50, 30, 40, 21));
    r.selectedCount->setToolTip(tr8("Выбрано"));
    r.activeCount->setToolTip(tr8("Всего активных"));
}

void TfSearch::createYearTab()
{
    // TabSheet6 has to exist already, which is why createFilterPage calls this method after adding
    // its tabs.
    QWidget* p = TabSheet6;
    auto* frame = new QFrame(p);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(4, 2, 548, 74);
    label(frame, "Года издания", 8, 4);
    // Both radio buttons have the same frame as parent, so Qt makes them exclusive: switching one
    // on switches the other off. With different parents both could be on.
    rbSampleYear = new QRadioButton(tr8("Образец"), frame);
    rbSampleYear->setGeometry(8, 22, 90, 20);
    eYear = patternBox(frame, QRect(104, 22, 90, 21));
    // The box has a list source but no data source of its own, so picking a year chooses a value
    // for the filter and does not write into a record. It shows YEAR and identifies the row by
    // CODE_YEAR.
    cbYear = Controls::lookupBox(frame, nullptr, QString(), {DM_frm->tYear_, QStringLiteral("CODE_YEAR"), QStringLiteral("YEAR")},
                                 QString(), QRect(200, 22, 90, 21));
    rbDiapozonYear = new QRadioButton(tr8("Диапозон"), frame);
    rbDiapozonYear->setGeometry(8, 48, 90, 20);
    eYearLeft = patternBox(frame, QRect(104, 48, 60, 21));
    // Both operator boxes use this list, and FormCreate selects entries by casting
    // data::YearOperator to an index. The order must therefore match that enum, with ">=" at index
    // 2 and "<=" at index 0.
    const QStringList operators{QStringLiteral("<="), QStringLiteral("<"), QStringLiteral(">="), QStringLiteral(">")};
    cbLogLeft = listBox(frame, operators, QRect(168, 48, 48, 21));
    // AND is index 0 and OR index 1; data::YearConnective has to follow the same order.
    cbLog = listBox(frame, {QStringLiteral("AND"), QStringLiteral("OR")}, QRect(220, 48, 56, 21));
    cbLogRicht = listBox(frame, operators, QRect(280, 48, 48, 21));
    eYearRicht = patternBox(frame, QRect(332, 48, 60, 21));
}

// Builds the filter page in dependent steps: the tabs, the six reference filters, the year tab,
// the single boxes, the buttons and the row of twin boxes. The twins are linked to their records
// at the end, once they exist.
void TfSearch::createFilterPage()
{
    TabSheet3 = new QWidget;
    PageControl1->addTab(TabSheet3, QStringLiteral("Фильтр"));
    QWidget* p = TabSheet3;
    cb = new uikit::MultiRowTabWidget(p);
    cb->setGeometry(2, 2, 560, 150);
    // The sheet is taken by reference to the pointer, so the lambda sets the member itself. The
    // tab widget becomes the owner of the new page.
    auto page = [this](QWidget*& sheet, const char* caption) {
        sheet = new QWidget;
        cb->addTab(sheet, tr8(caption));
    };
    // The calls set the order in which the tabs appear. It differs from the order of m_references:
    // the author tab is fourth here but its record is at index 4, after headings and series.
    page(TabSheet4, "издательство");
    page(TabSheet5, "издание");
    page(TabSheet6, "год издания");
    page(TabSheet7, "автор");
    page(TabSheet8, "штрих-код");
    page(TabSheet9, "инвентарный номер");
    page(TabSheet10, "рубрика");
    page(TabSheet11, "серия");
    page(TabSheet12, "авторский знак");
    page(TabSheet13, "клас.индекс основной");
    page(TabSheet14, "клас.индекс дополнительный");
    page(TabSheet1, "Название");
    page(TabSheet19, "Аннотация");
    page(TabSheet18, "Примечание");

    TDM_frm* dm = DM_frm;
    // Tab, twin, look-up query and its source, list and its source, list
    // key and name, the run of z, the apostrophe rule, criterion, condition.
    struct TabDesign {
        QWidget* page;
        int modeItems;
        dbkit::Query* lookup;
        dbkit::DataSource* lookupSource;
        dbkit::Query* list;
        dbkit::DataSource* listSource;
        const char* key;
        const char* name;
        const char* emptyRun;
        bool checkLookup;
        int criterion;
        Condition condition;
    };
    // The row number becomes the index in m_references, on which the handler table in
    // connectHandlers and the assignments below rely. Editions use ISSUE as both key and shown
    // field, while the other lists have a separate code column as key.
    const TabDesign tabs[6] = {
        {TabSheet4, 9, dm->gFindPublishing, dm->gFindPublishing_, dm->tPublishingHouse, dm->tPublishingHouse_,
         "CODE_PUBLISHING", "PUBLISHING_HOUSE", "zzzzzzzzzzzz", false, data::kByPublisher, cPublishers},
        {TabSheet5, 8, dm->gFindIssue, dm->gFindIssue_, dm->tIssue, dm->tIssue_, "ISSUE", "ISSUE", "zzzzzzzzz", true,
         data::kByEdition, cEditions},
        {TabSheet10, 7, dm->gFindHeading, dm->gFindHeading_, dm->tHeading, dm->tHeading_, "CODE_HEADING", "HEADING",
         "zzzzzzzzzz", false, data::kByHeading, cHeadings},
        {TabSheet11, 7, dm->gFindSeries, dm->gFindSeries_, dm->tSeries, dm->tSeries_, "CODE_SERIES", "SERIES",
         "zzzzzzzzzzzz", false, data::kBySeries, cSeries},
        {TabSheet7, 8, dm->gFindAutor, dm->gFindAutor_, dm->tAutors, dm->tAutors_, "CODE_AUTOR", "AUTOR",
         "zzzzzzzzzzzz", true, data::kByAuthor, cAutors},
        {TabSheet12, 7, dm->gFindAUTORS_SIGN, dm->gFindAUTORS_SIGN_, dm->tAutorsSign, dm->tAutorsSign_,
         "CODE_AUTORS_SIGN", "AUTORS_SIGN", "zzzzzzzzzzzz", true, data::kByAuthorSign, cAutorSigns},
    };
    for (int i = 0; i < 6; ++i) {
        const TabDesign& s = tabs[i];
        Reference& r = m_references[size_t(i)];
        createReferenceTab(s.page, r, s.modeItems);
        // Null marks a filter without a twin box. The three that have one get it near the end of
        // this method, after the boxes are made.
        r.twin = nullptr;
        r.lookup = s.lookup;
        r.listQuery = s.list;
        // The pointer is kept rather than the text. That holds although the table is local,
        // because it points to a string literal, which lasts as long as the program; the same goes
        // for emptyRun.
        r.listField = s.name;
        r.emptyRun = s.emptyRun;
        r.checkLookup = s.checkLookup;
        r.criterion = s.criterion;
        r.condition = s.condition;
        // The grid shows the rows of the look-up, while the combo box below draws on the full
        // reference list. They are two different queries, so narrowing the one by a pattern leaves
        // the entries of the other alone.
        r.grid->setDataSource(s.lookupSource);
        r.list->setListSource(s.listSource);
        r.list->setKeyField(QString::fromLatin1(s.key));
        r.list->setListField(QString::fromLatin1(s.name));
    }
    // The named members are set from the records by fixed index, so both names lead to the same
    // control.
    Reference* refs = m_references.data();
    ePublishing = refs[0].pattern, lcbPublishing = refs[0].list, cbAutoFiltP = refs[0].mode;
    grPublishing = refs[0].grid, eSelectP = refs[0].selectedCount, eAllP = refs[0].activeCount;
    eIssue = refs[1].pattern, lcbIssue = refs[1].list, cbAutoFiltI = refs[1].mode;
    // Edit7 is the active count of the editions, the counterpart of eAllP and the other eAll
    // boxes.
    grIssue = refs[1].grid, eSelectI = refs[1].selectedCount, Edit7 = refs[1].activeCount;
    eHEADING = refs[2].pattern, lcbHEADING = refs[2].list, cbAutoFiltH = refs[2].mode;
    grHeading = refs[2].grid, eSelectH = refs[2].selectedCount, eAllH = refs[2].activeCount;
    eSERIES = refs[3].pattern, lcbSERIES = refs[3].list, cbAutoFiltS = refs[3].mode;
    grSeries = refs[3].grid, eSelectS = refs[3].selectedCount, eAllS = refs[3].activeCount;
    eAutor = refs[4].pattern, lcbAutor = refs[4].list, cbAutoFiltA = refs[4].mode;
    grAutor = refs[4].grid, eSelectA = refs[4].selectedCount, eAllA = refs[4].activeCount;
    eAutSing = refs[5].pattern, lcbAutSing = refs[5].list, cbAutoFiltAS = refs[5].mode;
    grAutSing = refs[5].grid, eSelectAS = refs[5].selectedCount, eAllAS = refs[5].activeCount;

    createYearTab();
    // These filters need a pattern alone, so they have no Reference record and their handlers are
    // connected one by one.
    auto single = [](QWidget* sheet) {
        label(sheet, "Образец", 6, 6);
        return patternBox(sheet, QRect(80, 3, 300, 21));
    };
    eAccent_code = single(TabSheet8);
    eInvNumber = single(TabSheet9);
    eIndex = single(TabSheet13);
    ePIndex = single(TabSheet14);
    eName = single(TabSheet1);
    eSummary = single(TabSheet19);
    eNote = single(TabSheet18);

    bSetFilt = button(p, "Применить фильтры", nullptr, QRect(570, 8, 128, 27));
    bDelFilt = button(p, "Отменить фильтры", nullptr, QRect(570, 42, 128, 27));
    bClearFilt = button(p, "Отчистка фильтров", nullptr, QRect(570, 76, 128, 27));

    struct Twin {
        // A reference to the member pointer, so the loop below can assign the new box to the
        // member even though the table is const.
        QLineEdit*& box;
        const char* caption;
    };
    const Twin twins[] = {{eName1, "по названию"}, {ePublishing1, "по издательству"}, {eHeading1, "по рубрике"},
                          {eSeries1, "по серии"}, {eYear1, "по году"}};
    // The boxes advance by 140, their width of 136 and a gap of 4, and so start at 4, 144, 284,
    // 424 and 564. The last ends at 700, inside the window's 709; a sixth would not fit.
    int x = 4;
    for (const Twin& t : twins) {
        label(p, t.caption, x, 154);
        t.box = patternBox(p, QRect(x, 169, 136, 21));
        x += 140;
    }
    // Publishers, headings and series have a twin; editions, authors and signs keep null. The
    // title and year boxes of that row belong to no record and are served by their own handlers.
    m_references[0].twin = ePublishing1;
    m_references[2].twin = eHeading1;
    m_references[3].twin = eSeries1;
    // The filter page is brought to the front here, so that the publisher box is on the visible
    // page when the constructor gives it the focus.
    PageControl1->setCurrentWidget(TabSheet3);
}

// Places the shared book list between the pages, which end at 220, and the lower strip, which
// starts at 371. The grid is bound to tBooks_, the source the strip's picture and edit boxes use
// too, so those show the book that is current in the list.
void TfSearch::createBookList()
{
    // Titles and the like edit in place; a new book is begun on the card,
    // never by a key pressed on the last row here.
    DBGrid1 = forms::bookList(this, DM_frm->tBooks_, DbGrid::defaultOptions() | DbGrid::EditRowsOnly,
                        {{BookColumn::Title, 223},
                         {BookColumn::Publisher, 142},
                         {BookColumn::Edition, 177},
                         {BookColumn::Year},
                         {BookColumn::Pages},
                         {BookColumn::AuthorSign},
                         {BookColumn::Summary},
                         {BookColumn::Copies},
                         {BookColumn::Note},
                         {BookColumn::Volumes},
                         {BookColumn::Index},
                         {BookColumn::PaddingIndex}},
                        tr8("Список книг"), QRect(0, 222, 709, 146));
}

void TfSearch::createLowerStrip()
{
    // The tabs hold the authors, headings and series of the current book, each from a detail
    // source of the data module.
    PageControl2 = new QTabWidget(this);
    PageControl2->setGeometry(2, 371, 238, 103);
    const DbGrid::Options readOnly = DbGrid::TitleRow | DbGrid::RowIndicator | DbGrid::ColumnResize | DbGrid::GridLines;
    // Makes a tab with one grid and one column. The sheet is passed by reference so that its
    // member is set, and the grid is returned to be stored by the caller.
    auto detail = [&](QWidget*& sheet, const char* caption, dbkit::DataSource* source, const char* field,
                      const char* hint) {
        sheet = new QWidget;
        PageControl2->addTab(sheet, tr8(caption));
        return Controls::grid(sheet, source, readOnly, {{QString::fromLatin1(field), 190}}, tr8(hint),
                              QRect(0, 0, 232, 76));
    };
    DBGrid8 = detail(TabSheet15, "Автор", DM_frm->tAutorsBook_, "Autors", "Список авторов книги");
    DBGrid2 = detail(TabSheet16, "Рубрика", DM_frm->tBETW_HEADING_, "VHeading",
                     "список рубрик,которым относится книга");
    DBGrid3 = detail(TabSheet17, "Серия", DM_frm->tBETW_SERIES_, "Vseries", "список серий,которым относится книга");
    PageControl2->setCurrentWidget(TabSheet15);

    DBImage3 = Controls::picture(this, DM_frm->tBooks_, QStringLiteral("PHOTO"), tr8("Внешний вид книги"),
                                 QRect(246, 373, 82, 100));
    // The picture is for viewing here; without this the control could offer to change the photo of
    // the shared record.
    DBImage3->setReadOnly(true);
    DBImage3->setFrameShape(QFrame::StyledPanel);

    // Makes a box that follows the current book and cannot be typed in. The parent is a parameter
    // because two of the boxes stand in Panel1 and the third on the window itself.
    auto edit = [](QWidget* parent, const char* field, const char* hint, QRect geometry) {
        uikit::DbEdit* e = Controls::edit(parent, DM_frm->tBooks_, QString::fromLatin1(field), tr8(hint), geometry);
        e->setReadOnly(true);
        return e;
    };
    Label40 = label(this, "Классификационный индекс:", 336, 373);
    Panel1 = new QFrame(this);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setGeometry(336, 390, 220, 54);
    Label42 = label(Panel1, "основной", 6, 7);
    // The position counts from the corner of Panel1, which stands at 336, 390, so this box appears
    // at 454, 394 in the window. The sign box below is placed on the window at the same x of 454,
    // which lines the three up.
    DBEdit7 = edit(Panel1, "INDE_", "Классификационный индекс основой", QRect(118, 4, 96, 21));
    Label41 = label(Panel1, "дополнительный", 6, 31);
    DBEdit8 = edit(Panel1, "PADDING_INDEX", "Классификационный индекс дополнительный", QRect(118, 28, 96, 21));
    Label40->setBuddy(DBEdit8);
    Label37 = label(this, "Авторский знак", 336, 453);
    DBEdit10 = edit(this, "Autor_sign", "Авторский знак", QRect(454, 450, 102, 21));

    bCatalog = button(this, "Карточка", "Более подробная информация по книги", QRect(586, 384, 110, 30));
    Print = button(this, "Печать", "Распечатка выбранного списка книг", QRect(586, 428, 110, 30));
}

// Gives the controls their member names as object names, by which Qt can find them. It must run
// after all the create methods: a member not yet set would hold no valid pointer when the table is
// built.
void TfSearch::nameControls()
{
// The name is produced from the same token as the pointer, so renaming a member renames the object
// and the two cannot drift apart.
#define SW_NAME(control) {control, #control}
    // The controls have different types and are stored as QObject pointers. That conversion needs
    // their full class definitions, so the control headers included above are required even for
    // controls made by a helper. A new member control needs an entry here to get a name.
    const std::pair<QObject*, const char*> names[] = {
        SW_NAME(PageControl1), SW_NAME(TabSheet2), SW_NAME(TabSheet3), SW_NAME(Label1), SW_NAME(Label2),
        SW_NAME(Label3), SW_NAME(EditFind), SW_NAME(cbFind), SW_NAME(bFind), SW_NAME(Bevel1), SW_NAME(rbFind1),
        SW_NAME(rbFind2), SW_NAME(GridFind), SW_NAME(cb), SW_NAME(TabSheet4), SW_NAME(TabSheet5), SW_NAME(TabSheet6),
        SW_NAME(TabSheet7), SW_NAME(TabSheet8), SW_NAME(TabSheet9), SW_NAME(TabSheet10), SW_NAME(TabSheet11),
        SW_NAME(TabSheet12), SW_NAME(TabSheet13), SW_NAME(TabSheet14), SW_NAME(TabSheet1), SW_NAME(TabSheet19),
        SW_NAME(TabSheet18), SW_NAME(ePublishing), SW_NAME(eIssue), SW_NAME(eAutor), SW_NAME(eHEADING),
        SW_NAME(eSERIES), SW_NAME(eAutSing), SW_NAME(lcbPublishing), SW_NAME(lcbIssue), SW_NAME(lcbAutor),
        SW_NAME(lcbHEADING), SW_NAME(lcbSERIES), SW_NAME(lcbAutSing), SW_NAME(cbAutoFiltP), SW_NAME(cbAutoFiltI),
        SW_NAME(cbAutoFiltA), SW_NAME(cbAutoFiltH), SW_NAME(cbAutoFiltS), SW_NAME(cbAutoFiltAS),
        SW_NAME(grPublishing), SW_NAME(grIssue), SW_NAME(grAutor), SW_NAME(grHeading), SW_NAME(grSeries),
        SW_NAME(grAutSing), SW_NAME(eSelectP), SW_NAME(eAllP), SW_NAME(eSelectI), SW_NAME(Edit7), SW_NAME(eSelectA),
        SW_NAME(eAllA), SW_NAME(eSelectH), SW_NAME(eAllH), SW_NAME(eSelectS), SW_NAME(eAllS), SW_NAME(eSelectAS),
        SW_NAME(eAllAS), SW_NAME(rbSampleYear), SW_NAME(rbDiapozonYear), SW_NAME(eYear), SW_NAME(eYearLeft),
        SW_NAME(eYearRicht), SW_NAME(cbYear), SW_NAME(cbLogLeft), SW_NAME(cbLog), SW_NAME(cbLogRicht),
        SW_NAME(eAccent_code), SW_NAME(eInvNumber), SW_NAME(eIndex), SW_NAME(ePIndex), SW_NAME(eName),
        SW_NAME(eSummary), SW_NAME(eNote), SW_NAME(bSetFilt), SW_NAME(bDelFilt), SW_NAME(bClearFilt),
        SW_NAME(eName1), SW_NAME(ePublishing1), SW_NAME(eHeading1), SW_NAME(eSeries1), SW_NAME(eYear1),
        SW_NAME(DBGrid1), SW_NAME(PageControl2), SW_NAME(TabSheet15), SW_NAME(TabSheet16), SW_NAME(TabSheet17),
        SW_NAME(DBGrid8), SW_NAME(DBGrid2), SW_NAME(DBGrid3), SW_NAME(DBImage3), SW_NAME(Label40), SW_NAME(Label42),
        SW_NAME(Label41), SW_NAME(Label37), SW_NAME(Panel1), SW_NAME(DBEdit7), SW_NAME(DBEdit8), SW_NAME(DBEdit10),
        SW_NAME(bCatalog), SW_NAME(Print),
    };
#undef SW_NAME
    for (const auto& [control, name] : names)
        control->setObjectName(QString::fromLatin1(name));
}
