/*
 * Builds the main window around a multiple-document area and fills its menu bar, wiring menu items
 * to handlers that open the other windows. The constructor creates the frame first and the menu
 * second, because the service commands take the frame while they are being added. Closing the
 * window, from the exit command or its own button, arrives at closeEvent() and goes on to
 * FormClose(), which posts pending edits and then emits closed(). Startup listens for that signal
 * to record a normal end and to leave the message loop.
 */
#include "shell/Main.h"

#include "basket_archive/Arxiv.h"
#include "basket_archive/Basket.h"
#include "faculty/Faculti.h"

#include "catalog/Catalog.h"
#include "data/DM.h"
#include "forms/Add.h"
#include "registers/Book.h"
#include "registers/SumBook.h"
#include "search/Search.h"
#include "shell/About.h"
#include "shell/ServiceMenu.h"
#include "shell/setup.h"
#include "uikit/Handler.h"
#include "uikit/MdiChild.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>

// Set by the constructor and cleared by the destructor, so it is null before the window exists and
// after it is gone.
TMainForm* MainForm = nullptr;

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), m_frame(new QMdiArea(this))
{
    // Assigned before createMenu() runs, so code reached from there already finds the window here.
    MainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Библиотека"));

    // The classic Windows grey-text colour (COLOR_GRAYTEXT); Qt's palettes
    // have no such role, and the frame was designed against this grey.
    m_frame->setBackground(QColor(0x80, 0x80, 0x80));
    m_frame->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_frame->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With tracking on, the frame scrolls while the slider is dragged, not just when it is
    // released.
    m_frame->verticalScrollBar()->setTracking(true);
    setCentralWidget(m_frame);

    // Needs m_frame: addServiceCommands() hands mdiArea() on to the list of open windows.
    createMenu();

    // Where the window goes when restored from maximized.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Three quarters of the free screen area, centred. An area of 1920 x 1040 at the origin
        // gives 1440 x 780, and the centres (959, 519) and (719, 389) put the corner at (240,
        // 130). The resize comes first because rect() must already have the new size.
        const QRect area = screen->availableGeometry();
        resize(area.width() * 3 / 4, area.height() * 3 / 4);
        move(area.center() - rect().center());
    }
}

TMainForm::~TMainForm()
{
    // A window created later may have taken over the pointer; then it must stay.
    if (MainForm == this)
        MainForm = nullptr;
}

// Captions are decoded as UTF-8 because they are Cyrillic, object names as Latin-1. An empty
// shortcut string gives an empty key sequence, so the item has no shortcut.
QAction* TMainForm::item(QMenu* menu, const char* name, const char* caption, const char* shortcut,
                         void (TMainForm::*handler)())
{
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    uikit::on(action, &QAction::triggered, this, handler);
    return action;
}

// The menu and its action in the menu bar share one object name, so a lookup by name must also
// state the type, QMenu or QAction. MainMenu1 must be set before the first call.
QMenu* TMainForm::submenu(const char* name, const char* caption, const char* shortcut)
{
    QMenu* menu = MainMenu1->addMenu(QString::fromUtf8(caption));
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    return menu;
}

