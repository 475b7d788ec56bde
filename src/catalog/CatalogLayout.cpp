// The controls of the catalogue card window and where they stand. The window
// has a fixed size, so controls are placed at designed positions rather than
// by layouts.

#include "catalog/Catalog.h"
#include "data/Criteria.h"
#include "data/DM.h"
#include "forms/BookList.h"
#include "forms/FindStrip.h"
#include "uikit/Controls.h"
#include "uikit/DbEdit.h"
#include "uikit/DbGrid.h"
#include "uikit/DbImage.h"
#include "uikit/DbLookupComboBox.h"
#include "uikit/DbMemo.h"
#include "uikit/DbNavigator.h"
#include "uikit/Look.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

using forms::BookColumn;
using uikit::Controls;
using uikit::DbGrid;
using uikit::DbNavigator;

namespace {

// Literals here hold Cyrillic captions in UTF-8. Decoding them as Latin-1, as is done for the
// plain field names of the detail table, would garble them.
QString tr8(const char* text) { return QString::fromUtf8(text); }

// The options of the card's list grids: editing with the editor always
// shown, tabs between cells, delete confirmed, an untouched new row dropped.
DbGrid::Options listOptions()
{
    // Shared by the all-cards list and the author, heading, series and subject grids. The combined
    // page's list and the inventory number grid take DbGrid::defaultOptions() instead, so a change
    // here does not reach them.
    return DbGrid::TitleRow | DbGrid::Editing | DbGrid::AlwaysShowEditor | DbGrid::RowIndicator
        | DbGrid::ColumnResize | DbGrid::GridLines | DbGrid::TabMovesCells | DbGrid::ConfirmDelete
        | DbGrid::CancelOnExit;
}

// Builds the small navigator under a detail list. It acts on the rows of the given source, here
// the link rows or inventory numbers of a book, not on the reference list a look-up box offers.
// The position is in the parent's coordinates; the size is fixed at 50 by 22.
DbNavigator* insertDelete(QWidget* parent, dbkit::DataSource* source, const char* insertHint,
                          const char* deleteHint, int x, int y)
{
    return Controls::navigator(parent, source, DbNavigator::Insert | DbNavigator::Delete,
                               {{DbNavigator::Insert, tr8(insertHint)}, {DbNavigator::Delete, tr8(deleteHint)}},
                               QRect(x, y, 50, 22));
}

// The lists the book's look-up boxes offer, on both book pages.
Controls::List publishers() { return {DM_frm->tPublishingHouse_, "CODE_PUBLISHING", "PUBLISHING_HOUSE"}; }
// A list is named by its source, its key field and the field shown to the user. DM_frm is read on
// each call, so the data module must exist before the window's controls are built.
Controls::List editions() { return {DM_frm->tIssue_, "CODE_ISSUE", "ISSUE"}; }
Controls::List years() { return {DM_frm->tYear_, "CODE_YEAR", "YEAR"}; }

// The card's pictures show the book's photo.
uikit::DbImage* picture(QWidget* parent, QRect geometry)
{
    // PHOTO is the field bInsertPictureClick writes, so the pictures on both pages are bound to
    // the same stored bytes and need no copying between them.
    return Controls::picture(parent, DM_frm->tBooks_, QStringLiteral("PHOTO"), tr8("Фото книги"), geometry);
}

// One row of controls side by side in a fixed rectangle: labels take what
// their text needs, the boxes share the rest by their stretch.
struct Item {
    // The null test in row() comes before any use of the pointer, so a gap may carry nothing but
    // its width.
    QWidget* widget;   // nullptr: a gap of `width` pixels
    // Share of the free width, relative to the other items of the row. With 5 for the publisher
    // and 4 for the edition, the two boxes divide it five to four; 0 leaves an item at its natural
    // or fixed width.
    int stretch = 0;
    int width = 0;     // fixed width, 0 for the natural one
};

// Puts already created controls into a new box with a horizontal layout. Adding a control to the
// layout makes the box its parent, so the page given at creation is only its first parent; the
// member pointers stay valid, and a recursive findChildren still reaches the controls.
QWidget* row(QWidget* parent, QRect geometry, std::initializer_list<Item> items, bool labelsOnTop = false)
{
    auto* box = new QWidget(parent);
    box->setGeometry(geometry);
    auto* layout = new QHBoxLayout(box);
    // The style's default margins would eat into rows that are just 23 pixels high, so the whole
    // rectangle is left to the controls.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (const Item& item : items) {
        if (!item.widget) {
            layout->addSpacing(item.width);
            continue;
        }
        // Zero means no fixed width was asked for. Passing it on would fix the control at no width
        // at all and make it vanish.
        if (item.width)
            item.widget->setFixedWidth(item.width);
        // The cast gives null for anything but a label, so labelsOnTop leaves edits and memos
        // alone. An empty alignment lets them fill their cell, while a top-aligned label stands
        // beside the first line of a tall memo instead of halfway down.
        const bool isLabel = qobject_cast<QLabel*>(item.widget) != nullptr;
        layout->addWidget(item.widget, item.stretch, isLabel && labelsOnTop ? Qt::AlignTop : Qt::Alignment());
    }
    return box;
}

