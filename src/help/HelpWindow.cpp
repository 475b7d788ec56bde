/*
 * Shows the compressed guide through a QHelpEngine, with showPage keeping at most one window. It
 * finds or creates that window and hands the page to openPage, which turns the name into a qthelp
 * URL for the browser. Links from the contents, index and search tabs end in the same browser,
 * whose loadResource reads the bytes from the engine. The constructor has to set up the engine and
 * register the guide before it builds the tabs; m_ready records whether that worked. While it is
 * false, page requests do nothing and a notice stands in the browser.
 */
#include "help/HelpWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpContentWidget>
#include <QHelpContentModel>
#include <QHelpEngine>
#include <QHelpIndexModel>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBrowser>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

namespace help {

namespace {

// Pages come out of the compressed guide, pictures included.
class GuideBrowser : public QTextBrowser {
public:
    GuideBrowser(QHelpEngine* engine, QWidget* parent) : QTextBrowser(parent), m_engine(engine)
    {
        setOpenExternalLinks(true);
    }
    // QTextBrowser cannot fetch qthelp URLs by itself, so these are read from the engine. Other
    // schemes, and every request while the engine is null, go to the base class.
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (m_engine && name.scheme() == QLatin1String("qthelp"))
            return m_engine->fileData(name);
        return QTextBrowser::loadResource(type, name);
    }

private:
    // Borrowed from the HelpWindow, which owns it; null when no guide file was found.
    QHelpEngine* m_engine;
};

// The QPointer turns null by itself when the window is deleted, whether by closing or along with a
// parent dialog, so showPage needs no other sign that it must create a new one.
QPointer<HelpWindow>& theWindow()
{
    static QPointer<HelpWindow> window;
    return window;
}

// The engine keeps its collection and search index where it may write:
// the guide itself may sit in a read-only system directory.
QString collectionFile()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/shelfwise-help");
    // Succeeds when the directory is already there, so it can run each time.
    QDir().mkpath(dir);
    return dir + QStringLiteral("/shelfwise-guide.qhc");
}

} // namespace

QString HelpWindow::guideFile()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/doc/shelfwise.qch");
    if (QFileInfo::exists(beside))
        return beside;
    // Goes up from the program's directory: a program in /usr/bin looks in
    // /usr/share/shelfwise/doc.
    const QString installed =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/shelfwise/doc/shelfwise.qch");
    if (QFileInfo::exists(installed))
        return installed;
    // The constructor takes the empty name as "no guide" and creates no engine.
    return {};
}