// The order of the calls is the order on screen. A shortcut given here also affects one-line edits
// in this window: Application::notify() searches the window's enabled actions and lets the menu
// have a matching key, except for the clipboard, undo, redo and select-all keys.
void TMainForm::createMenu()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    File1 = submenu("File1", "Фор&мы", "Ctrl+M");
    Catalog = item(File1, "Catalog", "&Каталожная карточка", "Ctrl+K", &TMainForm::CatalogClick);
    Find = item(File1, "Find", "&Поиск", "Ctrl+P", &TMainForm::FindClick);
    N5 = item(File1, "N5", "&Факультет", "Ctrl+F", &TMainForm::N5Click);
    N6 = item(File1, "N6", "Книга суммарного &учета", "Ctrl+U", &TMainForm::N6Click);
    N3 = item(File1, "N3", "&Регистрационная и инвентарная книга", "Ctrl+R", &TMainForm::N3Click);
    N2 = item(File1, "N2", "Кор&зина", "Ctrl+O", &TMainForm::N2Click);
    N4 = item(File1, "N4", "&Архив", "Ctrl+A", &TMainForm::N4Click);
    N7 = item(File1, "N7", "&Настройка", "", &TMainForm::N7Click);
    N1 = File1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    FileExitItem = item(File1, "FileExitItem", "&Выход", "Ctrl+E", &TMainForm::FileExitItemClick);

    N8 = submenu("N8", "Справочники", "");
    NbAddPublishing = item(N8, "NbAddPublishing", "Издательство", "", &TMainForm::NbAddPublishingClick);
    NbAddIssue = item(N8, "NbAddIssue", "Издание", "", &TMainForm::NbAddIssueClick);
    NbAddYear = item(N8, "NbAddYear", "Год издания", "", &TMainForm::NbAddYearClick);
    NbNewAutor = item(N8, "NbNewAutor", "Автор", "", &TMainForm::NbNewAutorClick);
    NbKategAutor = item(N8, "NbKategAutor", "Категория автора", "", &TMainForm::NbKategAutorClick);
    NbAddAutorSing = item(N8, "NbAddAutorSing", "Авторский знак", "", &TMainForm::NbAddAutorSingClick);
    NbAddHeading = item(N8, "NbAddHeading", "Рубрика", "", &TMainForm::NbAddHeadingClick);
    NbAddSeries = item(N8, "NbAddSeries", "Серия", "", &TMainForm::NbAddSeriesClick);
    NbPredmet = item(N8, "NbPredmet", "Предмет", "", &TMainForm::NbPredmetClick);

    Service1 = submenu("Service1", "&Сервис", "");
    // The visibility test below runs once, so the commands have to be in the menu when this call
    // returns.
    addServiceCommands(this, Service1);
    // Until a feature adds its commands the item would open an empty menu.
    Service1->menuAction()->setVisible(!Service1->isEmpty());

    Help1 = submenu("Help1", "Помо&щь", "");
    HelpAboutItem = item(Help1, "HelpAboutItem", "&О программе", "", &TMainForm::HelpAbout1Execute);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    FormClose(event);
}

// A false result from closeAfter() returns before closed() is emitted, so the program keeps
// running.
void TMainForm::FormClose(QCloseEvent* event)
{
    // An edit that cannot be posted keeps the window, and the edit, open.
    if (!uikit::MdiChild::closeAfter(event, [] {
            if (DM_frm)
                DM_frm->Post();
        }))
        return;
    // Startup sets its normal-end flag directly on this signal, which later allows the exit
    // services to run. Its quit is queued, so this handler finishes before the loop ends.
    emit closed();
}

// Each command opens a new window of its kind in the frame, every time; the
// window shows and frees itself.

void TMainForm::CatalogClick()
{
    new TfCatalog(m_frame);
}

void TMainForm::FindClick()
{
    new TfSearch(m_frame);
}

void TMainForm::N5Click()
{
    new TfFaculti(m_frame);
}

void TMainForm::N6Click()
{
    new TfSumBook(m_frame);
}

void TMainForm::N3Click()
{
    new TfBook(m_frame);
}

void TMainForm::N2Click()
{
    new TfBasket(m_frame);
}

void TMainForm::N4Click()
{
    new TfArxiv(m_frame);
}

void TMainForm::N7Click()
{
    // Unlike the commands above, this one passes no frame: the setup dialog is a window of its own
    // outside the multiple-document area.
    new TfSetup;
}

void TMainForm::FileExitItemClick()
{
    // close() sends a close event, so leaving by the menu posts pending edits just as the window's
    // own button does.
    close();
}

// This command and the eight after it share the form TfAdd; the value passed picks the reference
// list.
void TMainForm::NbAddPublishingClick()
{
    TfAdd::open(TfAdd::PublishingHouse, m_frame);
}

void TMainForm::NbAddIssueClick()
{
    TfAdd::open(TfAdd::Issue, m_frame);
}

void TMainForm::NbAddYearClick()
{
    TfAdd::open(TfAdd::Year, m_frame);
}

void TMainForm::NbNewAutorClick()
{
    TfAdd::open(TfAdd::Autors, m_frame);
}

void TMainForm::NbKategAutorClick()
{
    TfAdd::open(TfAdd::Category, m_frame);
}

void TMainForm::NbAddAutorSingClick()
{
    TfAdd::open(TfAdd::AutorsSign, m_frame);
}

void TMainForm::NbAddHeadingClick()
{
    TfAdd::open(TfAdd::Heading, m_frame);
}

void TMainForm::NbAddSeriesClick()
{
    TfAdd::open(TfAdd::Series, m_frame);
}

void TMainForm::NbPredmetClick()
{
    TfAdd::open(TfAdd::Predmet, m_frame);
}

void TMainForm::HelpAbout1Execute()
{
    (new TAboutBox(this))->exec();
}
