/*
 * Builds the two-page register window and decides which rows the data module's register query
 * returns. A page change goes through showRegister and a typed pattern through eFiltChange; both
 * end in Filter, which posts a pending edit, closes the query, gives it a new statement and
 * reopens it. The register, criterion and pattern members are the input of that statement, so they
 * are set before Filter runs. Grids, edit boxes, navigator and reports share that one query, and a
 * change made for one page therefore reaches the other as well.
 */
#include "registers/Book.h"

#include "data/Criteria.h"
#include "data/DM.h"
#include "reports/TfQuickRepRegister.h"
#include "uikit/Controls.h"
#include "uikit/DbEdit.h"
#include "uikit/DbGrid.h"
#include "uikit/DbNavigator.h"
#include "uikit/Handler.h"
#include "uikit/Look.h"
#include "uikit/MdiChild.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

TfBook* fBook = nullptr;

// Held in a replaceable function so that PrintClick can run without opening a preview.
std::function<void(reports::TfQuickRepRegister&)> TfBook::showReport = [](reports::TfQuickRepRegister& form) {
    form.preview();
};

using uikit::Controls;
using uikit::DbGrid;
using uikit::DbNavigator;

namespace {

// Decodes a UTF-8 literal only; no translation table is consulted.
QString tr8(const char* text) { return QString::fromUtf8(text); }

// The register grids edit rows in place; rows come only from the catalogue
// card's register entry.
DbGrid::Options registerOptions() { return DbGrid::defaultOptions() | DbGrid::EditRowsOnly; }

} // namespace

TfBook::TfBook(QMdiArea* frame)
{
    fBook = this;
    setObjectName(QStringLiteral("fBook"));
    setWindowTitle(QStringLiteral("Книга(регистрационная и инвентарная)"));
    uikit::Look::applyWindowFont(this);
    setFixedSize(773, 485);

    // Controls come first because connectHandlers and FormCreate dereference them. The handlers
    // are already live when FormCreate runs, which is why it silences BoxFind.
    createStrip();
    createPages();
    createBottom();
    connectHandlers();
    FormCreate();
    // The first page is in view: its statement runs with no condition.
    tsInvBookShow();
    // The librarian starts by typing what to look for.
    eFilt->setFocus();

    if (frame)
        uikit::MdiChild::show(this, frame);
    else
        uikit::MdiChild::add(this, nullptr);
}

TfBook::~TfBook()
{
    // A newer window may have taken over the pointer; clearing it unconditionally would lose that
    // one.
    if (fBook == this)
        fBook = nullptr;
}

void TfBook::createStrip()
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(4, 2, 765, 58);
    TabSheet1 = new QWidget;
    PageControl1->addTab(TabSheet1, tr8("Фильтр"));
    Label1 = Controls::label(TabSheet1, tr8("Образец"), {8, 9});
    eFilt = new QLineEdit(TabSheet1);
    eFilt->setObjectName(QStringLiteral("eFilt"));
    eFilt->setToolTip(tr8("Образец для поиска"));
    // Each control is placed from the right edge of the one before it, so a longer caption or a
    // wider font moves the rest along instead of being covered.
    eFilt->setGeometry(Label1->geometry().right() + 8, 5, 260, 21);
    uikit::Look::applyPatternBox(eFilt);
    Label2 = Controls::label(TabSheet1, tr8("Критерий фильтрации"), {eFilt->geometry().right() + 20, 9});
    BoxFind = new QComboBox(TabSheet1);
    BoxFind->setObjectName(QStringLiteral("BoxFind"));
    BoxFind->setToolTip(tr8("Критерий"));
    // The position in this list is what Filter binds as "crit", so the order of the items has to
    // agree with the numbers the statement expects.
    BoxFind->addItems(data::criterionItems());
    BoxFind->setMaxVisibleItems(14);
    BoxFind->setGeometry(Label2->geometry().right() + 8, 5, 200, 21);
    uikit::Look::applyComboBox(BoxFind);
}

