/*
 * Asks where the catalogue is and stores the answer as the configuration. Each of the three ways
 * ends in choose(), which writes the file, remembers the name and accepts the dialog. A cancelled
 * file box, a missing field or a failed demo returns without calling it, so the dialog stays open
 * for another try and no configuration is written.
 */
#include "shell/FirstStart.h"

#include "data/ConfigFile.h"
#include "uikit/Dialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

// The widgets belong to their Qt parents, so the public pointers are never deleted by hand and are
// valid only while the dialog lives.
TfFirstStart::TfFirstStart(const QString& programDir, const QString& adminTool, QWidget* parent)
    : QDialog(parent), m_programDir(programDir), m_adminTool(adminTool)
{
    setObjectName(QStringLiteral("fFirstStart"));
    setWindowTitle(QStringLiteral("Первый запуск"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Программа ещё не знает, где лежит каталог. Выберите, с чего начать:"), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    bDemo = new QPushButton(QStringLiteral("&Создать демонстрационный каталог"), this);
    bDemo->setObjectName(QStringLiteral("bDemo"));
    bDemo->setToolTip(QStringLiteral("Небольшой каталог с примерами книг, чтобы освоиться"));
    layout->addWidget(bDemo);

    bOpen = new QPushButton(QStringLiteral("&Открыть файл каталога…"), this);
    bOpen->setObjectName(QStringLiteral("bOpen"));
    layout->addWidget(bOpen);

    auto* server = new QGroupBox(QStringLiteral("Каталог на сервере"), this);
    auto* form = new QFormLayout(server);
    eServer = new QLineEdit(server);
    eServer->setObjectName(QStringLiteral("eServer"));
    eServer->setPlaceholderText(QStringLiteral("library-srv или library-srv/3050"));
    ePath = new QLineEdit(server);
    ePath->setObjectName(QStringLiteral("ePath"));
    ePath->setPlaceholderText(QStringLiteral("/var/lib/shelfwise/catalog.fdb"));
    form->addRow(QStringLiteral("&Сервер"), eServer);
    form->addRow(QStringLiteral("&Путь к каталогу"), ePath);
    bConnect = new QPushButton(QStringLiteral("По&дключиться к серверу"), server);
    bConnect->setObjectName(QStringLiteral("bConnect"));
    form->addRow(bConnect);
    layout->addWidget(server);

    connect(bDemo, &QPushButton::clicked, this, &TfFirstStart::bDemoClick);
    connect(bOpen, &QPushButton::clicked, this, &TfFirstStart::bOpenClick);
    connect(bConnect, &QPushButton::clicked, this, &TfFirstStart::bConnectClick);
    connect(ePath, &QLineEdit::returnPressed, this, &TfFirstStart::bConnectClick);
}

// The configuration is written before the dialog is accepted, so an exception from the write would
// leave it open with no name set. The file name is appended directly, hence programDir must end
// with a separator.
void TfFirstStart::choose(const QString& database)
{
    data::writeConfigLines(m_programDir + QStringLiteral("shelfwise.ini"), {database});
    m_database = database;
    accept();
}

void TfFirstStart::bDemoClick()
{
    const QString database = m_programDir + QStringLiteral("demo.fdb");
    // An existing demo.fdb is chosen as it is, without running the tool, so work already done in
    // it is kept.
    if (!QFileInfo::exists(database)) {
        QProcess admin;
        // Error output joins standard output, so the single readAll() below picks up both for the
        // message.
        admin.setProcessChannelMode(QProcess::MergedChannels);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        admin.start(m_adminTool, {QStringLiteral("create"), database, QStringLiteral("--demo")});
        // Blocks the dialog for up to two minutes. False covers a timeout and a tool that could
        // not be started; a tool still running is killed when admin goes out of scope.
        const bool finished = admin.waitForFinished(120000);
        QApplication::restoreOverrideCursor();
        // A crash and a non-zero exit code count as failure too, since finishing in time says
        // nothing about the outcome.
        if (!finished || admin.exitStatus() != QProcess::NormalExit || admin.exitCode() != 0) {
            uikit::Dialogs::instance().error(
                this, QStringLiteral("Ошибка"),
                QStringLiteral("Не удалось создать демонстрационный каталог. Откройте файл каталога или "
                               "подключитесь к серверу.\n%1")
                    .arg(QString::fromLocal8Bit(admin.readAll()).trimmed() + admin.errorString()));
            return;
        }
    }
    choose(database);
}

void TfFirstStart::bOpenClick()
{
    const QString file = uikit::Dialogs::instance().openFile(
        this, QStringLiteral("Файл каталога"), QStringLiteral("Каталог Firebird (*.fdb *.FDB);;Все файлы (*)"));
    if (!file.isEmpty())
        choose(file);
}

void TfFirstStart::bConnectClick()
{
    const QString server = eServer->text().trimmed();
    const QString path = ePath->text().trimmed();
    // Both fields are trimmed first, so blanks alone count as empty. Focus goes to the server
    // field if it is empty, otherwise to the path.
    if (server.isEmpty() || path.isEmpty()) {
        uikit::Dialogs::instance().message(this, QStringLiteral("Первый запуск"),
                                           QStringLiteral("Укажите имя сервера и путь к каталогу на нём."));
        (server.isEmpty() ? eServer : ePath)->setFocus();
        return;
    }
    // Joins the two into one database name: library-srv/3050 and /var/lib/shelfwise/catalog.fdb
    // give library-srv/3050:/var/lib/shelfwise/catalog.fdb. No connection is tried here.
    choose(server + QLatin1Char(':') + path);
}
