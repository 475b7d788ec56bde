// The catalogue card window: creation, the search and filter strip, the book
// navigator and grid, the reference lists, the basket and closing.

#include "catalog/Catalog.h"
#include "data/Criteria.h"
#include "data/DM.h"
#include "data/Statements.h"
#include "forms/Add.h"
#include "forms/FindStrip.h"
#include "uikit/Controls.h"
#include "uikit/DbGrid.h"
#include "uikit/DbImage.h"
#include "uikit/DbNavigator.h"
#include "uikit/Handler.h"
#include "uikit/Look.h"
#include "uikit/MdiChild.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>

TfCatalog* fCatalog = nullptr;

std::function<void()> TfCatalog::openBasket;
std::function<bool(const QUrl&)> TfCatalog::openDocument = [](const QUrl& url) {
    return QDesktopServices::openUrl(url);
};

namespace {

using uikit::on;

} // namespace

TfCatalog::TfCatalog(QMdiArea* frame)
{
    fCatalog = this;
    setObjectName(QStringLiteral("fCatalog"));
    setWindowTitle(QStringLiteral("Каталожная карточка"));
    uikit::Look::applyWindowFont(this);
    setFixedSize(712, 609);

    createStrip();
    createBookPages();
    createDetailPages();
    createBottomRow();
    applyLook();
    connectHandlers();
    FormCreate();

    if (frame)
        uikit::MdiChild::show(this, frame);
    else
        uikit::MdiChild::add(this, nullptr);
}

TfCatalog::~TfCatalog()
{
    // Destroying the child controls moves the focus; by then this is no
    // longer a TfCatalog, and its handler must not run.
    disconnect(qApp, &QApplication::focusChanged, this, &TfCatalog::focusMoved);
    if (fCatalog == this)
        fCatalog = nullptr;
}

void TfCatalog::connectHandlers()
{
    m_strip->quickFind->connectHandlers();
    TabSheet2->installEventFilter(this);  // TabSheet2Show
    on(EditFilt, &QLineEdit::textChanged, this, &TfCatalog::EditFiltChange);
    connect(qApp, &QApplication::focusChanged, this, &TfCatalog::focusMoved);  // TabSheet3Exit
    on(BoxFind, &QComboBox::currentIndexChanged, this, &TfCatalog::BoxFindChange);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { m_strip->placeCriterionBox(); });

    nBooks->setBeforeAction([this](uikit::DbNavigator::Button b) { nBooksBeforeAction(int(b)); });
    on(grAllCarts, &uikit::DbGrid::mouseReleased, this, &TfCatalog::grAllCartsMouseUp);

    for (QPushButton* b : {bAddPublishing, BitBtn9})
        on(b, &QPushButton::clicked, this, &TfCatalog::bAddPublishingClick);
    for (QPushButton* b : {bAddIssue, BitBtn10})
        on(b, &QPushButton::clicked, this, &TfCatalog::bAddIssueClick);
    for (QPushButton* b : {bAddYear, BitBtn11})
        on(b, &QPushButton::clicked, this, &TfCatalog::bAddYearClick);
    on(bAutors, &QPushButton::clicked, this, &TfCatalog::bNewAutorClick);
    on(BitBtn1, &QPushButton::clicked, this, &TfCatalog::BitBtn1Click);
    on(BitBtn6, &QPushButton::clicked, this, &TfCatalog::bAddAutorSingClick);
    on(bHeading, &QPushButton::clicked, this, &TfCatalog::bAddHeadingClick);
    on(bSeries, &QPushButton::clicked, this, &TfCatalog::bAddSeriesClick);
    on(bPredmet, &QPushButton::clicked, this, &TfCatalog::bPredmetClick);

    for (QPushButton* b : {bInsertImage, BitBtn12})
        on(b, &QPushButton::clicked, this, &TfCatalog::bInsertPictureClick);
    on(DBImage3, &uikit::DbImage::doubleClicked, this, &TfCatalog::bInsertPictureClick);
    on(bAdd, &QPushButton::clicked, this, &TfCatalog::bAddClick);
    on(bProsmotr, &QPushButton::clicked, this, &TfCatalog::bProsmotrClick);

    on(Print, &QPushButton::clicked, this, &TfCatalog::PrintClick);
    on(BitBtn2, &QPushButton::clicked, this, &TfCatalog::Button1Click);
    on(bAddInvBook, &QPushButton::clicked, this, &TfCatalog::bAddInvBookClick);
    on(bArxiv, &QPushButton::clicked, this, &TfCatalog::bArxivClick);
    on(bDuplicate, &QPushButton::clicked, this, &TfCatalog::bDuplicateClick);
    on(Restore, &QPushButton::clicked, this, &TfCatalog::RestoreClick);
}