void TfBook::createPages()
{
    // Both pages are bound to this single source. They differ in columns and in the statement run
    // for them, not in dataset.
    dbkit::DataSource* rows = DM_frm->tInventBook_;
    pcIBooks = new QTabWidget(this);
    pcIBooks->setObjectName(QStringLiteral("pcIBooks"));
    pcIBooks->setGeometry(4, 62, 765, 280);

    tsInvBook = new QWidget;
    tsInvBook->setObjectName(QStringLiteral("tsInvBook"));
    pcIBooks->addTab(tsInvBook, tr8("Инвентарная книга"));
    // The inventory number is the catalogue's, and the year the book's: both
    // are shown, not changed, here.
    uikit::DbGridColumn number{"INV_NUMBER"};
    number.readOnly = true;
    uikit::DbGridColumn year{"Year1"};
    // The same read-only column description is used again for the registration page's grid below.
    year.readOnly = true;
    grBook = Controls::grid(tsInvBook, rows, registerOptions(),
                            {{"DATA"}, {"NOMER_RECORD"}, number, {"Name"}, year, {"PRISE"}, {"NOMER_ACTA_VYB"}},
                            {}, {4, 4, 751, 194});
    grBook->setObjectName(QStringLiteral("grBook"));
    // Makes one labelled box on the shared source and hands both widgets back through the
    // reference parameters. rows is captured by value, while label and box must be the members
    // themselves.
    auto edit = [rows](QWidget* page, const char* caption, const char* field, QRect at, QLabel*& label,
                       uikit::DbEdit*& box) {
        const Controls::LabelledEdit e = Controls::labelledEdit(page, tr8(caption), rows, QString::fromLatin1(field), {}, at);
        label = e.label;
        box = e.edit;
        // The field gives the name: PRISE becomes "ePRISE". PRISE, NOMER_RECORD and NOMER_ACTA_VYB
        // have a box on both pages, so a lookup by object name has to start from the page to tell
        // them apart.
        box->setObjectName(QStringLiteral("e") + QString::fromLatin1(field));
    };
    edit(tsInvBook, "Номер записи в книге сум.учета", "NOMER_RECORD", {4, 222, 180, 21}, Label3, DBEdit1);
    edit(tsInvBook, "Цена", "PRISE", {200, 222, 140, 21}, Label4, DBEdit2);
    edit(tsInvBook, "Номер акта выбытия", "NOMER_ACTA_VYB", {356, 222, 160, 21}, Label5, DBEdit3);

    tsRegistrBook = new QWidget;
    tsRegistrBook->setObjectName(QStringLiteral("tsRegistrBook"));
    pcIBooks->addTab(tsRegistrBook, tr8("Регистрационная книга"));
    uikit::DbGridColumn copies{"Amount_copies"};
    copies.readOnly = true;
    DBGrid1 = Controls::grid(tsRegistrBook, rows, registerOptions(),
                             {{"DATA"}, {"SERIAL_NUMBER"}, {"Name", 209}, year, copies, {"PRISE"}, {"NOMER_RECORD"},
                              {"NOMER_ACTA_VYB"}},
                             {}, {4, 4, 751, 194});
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    edit(tsRegistrBook, "Номер записи в книге сум.учета", "NOMER_RECORD", {4, 222, 180, 21}, Label6, DBEdit4);
    edit(tsRegistrBook, "Цена", "PRISE", {200, 222, 140, 21}, Label7, DBEdit5);
    edit(tsRegistrBook, "Номер акта выбытия", "NOMER_ACTA_VYB", {356, 222, 160, 21}, Label8, DBEdit6);
    edit(tsRegistrBook, "Порядковый номер", "SERIAL_NUMBER", {532, 222, 140, 21}, Label9, DBEdit7);
    // No handler is connected yet, so choosing the page here runs no statement; the constructor
    // does that itself.
    pcIBooks->setCurrentWidget(tsInvBook);
}

void TfBook::createBottom()
{
    // The option set is spelled out instead of taken from defaultOptions, so a change of the
    // defaults does not reach this grid.
    grAutors = Controls::grid(this, DM_frm->tAutorsBookInv_,
                              DbGrid::TitleRow | DbGrid::RowIndicator | DbGrid::Editing | DbGrid::AlwaysShowEditor
                                  | DbGrid::ConfirmDelete | DbGrid::CancelOnExit | DbGrid::ColumnResize
                                  | DbGrid::GridLines | DbGrid::TabMovesCells,
                              {{"Autor", 198}}, tr8("Список авторв и их категорий"), {4, 346, 240, 134});
    grAutors->setObjectName(QStringLiteral("grAutors"));
    // Insert is left out of the buttons, in line with the grids, which only edit existing rows.
    nBook = Controls::navigator(this, DM_frm->tInventBook_,
                                DbNavigator::First | DbNavigator::Prior | DbNavigator::Next | DbNavigator::Last
                                    | DbNavigator::Delete | DbNavigator::Edit | DbNavigator::Post,
                                {{DbNavigator::Prior, tr8("Предыдущая запись ")},
                                 {DbNavigator::Post, tr8("Запомнить редактирование")}},
                                {256, 455, 175, 25});
    nBook->setObjectName(QStringLiteral("nBook"));
    Print = Controls::button(this, tr8("Печать"), {}, {690, 455, 75, 25});
    Print->setObjectName(QStringLiteral("Print"));
}