HelpWindow* HelpWindow::showPage(const QString& page)
{
    QWidget* modal = QApplication::activeModalWidget();
    // A reference, so the assignment below changes the shared pointer itself.
    QPointer<HelpWindow>& window = theWindow();
    // A window with another parent would be blocked by the modal dialog, so it is deleted and the
    // next test, seeing the cleared pointer, makes a new one under the dialog. Without a modal
    // dialog the existing window is reused whatever its parent.
    if (window && modal && window->parentWidget() != modal) {
        delete window.data();
    }
    if (!window) {
        window = new HelpWindow(guideFile(), modal);
        // Closing destroys the window, and the next showPage starts with a fresh one.
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->openPage(page);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

HelpWindow::HelpWindow(const QString& guide, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fHelp"));
    setWindowTitle(QStringLiteral("Руководство пользователя"));
    resize(1000, 700);

    auto* layout = new QHBoxLayout(this);
    auto* splitter = new QSplitter(this);
    layout->addWidget(splitter);
    tabs = new QTabWidget(splitter);
    tabs->setObjectName(QStringLiteral("tabsHelp"));

    // With an empty name the engine stays null and m_ready false, which the destructor and the
    // page methods rely on.
    if (!guide.isEmpty()) {
        const QString collection = collectionFile();
        m_engine = new QHelpEngine(collection, this);
        // The collection is ours to write: it lives in the user's cache.
        m_engine->setReadOnly(false);
        m_engine->setUsesFilterEngine(true);
        if (m_engine->setupData()) {
            m_namespace = QHelpEngineCore::namespaceName(guide);
            // A newer guide (a new version of the program) replaces the one
            // the cache knows; the path may differ between a build and a package.
            const QString known = m_engine->documentationFileName(m_namespace);
            if (!known.isEmpty() && (QFileInfo(known).absoluteFilePath() != QFileInfo(guide).absoluteFilePath() ||
                                     QFileInfo(known).lastModified() != QFileInfo(guide).lastModified()))
                m_engine->unregisterDocumentation(m_namespace);
            // True on the first run with this cache and after the unregistering above; a guide the
            // cache already knows is not registered again.
            if (m_engine->documentationFileName(m_namespace).isEmpty())
                m_engine->registerDocumentation(guide);
            // Asks the engine what it holds now instead of trusting the calls before: a file
            // without a readable namespace or a failed registration leaves m_ready false.
            m_ready = !m_namespace.isEmpty() && !m_engine->documentationFileName(m_namespace).isEmpty();
        }
    }

    browser = new GuideBrowser(m_engine, splitter);
    browser->setObjectName(QStringLiteral("browserHelp"));
    splitter->addWidget(browser);
    // The browser is the splitter's second widget, after the tabs, so extra width goes to the
    // page.
    splitter->setStretchFactor(1, 3);

    // Returns before any engine widget is used, since the engine may be null here or hold no
    // guide.
    if (!m_ready) {
        auto* none = new QLabel(QStringLiteral("Руководство не установлено."), tabs);
        tabs->addTab(none, QStringLiteral("Содержание"));
        browser->setHtml(QStringLiteral("<h1>Руководство пользователя</h1>"
                                        "<p>Файл руководства shelfwise.qch не найден ни рядом с программой, "
                                        "ни в каталоге установки. Переустановите программу или соберите "
                                        "руководство (цель guide).</p>"));
        return;
    }

    QHelpContentWidget* contents = m_engine->contentWidget();
    contents->setObjectName(QStringLiteral("helpContents"));
    tabs->addTab(contents, QStringLiteral("&Содержание"));
    connect(contents, &QHelpContentWidget::linkActivated, browser, [this](const QUrl& url) { browser->setSource(url); });

    auto* indexPage = new QWidget(tabs);
    auto* indexLayout = new QVBoxLayout(indexPage);
    auto* indexFilter = new QLineEdit(indexPage);
    indexFilter->setObjectName(QStringLiteral("helpIndexFilter"));
    indexFilter->setPlaceholderText(QStringLiteral("Искать в указателе"));
    QHelpIndexWidget* index = m_engine->indexWidget();
    index->setObjectName(QStringLiteral("helpIndex"));
    indexLayout->addWidget(indexFilter);
    indexLayout->addWidget(index);
    tabs->addTab(indexPage, QStringLiteral("&Указатель"));
    connect(indexFilter, &QLineEdit::textChanged, index, [index](const QString& text) { index->filterIndices(text); });
    connect(indexFilter, &QLineEdit::returnPressed, index, &QHelpIndexWidget::activateCurrentItem);
    // A keyword leading to one page arrives here; one leading to several arrives in the next
    // signal, where the first page is opened without asking.
    connect(index, &QHelpIndexWidget::documentActivated, browser,
            [this](const QHelpLink& link, const QString&) { browser->setSource(link.url); });
    connect(index, &QHelpIndexWidget::documentsActivated, browser,
            [this](const QList<QHelpLink>& links, const QString&) {
                if (!links.isEmpty())
                    browser->setSource(links.first().url);
            });

    buildSearch();
    // The contents are read in the background; open the first level once they are.
    connect(m_engine->contentModel(), &QHelpContentModel::contentsCreated, contents, [contents] { contents->expandToDepth(0); });
    // Gives a window built directly a first page; showPage then replaces it with the one asked
    // for.
    openPage(QStringLiteral("index.html"));
}

HelpWindow::~HelpWindow()
{
    // The engine's contents and index are read by threads of its own, which
    // an engine destroyed under them crashes (a window closed at once, or F1
    // pressed from window to window): let them end first. They end on their
    // own, without this thread's events.
    if (!m_engine)
        return;
    // Runs before the base class deletes the child engine. It blocks the calling thread, looking
    // again every 2 ms.
    while (m_engine->contentModel()->isCreatingContents() || m_engine->indexModel()->isCreatingIndex())
        QThread::msleep(2);
}

void HelpWindow::buildSearch()
{
    QHelpSearchEngine* search = m_engine->searchEngine();
    auto* page = new QWidget(tabs);
    auto* layout = new QVBoxLayout(page);
    QHelpSearchQueryWidget* query = search->queryWidget();
    QHelpSearchResultWidget* results = search->resultWidget();
    layout->addWidget(query);
    layout->addWidget(results);
    tabs->addTab(page, QStringLiteral("П&оиск"));
    connect(query, &QHelpSearchQueryWidget::search, search, [search, query] { search->search(query->searchInput()); });
    connect(results, &QHelpSearchResultWidget::requestShowLink, browser, [this](const QUrl& url) { browser->setSource(url); });
    // The index is built once per guide in the cache, in the background, the
    // first time the page is opened: a window closed at once leaves no
    // indexing thread behind.
    const int index = tabs->count() - 1;
    // Connected after the tabs are added, so adding them does not trigger it. The contents and
    // index tabs are 0 and 1, which makes this page 2; `started` lives in the lambda and lets only
    // the first visit schedule indexing.
    connect(tabs, &QTabWidget::currentChanged, search, [search, index, started = false](int current) mutable {
        if (current == index && !started) {
            started = true;
            search->scheduleIndexDocumentation();
        }
    });
}

bool HelpWindow::hasGuide() const
{
    return m_ready;
}

// Splits off the anchor first, because a "#" must reach QUrl as a fragment and not as part of the
// file name. "backup.html#restore" has its hash at 11: the path ends in /guide/backup.html and the
// fragment is "restore". The namespace becomes the URL's host.
QUrl HelpWindow::urlOf(const QString& page) const
{
    const int hash = page.indexOf(QLatin1Char('#'));
    QUrl url(QStringLiteral("qthelp://%1/guide/%2").arg(m_namespace, hash < 0 ? page : page.left(hash)));
    if (hash >= 0)
        url.setFragment(page.mid(hash + 1));
    return url;
}

bool HelpWindow::hasPage(const QString& page) const
{
    if (!m_ready)
        return false;
    // The anchor is no part of the stored file's name, so it is dropped before the lookup. A page
    // that is missing gives empty data, and an empty file counts as missing too.
    QUrl url = urlOf(page);
    url.setFragment(QString());
    return !m_engine->fileData(url).isEmpty();
}

void HelpWindow::openPage(const QString& page)
{
    if (!m_ready)
        return;
    // An unknown page falls back to the start page, so a stale topic still opens the guide.
    browser->setSource(urlOf(hasPage(page) ? page : QStringLiteral("index.html")));
}

// Undoes urlOf: "/guide/catalog.html" loses its prefix and gets its anchor back. The namespace is
// the host and so never in the path. A path without the prefix is returned whole, and without a
// guide the result is empty.
QString HelpWindow::currentPage() const
{
    const QUrl url = browser->source();
    QString path = url.path();
    const QString prefix = QStringLiteral("/guide/");
    if (path.startsWith(prefix))
        path = path.mid(prefix.size());
    if (url.hasFragment())
        path += QLatin1Char('#') + url.fragment();
    return path;
}

} // namespace help