void TfCatalog::FormCreate()
{
    rbFind1->setChecked(true);
    DM_frm->DuplicateMode = false;
    const QSignalBlocker quiet(BoxFind);
    BoxFind->setCurrentIndex(0);
}

void TfCatalog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_strip->placeCriterionBox();
}

bool TfCatalog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TabSheet2 && event->type() == QEvent::Show)
        uikit::guarded([this] { TabSheet2Show(); });
    return QWidget::eventFilter(watched, event);
}

void TfCatalog::FormClose()
{
    DM_frm->Post();
}

void TfCatalog::closeEvent(QCloseEvent* event)
{
    // Nothing typed is lost: the window stays while posting fails.
    uikit::MdiChild::closeAfter(event, [this] { FormClose(); });
}

// --- search page

void TfCatalog::TabSheet2Show()
{
    DM_frm->tBooks->setFiltered(false);
}

// --- filter page

void TfCatalog::EditFiltChange()
{
    DM_frm->filterBookList(BoxFind->currentIndex(), EditFilt->text(), false, data::kBooksByName);
}

void TfCatalog::focusMoved(QWidget* from, QWidget* to)
{
    // Leaving the filter page for another control of this window; moving to
    // another window leaves the page's focus where it was.
    if (from && to && TabSheet3->isAncestorOf(from) && isAncestorOf(to) && !TabSheet3->isAncestorOf(to))
        uikit::guarded([this] { TabSheet3Exit(); });
}

void TfCatalog::TabSheet3Exit()
{
    DM_frm->replaceBookList(DM_frm->tBooks, data::kBooksUnordered);
    // A pattern that was there gives way to the whole list by name (its
    // change handler runs); an empty one leaves the list unordered.
    EditFilt->clear();
}

void TfCatalog::BoxFindChange()
{
    EditFilt->clear();
    EditFind->clear();
}

// --- book navigator and grid

void TfCatalog::nBooksBeforeAction(int)
{
    DM_frm->DuplicateMode = false;
}

void TfCatalog::grAllCartsMouseUp()
{
    DM_frm->Post();
}

// --- reference lists: the main menu's commands, in the card's frame

using uikit::MdiChild;

void TfCatalog::bAddPublishingClick() { TfAdd::open(TfAdd::PublishingHouse, MdiChild::frameOf(this)); }
void TfCatalog::bAddIssueClick() { TfAdd::open(TfAdd::Issue, MdiChild::frameOf(this)); }
void TfCatalog::bAddYearClick() { TfAdd::open(TfAdd::Year, MdiChild::frameOf(this)); }
void TfCatalog::bNewAutorClick() { TfAdd::open(TfAdd::Autors, MdiChild::frameOf(this)); }
void TfCatalog::BitBtn1Click() { TfAdd::open(TfAdd::Category, MdiChild::frameOf(this)); }
void TfCatalog::bAddAutorSingClick() { TfAdd::open(TfAdd::AutorsSign, MdiChild::frameOf(this)); }
void TfCatalog::bAddHeadingClick() { TfAdd::open(TfAdd::Heading, MdiChild::frameOf(this)); }
void TfCatalog::bAddSeriesClick() { TfAdd::open(TfAdd::Series, MdiChild::frameOf(this)); }
void TfCatalog::bPredmetClick() { TfAdd::open(TfAdd::Predmet, MdiChild::frameOf(this)); }

// --- card and basket

void TfCatalog::PrintClick()
{
    PrintKartothka(Editor);
}

void TfCatalog::Button1Click()
{
    PrintKartothka(PrintOut);
}

void TfCatalog::RestoreClick()
{
    DM_frm->Post();
    // HOOK: the basket window sets openBasket to create and show a new
    // TfBasket; every click opens another one.
    if (openBasket)
        openBasket();
}