// Makes a box with a fixed rectangle and returns its empty grid for the caller to fill. The box
// belongs to the parent and the layout to the box, so the caller deletes neither. Controls added
// to the grid move from the page into the box.
QGridLayout* form(QWidget* parent, QRect geometry)
{
    auto* box = new QWidget(parent);
    box->setGeometry(geometry);
    auto* layout = new QGridLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(3);
    return layout;
}

} // namespace

// The strip builds its own controls; the members set here are second pointers to them, so that the
// rest of the window can use them directly. They are unset until this has run and must not be
// deleted through these names.
void TfCatalog::createStrip()
{
    // The design has to be complete before the strip is constructed, since it is handed over in
    // the constructor call.
    forms::FindStrip::Design design;
    design.find.patternHint = tr8("Образец для поиска");
    design.find.foundOptions = DbGrid::RowIndicator | DbGrid::ColumnResize | DbGrid::GridLines;
    design.filterHint = tr8("Образец для фильтра");
    design.criteria = data::cardCriterionItems();
    design.tabsTakeFocus = true;
    m_strip = new forms::FindStrip(this, DM_frm->qBooks_Find_, design);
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

// The tab widget must exist first, because each page function adds its page to it. Their call
// order is the tab order: combined page, single card, all cards. The area ends at 118 + 280 = 398,
// two pixels above the detail pages at 400.
void TfCatalog::createBookPages()
{
    PageControl = new QTabWidget(this);
    PageControl->setGeometry(0, 118, 712, 280);
    createAllAndOnePage();
    createOnePage();
    createAllCardsPage();
    // A page can be made current only after it has been added, so this follows the page functions.
    PageControl->setCurrentWidget(TabSheet6);
}

// The list and the boxes below it share one source, tBooks_, so the boxes show the book that is
// current in the list. The single-card page binds a second set of controls to the same fields; a
// field added to one page is not added to the other by itself.
void TfCatalog::createAllAndOnePage()
{
    dbkit::DataSource* books = DM_frm->tBooks_;
    // Created without a parent because addTab takes the page over; from then on the tab widget
    // owns it.
    TabSheet6 = new QWidget;
    PageControl->addTab(TabSheet6, tr8("Одна + все карточки"));
    grAllCat = forms::bookList(TabSheet6, books, DbGrid::defaultOptions(),
                    {{BookColumn::Title, 211},
                     {BookColumn::Publisher},
                     {BookColumn::Edition},
                     {BookColumn::Year},
                     {BookColumn::Pages},
                     {BookColumn::Summary},
                     {BookColumn::Note},
                     {BookColumn::Index},
                     {BookColumn::PaddingIndex},
                     {BookColumn::Volumes},
                     {BookColumn::Copies},
                     {BookColumn::AuthorSign}},
                    {}, QRect(4, 4, 698, 134));

    Label33 = Controls::label(TabSheet6, "Заголовок");
    eName1 = Controls::edit(TabSheet6, books, "NAME_BOOK", {});
    Label38 = Controls::label(TabSheet6, "Количество страниц");
    eAmountPages1 = Controls::edit(TabSheet6, books, "AMOUNT_PAGES", {});
    // The page count is held at 56 pixels and the title box, the one item with a stretch, takes
    // what the labels and the gap leave of the 588. The three rows start at 136, 161 and 187; the
    // last ends at 187 + 64 = 251, level with the picture button at 227 + 24.
    row(TabSheet6, QRect(4, 136, 588, 23), {{Label33}, {eName1, 1}, {nullptr, 0, 8}, {Label38}, {eAmountPages1, 0, 56}});

    Label34 = Controls::label(TabSheet6, "Издательство");
    lcbPublishing1 = Controls::lookupBox(TabSheet6, books, "CODE_PUBLISHING", publishers(), "Издательство");
    BitBtn9 = Controls::dots(TabSheet6, "Добавить новое издательство");
    Label50 = Controls::label(TabSheet6, "Издание");
    lcbIssue1 = Controls::lookupBox(TabSheet6, books, "CODE_ISSUE", editions(), "Издание");
    BitBtn10 = Controls::dots(TabSheet6, "Добавить новое издание");
    Label35 = Controls::label(TabSheet6, "Год издания");
    lcbYear1 = Controls::lookupBox(TabSheet6, books, "CODE_YEAR", years(), "Год издания");
    BitBtn11 = Controls::dots(TabSheet6, "Добавить новый год");
    // The year box and the three "..." buttons have fixed widths, so only the publisher and
    // edition boxes give way when the labels need more room.
    row(TabSheet6, QRect(4, 161, 588, 23),
        {{Label34}, {lcbPublishing1, 5}, {BitBtn9, 0, 22}, {nullptr, 0, 6}, {Label50}, {lcbIssue1, 4}, {BitBtn10, 0, 22},
         {nullptr, 0, 6}, {Label35}, {lcbYear1, 0, 64}, {BitBtn11, 0, 22}});

    Label36 = Controls::label(TabSheet6, "Примечание");
    mNote1 = Controls::memo(TabSheet6, books, "NOTE", "Примечание");
    Label37 = Controls::label(TabSheet6, "Аннотация");
    mSummary1 = Controls::memo(TabSheet6, books, "SUMMARY", "Аннотация");
    // Equal stretches give both memos the same width, and the labels go to the top because this
    // row is 64 pixels high.
    row(TabSheet6, QRect(4, 187, 588, 64), {{Label36}, {mNote1, 1}, {nullptr, 0, 8}, {Label37}, {mSummary1, 1}}, true);

    // The rows end at 4 + 588 = 592, which leaves six pixels before the picture. Its right edge,
    // 598 + 104 = 702, lines up with that of the list, 4 + 698.
    DBImage3 = picture(TabSheet6, QRect(598, 136, 104, 88));
    BitBtn12 = Controls::button(TabSheet6, "Изображение...", "Вставить изображение", QRect(598, 227, 104, 24));
}

void TfCatalog::createOnePage()
{
    dbkit::DataSource* books = DM_frm->tBooks_;
    TabSheet1 = new QWidget;
    PageControl->addTab(TabSheet1, tr8("Одна карточка"));
    // The whole page: the note and the annotation take the height the
    // one-line boxes leave.
    QGridLayout* grid1 = form(TabSheet1, QRect(4, 4, 588, 244));
    Label12 = Controls::label(TabSheet1, "Заголовок");
    eName = Controls::edit(TabSheet1, books, "NAME_BOOK", "Название книги");
    grid1->addWidget(Label12, 0, 0);
    // The title spans columns 1 to 4, up to the right edge of the annotation below it.
    grid1->addWidget(eName, 0, 1, 1, 4);

    Label16 = Controls::label(TabSheet1, "Издательство");
    lcbPublishing = Controls::lookupBox(TabSheet1, books, "CODE_PUBLISHING", publishers(), "Издательство");
    bAddPublishing = Controls::dots(TabSheet1, "Добавить новое издательство");
    Label17 = Controls::label(TabSheet1, "Количество страниц");
    DBEdit1 = Controls::edit(TabSheet1, books, "AMOUNT_PAGES", {});
    // Column 4 stretches for the annotation's sake. The fixed width and the left alignment keep
    // the page count short within that wide column.
    DBEdit1->setFixedWidth(70);
    grid1->addWidget(Label16, 1, 0);
    grid1->addWidget(lcbPublishing, 1, 1);
    grid1->addWidget(bAddPublishing, 1, 2);
    grid1->addWidget(Label17, 1, 3, Qt::AlignRight);
    grid1->addWidget(DBEdit1, 1, 4, Qt::AlignLeft);

    Label18 = Controls::label(TabSheet1, "Издание");
    lcbIssue = Controls::lookupBox(TabSheet1, books, "CODE_ISSUE", editions(), "Издание");
    bAddIssue = Controls::dots(TabSheet1, "Добавить новое издание");
    grid1->addWidget(Label18, 2, 0);
    grid1->addWidget(lcbIssue, 2, 1);
    grid1->addWidget(bAddIssue, 2, 2);

    Label19 = Controls::label(TabSheet1, "Год издания");
    lcbYear = Controls::lookupBox(TabSheet1, books, "CODE_YEAR", years(), "Год издания");
    bAddYear = Controls::dots(TabSheet1, "Добавить новый год");
    grid1->addWidget(Label19, 3, 0);
    grid1->addWidget(lcbYear, 3, 1);
    grid1->addWidget(bAddYear, 3, 2);

    Label14 = Controls::label(TabSheet1, "Примечание");
    mNote = Controls::memo(TabSheet1, books, "NOTE", "Примечание");
    Label15 = Controls::label(TabSheet1, "Аннотация");
    mSummary = Controls::memo(TabSheet1, books, "SUMMARY", "Аннотация");
    grid1->addWidget(Label14, 4, 0, Qt::AlignTop);
    grid1->addWidget(mNote, 4, 1, 1, 2);
    grid1->addWidget(Label15, 4, 3, Qt::AlignTop | Qt::AlignRight);
    grid1->addWidget(mSummary, 4, 4);
    // Row 4 holds the two memos and is the one row with a stretch, so it receives the spare
    // height. Columns 1 and 4 likewise split the spare width evenly.
    grid1->setRowStretch(4, 1);
    grid1->setColumnStretch(1, 1);
    grid1->setColumnStretch(4, 1);
    // On the combined page row() sets the width of such buttons; a grid does not, so their size is
    // fixed here.
    for (QPushButton* b : {bAddPublishing, bAddIssue, bAddYear})
        b->setFixedSize(22, 22);

    iPhoto = picture(TabSheet1, QRect(598, 4, 104, 155));
    bInsertImage = Controls::button(TabSheet1, "Изображение...", "Вставить изображение", QRect(598, 163, 104, 24));
}

// This list takes listOptions(), so books can be edited in its cells, and it has a date column
// that the combined page's list lacks. It shares tBooks_ with the other two pages, so the current
// book is the same on each.
void TfCatalog::createAllCardsPage()
{
    AllCart = new QWidget;
    PageControl->addTab(AllCart, tr8("Все карточки"));
    grAllCarts = forms::bookList(AllCart, DM_frm->tBooks_, listOptions(),
                      {{BookColumn::Date, 94},
                       {BookColumn::Title, 279},
                       {BookColumn::Publisher},
                       {BookColumn::Edition},
                       {BookColumn::Year},
                       {BookColumn::Pages},
                       {BookColumn::Summary, 354},
                       {BookColumn::Note, 214},
                       {BookColumn::Index, 101},
                       {BookColumn::PaddingIndex},
                       {BookColumn::Volumes, 115},
                       {BookColumn::Copies},
                       {BookColumn::AuthorSign, 91}},
                      "Список книг", QRect(4, 4, 698, 248));
}

// The author page is laid out by hand because it has two look-up boxes. Heading, series and
// subject differ only in names and widths and are built from a table; the fund page comes last.
// The area ends at 400 + 176 = 576, just above the bottom row at 580.
void TfCatalog::createDetailPages()
{
    PageControl3 = new QTabWidget(this);
    PageControl3->setGeometry(0, 400, 712, 176);

    TabSheet7 = new QWidget;
    PageControl3->addTab(TabSheet7, tr8("Автор"));
    grAutors = Controls::grid(TabSheet7, DM_frm->tAutorsBook_, listOptions(),
                    {{QStringLiteral("Autors"), 174}, {QString::fromUtf8("Категория"), 174}},
                    "Список авторв и их категорий", QRect(4, 4, 390, 144));
    Label4 = Controls::label(TabSheet7, "Автор", {404, 4});
    // Two sources meet in a look-up box: the first CODE_AUTOR is the field of the book's author
    // row, the second the key of the author list. The category box below works on the same row
    // with CODE_CATEGORY_AUT.
    DBLookupComboBox1 = Controls::lookupBox(TabSheet7, DM_frm->tAutorsBook_, "CODE_AUTOR",
                                            {DM_frm->tAutors_, "CODE_AUTOR", "AUTOR"}, "Автор",
                                            QRect(404, 18, 270, 21));
    bAutors = Controls::dots(TabSheet7, "Добавить нового автора", {678, 18});
    Label8 = Controls::label(TabSheet7, "Категория", {404, 43});
    DBLookupComboBox2 = Controls::lookupBox(TabSheet7, DM_frm->tAutorsBook_, "CODE_CATEGORY_AUT",
                                            {DM_frm->tCategory_, "CODE_CATEGORY_AUT", "CATEGORY_AUT"}, "Категория",
                                            QRect(404, 57, 270, 21));
    BitBtn1 = Controls::dots(TabSheet7, "Добавить новою категорию", {678, 57});
    DBNavigator2 = insertDelete(TabSheet7, DM_frm->tAutorsBook_, "Вставить автора", "Удалить автора", 404, 81);

    // One detail page with a single look-up box. The members are given by address, since the
    // controls do not exist yet when the table is filled; the loop below stores each new control
    // through these pointers.
    struct Detail {
        QWidget** page;
        const char* caption;
        uikit::DbGrid** grid;
        dbkit::DataSource* source;
        const char* column;
        int width;
        QLabel** label;
        uikit::DbLookupComboBox** box;
        // Serves both as the field of the link row and as the key of the list, so a table entry
        // needs the same name on both sides. The author sign, CODE_AUTOR_SIGN in the book but
        // CODE_AUTORS_SIGN in its list, would not fit.
        const char* field;
        dbkit::DataSource* list;
        const char* shown;
        const char* hint;
        QPushButton** dots;
        const char* dotsHint;
        uikit::DbNavigator** navigator;
        const char* insertHint;
        const char* deleteHint;
    };
    // The order of the entries is the order of the tabs between the author and fund pages.
    const Detail details[] = {
        {&TabSheet4, "Рубрика", &DBGrid2, DM_frm->tBETW_HEADING_, "VHeading", 403, &Label9, &DBLookupComboBox5,
         "CODE_HEADING", DM_frm->tHeading_, "HEADING", "Рубрика", &bHeading, "Добавить новую рубрику", &DBNavigator5,
         "Вставить рубрику", "Удалить рубрику"},
        {&TabSheet5, "Серия", &grSeries, DM_frm->tBETW_SERIES_, "Vseries", 407, &Label10, &DBLookupComboBox4,
         "CODE_SERIES", DM_frm->tSeries_, "SERIES", "Серия", &bSeries, "Добавить новую  серию", &DBNavigator4,
         "Вставить серию", "Удалить серию"},
        {&TabSheet9, "Предмет", &grPredmet, DM_frm->tBetw_Predmet_, "Predmet", 404, &Label13, &DBLookupComboBox3,
         "CODE_PREDMET", DM_frm->tPredmet_, "PREDMET", "Предмет", &bPredmet, "Добавить новый предмет", &DBNavigator6,
         "Вставить предмет", "Удалить предмет"},
    };
    for (const Detail& d : details) {
        // Sets the window's page member and the local pointer in one go; the rest of the loop body
        // uses the local one.
        QWidget* page = *d.page = new QWidget;
        PageControl3->addTab(page, tr8(d.caption));
        *d.grid = Controls::grid(page, d.source, listOptions(), {{QString::fromLatin1(d.column), d.width}}, {},
                       QRect(4, 4, 440, 144));
        *d.label = Controls::label(page, tr8(d.caption), {454, 4});
        *d.box = Controls::lookupBox(page, d.source, d.field, {d.list, d.field, d.shown}, d.hint,
                                     QRect(454, 18, 220, 21));
        *d.dots = Controls::dots(page, d.dotsHint, {678, 18});
        *d.navigator = insertDelete(page, d.source, d.insertHint, d.deleteHint, 454, 44);
    }
    createFundPage();
    PageControl3->setCurrentWidget(TabSheet7);
}

// Apart from the inventory numbers, which have their own source, the boxes here edit fields of the
// current book itself, not link rows as on the other detail pages.
void TfCatalog::createFundPage()
{
    dbkit::DataSource* books = DM_frm->tBooks_;
    TabSheet8 = new QWidget;
    PageControl3->addTab(TabSheet8, tr8("Фонд"));
    QGridLayout* holdings = form(TabSheet8, QRect(4, 3, 214, 72));
    Label29 = Controls::label(TabSheet8, "Авторский знак");
    // The key is spelled differently on the two sides: CODE_AUTOR_SIGN in the book,
    // CODE_AUTORS_SIGN in the list. Making them alike would break the look-up.
    lcbAutorSign = Controls::lookupBox(TabSheet8, books, "CODE_AUTOR_SIGN",
                                       {DM_frm->tAutorsSign_, "CODE_AUTORS_SIGN", "AUTORS_SIGN"}, "Авторский знак книги");
    BitBtn6 = Controls::dots(TabSheet8, "Добавить новый авторский знак");
    BitBtn6->setFixedSize(22, 22);
    holdings->addWidget(Label29, 0, 0);
    holdings->addWidget(lcbAutorSign, 0, 1);
    holdings->addWidget(BitBtn6, 0, 2);
    Label11 = Controls::label(TabSheet8, "Штрих-код");
    // bAddClick also names the document copy after this code: for book 15 and a chosen scan.pdf
    // the copy is 15.pdf.
    eAccentCode = Controls::edit(TabSheet8, books, "CODE_BOOK", "Штрих-код книги");
    // The book code is the bar code: it is never typed over.
    eAccentCode->setReadOnly(true);
    holdings->addWidget(Label11, 1, 0);
    holdings->addWidget(eAccentCode, 1, 1, 1, 2);
    Label28 = Controls::label(TabSheet8, "Копии");
    DBEdit2 = Controls::edit(TabSheet8, books, "AMOUNT_COPIES", {});
    Label27 = Controls::label(TabSheet8, "Тома");
    eAmountVolumes = Controls::edit(TabSheet8, books, "AMOUNT_VOLUMES", "Нумерация томов с указанием числа страниц");
    holdings->addWidget(Label28, 2, 0);
    // The empty rectangle does not matter, because the row's box becomes a cell of the grid, which
    // then sets its geometry. Copies keep 40 pixels and the volumes box takes the rest of the two
    // columns.
    holdings->addWidget(row(TabSheet8, QRect(), {{DBEdit2, 0, 40}, {Label27}, {eAmountVolumes, 1}}), 2, 1, 1, 2);
    holdings->setColumnStretch(1, 1);

    // The indexes get the width their values need ("83.3(2Рос=Рус)1").
    Label24 = Controls::label(TabSheet8, "Классификационный индекс:", {224, 2});
    // Label and edit pairs inside are children of the panel, so they are laid out in its
    // coordinates. Its right edge, 224 + 230 = 454, matches that of the frame below, 4 + 450.
    Panel1 = new QFrame(TabSheet8);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(224, 18, 230, 56);
    auto* indexes = new QGridLayout(Panel1);
    indexes->setContentsMargins(4, 3, 4, 3);
    indexes->setHorizontalSpacing(4);
    indexes->setVerticalSpacing(3);
    Label30 = Controls::label(Panel1, "основной");
    DBEdit7 = Controls::edit(Panel1, books, "INDE_", "Классификационный индекс основной");
    Label23 = Controls::label(Panel1, "дополнительный");
    DBEdit8 = Controls::edit(Panel1, books, "PADDING_INDEX", "Классификационный индекс дополнительный");
    indexes->addWidget(Label30, 0, 0);
    indexes->addWidget(DBEdit7, 0, 1);
    indexes->addWidget(Label23, 1, 0);
    indexes->addWidget(DBEdit8, 1, 1);

    DBGrid3 = Controls::grid(TabSheet8, DM_frm->tBETW_INV_NUMBER_, DbGrid::defaultOptions(),
                   {{QStringLiteral("INV_NUMBER"), 225}}, "Список инвентарнтарных номеров", QRect(460, 4, 244, 118));
    DBNavigator3 = insertDelete(TabSheet8, DM_frm->tBETW_INV_NUMBER_, "Вставить инвентарный номер",
                                "Удалить  инвентарный номер", 460, 124);

    // Created before the label and the buttons that stand on it: later siblings are stacked above
    // earlier ones, so a frame made after them would cover them and take their clicks.
    Bevel2 = Controls::raisedFrame(TabSheet8, QRect(4, 77, 450, 27));
    Label20 = Controls::label(TabSheet8, "Электронная копия книги :", {12, 83});
    bAdd = Controls::button(TabSheet8, "Документ", {}, QRect(200, 79, 90, 22));
    bProsmotr = Controls::button(TabSheet8, "Просмотр", {}, QRect(296, 79, 90, 22));
}

// These controls belong to the window, not to a page, and stay visible whichever tabs are open.
// The book navigator is given an edit button but none for posting; pending edits are posted by
// FormClose at the latest.
void TfCatalog::createBottomRow()
{
    // The card's hint for "prior" ends with a blank; the others are the defaults.
    nBooks = Controls::navigator(this, DM_frm->tBooks_,
                                 DbNavigator::First | DbNavigator::Prior | DbNavigator::Next | DbNavigator::Last
                                     | DbNavigator::Insert | DbNavigator::Delete | DbNavigator::Edit,
                                 {{DbNavigator::Prior, tr8("Предыдущая запись ")}}, QRect(4, 580, 161, 25));

    // Mind the names: Print carries the caption of the print editor, while the plain printing
    // button is BitBtn2.
    Print = Controls::button(this, "Редактор печати", "Печать карточки", QRect(170, 580, 108, 25));
    BitBtn2 = Controls::button(this, "Печать", {}, QRect(282, 580, 58, 25));
    bAddInvBook = Controls::button(this, "Внести в книгу", "Занести в инвентарную или регистрационную книгу",
                         QRect(344, 580, 100, 25));
    bArxiv = Controls::button(this, "Внести в архив", "Внести в архив", QRect(448, 580, 100, 25));
    bDuplicate = Controls::button(this, "Дублировать", "Дублировать текущую запись", QRect(552, 580, 84, 25));
    Restore = Controls::button(this, "Корзина", "Посмотреть содержимое корзины", QRect(640, 580, 68, 25));
}

// Must run after the create functions, since findChildren sees only controls that already exist.
// The search goes through all levels, so controls moved into row and form boxes or the index panel
// are found too.
void TfCatalog::applyLook()
{
    // The strip's boxes have their look from the strip.
    for (auto* box : findChildren<uikit::DbLookupComboBox*>())
        uikit::Look::applyComboBox(box);
    for (auto* b : findChildren<QPushButton*>())
        uikit::Look::applyHandCursor(b);
    // Navigators are looked up by their own class, as the search for push buttons does not match
    // the navigator itself.
    for (auto* n : findChildren<DbNavigator*>())
        uikit::Look::applyHandCursor(n);
}