void TfBook::connectHandlers()
{
    using uikit::on;
    on(eFilt, &QLineEdit::textChanged, this, &TfBook::eFiltChange);
    on(BoxFind, &QComboBox::currentIndexChanged, this, &TfBook::BoxFindChange);
    // Pages are told apart by widget, not by index, so reordering the tabs would not swap the
    // registers.
    on(pcIBooks, &QTabWidget::currentChanged, this, [this] {
        if (pcIBooks->currentWidget() == tsInvBook)
            tsInvBookShow();
        else
            tsRegistrBookShow();
    });
    on(Print, &QPushButton::clicked, this, &TfBook::PrintClick);
}

void TfBook::FormCreate()
{
    {
        // BoxFindChange is connected by now; a change of index made here must not be taken for the
        // user's choice.
        const QSignalBlocker quiet(BoxFind);
        BoxFind->setCurrentIndex(0);
    }
    // Closing first makes open run the query again, so the window starts from current rows even if
    // the data module had it open.
    DM_frm->qBooksI->close();
    DM_frm->qBooksI->open();
    DM_frm->t_autors_book_inv->close();
    DM_frm->t_autors_book_inv->open();
}

void TfBook::closeEvent(QCloseEvent* event)
{
    // FormClose is passed along as the work that belongs to the closing, so the pending row is
    // posted as part of it.
    uikit::MdiChild::closeAfter(event, [this] { FormClose(); });
}

void TfBook::FormClose()
{
    // An edited register row is not lost with the window.
    DM_frm->tInventBook->checkBrowseMode();
}

void TfBook::tsInvBookShow()
{
    showRegister(data::Register::Inventory);
}

void TfBook::tsRegistrBookShow()
{
    showRegister(data::Register::Registration);
}

// Switches the statement to another register and keeps page and state in step when that fails.
// Example: leaving the inventory page with a row that cannot be posted makes Filter throw while
// the query is still editing, so m_register returns to Inventory and that page is selected again.
void TfBook::showRegister(data::Register which)
{
    const data::Register before = m_register;
    // Set before the call because Filter reads the member, not a parameter.
    m_register = which;
    try {
        Filter();
    } catch (...) {
        // A row that cannot be posted keeps its register, and its page, in view.
        if (DM_frm->tInventBook->editing()) {
            // Reached only while the row is still being edited, that is when posting failed. After
            // a failure later in Filter the old rows are already closed, and the new register
            // stays selected.
            m_register = before;
            // Without the blocker, going back would emit currentChanged and start another switch,
            // with another attempt to post the same row.
            const QSignalBlocker quiet(pcIBooks);
            pcIBooks->setCurrentWidget(before == data::Register::Inventory ? tsInvBook : tsRegistrBook);
        }
        // Rethrown so the caller still learns of the failure; only the view has been restored.
        throw;
    }
}

// Takes a snapshot of pattern and criterion on each change of the text. An empty pattern turns the
// condition off, and Filter then asks for the whole register.
void TfBook::eFiltChange()
{
    m_pattern = upperPattern(eFilt->text());
    m_criterion = BoxFind->currentIndex();
    m_filtered = !m_pattern.isEmpty();
    Filter();
}

void TfBook::BoxFindChange()
{
    // With text in the box, emptying it clears the condition (eFiltChange).
    eFilt->clear();
}

// Reruns the register query from the member state. The order matters: posting comes before close,
// so a row that is refused throws while the dataset is still open and the typed values remain.
void TfBook::Filter()
{
    dbkit::Query* rows = DM_frm->tInventBook;
    // A row being completed is posted rather than dropped by the reopening.
    rows->checkBrowseMode();
    rows->close();
    rows->setSql(data::registerStatement(m_register, m_filtered));
    // The same flag chose the statement above, so the parameters are bound only for the variant
    // built with a condition.
    if (m_filtered) {
        rows->setParam(QStringLiteral("crit"), m_criterion);
        rows->setParam(QStringLiteral("fin"), m_pattern);
    }
    rows->open();
}

void TfBook::PrintClick()
{
    // The pointer owns the form although the window is its parent: the form is destroyed on
    // return, so showReport must have finished with it by then.
    std::unique_ptr<reports::TfQuickRepRegister> form;
    if (pcIBooks->currentWidget() == tsInvBook)
        form = std::make_unique<reports::TfQuickRepInventBook>(this);
    else
        form = std::make_unique<reports::TfQuickRepIRegBook>(this);
    // The report gets the live datasets of the window, so the condition in force applies to the
    // rows it is handed.
    form->setDatasets(DM_frm->tInventBook, DM_frm->t_autors_book_inv);
    showReport(*form);
}
