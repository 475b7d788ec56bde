#include "shell/Startup.h"

#include "basket_archive/Basket.h"
#include "catalog/Catalog.h"
#include "data/DM.h"
#include "help/F1Key.h"
#include "reportkit/PreviewHooks.h"
#include "reports/TfQvickRep.h"
#include "reports/TfQvickRepFaculti.h"
#include "shell/Avi.h"
#include "shell/CatalogueVersion.h"
#include "shell/FirstStart.h"
#include "shell/Installation.h"
#include "shell/Login.h"
#include "shell/Main.h"
#include "shell/ServiceMenu.h"
#include "shell/setup.h"
#include "uikit/Application.h"
#include "uikit/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>

Startup::Startup(const QString& programDir, int splashInterval)
    : m_programDir(programDir.isEmpty() ? shell::Installation::programDir(QCoreApplication::applicationDirPath())
                                        : programDir),
      m_splashInterval(splashInterval)
{
}

Startup::~Startup()
{
    delete m_mainWindow;
    // Read before the data module goes, since the name is out of reach afterwards. It stays empty
    // when there is no connection, and then the exit services are skipped.
    const QString databaseName = DM_frm && DM_frm->C_DB->connected() ? DM_frm->C_DB->databaseName() : QString();
    delete DM_frm;
    DM_frm = nullptr;
    delete m_splash;
    if (m_closedNormally && !databaseName.isEmpty())
        runServicesAtExit(m_programDir, databaseName);
}

void Startup::start()
{
    // Our emblem rather than the toolkit's logo in every window's corner.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/about/emblem.png")));
    m_splash = new TfAvi(m_programDir + QStringLiteral("logotip.avi"), m_splashInterval);
    while (m_splash->Timer->isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);

    // An installed program without a configuration asks where the catalogue
    // is, instead of failing to connect; a build tree goes on as designed.
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (shell::Installation::installed(exeDir) &&
        !QFileInfo::exists(m_programDir + QStringLiteral("shelfwise.ini")))
        TfFirstStart(m_programDir, exeDir + QStringLiteral("/shelfwise-admin")).exec();

    DM_frm = new TDM_frm;
    DM_frm->programDir = m_programDir;
    DM_frm->showSetup = [] { new TfSetup; };
    DM_frm->login = [](const QString& databaseName, const QString&) { return loginLibrarian(*DM_frm, databaseName); };
    uikit::guarded([] { DM_frm->DataModuleCreate(); });
    // A catalogue of another version: upgraded first, or the run ends here.
    if (!checkCatalogueVersion(*DM_frm, m_programDir))
        return;
    // The book list prints the catalogue unless its caller says otherwise,
    // and a failing print or export shows the program's own error box.
    reports::TfQvickRep::defaultDataset = []() -> dbkit::Dataset* { return DM_frm ? DM_frm->tBooks : nullptr; };
    reports::TfQvickRepFaculti::defaultSources = [] {
        reports::TfQvickRepFaculti::Sources s;
        if (DM_frm)
            s = {DM_frm->tBooks, DM_frm->tFaculti, DM_frm->qSubFaculty, DM_frm->qSpethial, DM_frm->qPredmet};
        return s;
    };
    reportkit::PreviewHooks::errorReporter = [](QWidget* parent, const QString& message) {
        uikit::Dialogs::instance().error(parent, QStringLiteral("Ошибка"), message);
    };

    m_mainWindow = new TMainForm;
    help::installF1(m_mainWindow);
    // The card's "Корзина" opens a new basket window in the frame.
    TfCatalog::openBasket = [frame = m_mainWindow->mdiArea()] { new TfBasket(frame); };
    m_mainWindow->showMaximized();
}

int Startup::exec()
{
    if (!m_mainWindow)
        return 1;
    QObject::connect(m_mainWindow, &TMainForm::closed, qApp, [this] { m_closedNormally = true; });
    QObject::connect(m_mainWindow, &TMainForm::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    return QApplication::exec();
}
