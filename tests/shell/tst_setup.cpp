// The database location setup: what it shows, the file it writes byte for
// byte, when it starts the client setup console, and its failure paths. The
// data module is created but not started: the dialog only reads its
// configuration state.

#include "ShellTest.h"
#include "data/DM.h"
#include "shell/Main.h"
#include "shell/setup.h"
#include "uikit/ScriptedDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

using Kind = uikit::ScriptedDialogs::Kind;

namespace {

// What one call of the replaced TfSetup::startConsole was given. The recorder is put in by init(),
// so confirming a dialog starts no process unless a test sets the real function again.
struct ConsoleCall {
    QString program, workingDirectory;
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

} // namespace

// Each test runs between init() and cleanup() with a directory, scripted dialogs and a data module
// of its own. What start-up would have read is set by configure(), which the tests call before
// they create a dialog.
class SetupTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controls();
    void confirmWritesTheFile_data();
    void confirmWritesTheFile();
    void aFailedSaveKeepsTheDialogOpen();
    void aMissingConsoleIsNotReported();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void everyDialogShowsTheStartUpName();
    void browse_data();
    void browse();

private:
    // A module whose start-up read `lines` (or found no file).
    void configure(bool missing, const QStringList& lines);
    // Goes through the global module, so it can be called only between init() and cleanup().
    QString iniPath() const { return DM_frm->configFileName(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<uikit::ScriptedDialogs> m_dialogs;
    QList<ConsoleCall> m_console;
};

void SetupTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_dialogs = std::make_unique<uikit::ScriptedDialogs>();
    m_console.clear();
    // startConsole is static and the lambda holds this test object, so cleanup() has to put the
    // real function back.
    TfSetup::startConsole = [this](const QString& program, const QString& dir) { m_console << ConsoleCall{program, dir}; };
    DM_frm = new TDM_frm;
    // The closing slash belongs to the value, as file names are appended to programDir directly.
    DM_frm->programDir = m_dir->path() + QLatin1Char('/');
}

void SetupTest::cleanup()
{
    // Removes the dialogs a test left open, such as the one in aFailedSaveKeepsTheDialogOpen().
    // This comes before the module is deleted, because the dialogs use it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfSetup*>(w))
            delete w;
    delete DM_frm;
    TfSetup::startConsole = &TfSetup::startDetached;
    m_dialogs.reset();
    m_dir.reset();
}

void SetupTest::configure(bool missing, const QStringList& lines)
{
    DM_frm->ConfigMissing = missing;
    DM_frm->ConfigLines = lines;
}

void SetupTest::controls()
{
    configure(false, {"srv:/data/lib.fdb"});
    // There is no show() here: the constructor has to set fSetup and make the dialog visible. The
    // test does not delete it, cleanup() does.
    auto* setup = new TfSetup;
    QCOMPARE(fSetup, setup);
    QVERIFY(setup->isVisible());
    QCOMPARE(setup->windowTitle(), QStringLiteral("Настройка"));
    QVERIFY(setup->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!setup->isModal());
    QCOMPARE(setup->Label1->text(), QStringLiteral("Задайте путь к серверу"));
    QCOMPARE(setup->Edit->toolTip(), QStringLiteral("Укажите путь к базе данных"));
    // Put together from single characters because the O is Latin and the к Cyrillic, which a plain
    // literal would not show.
    QCOMPARE(setup->bOk->text(), QString(QChar(u'O')) + QChar(u'к'));
    QVERIFY(setup->bOk->isDefault());
    QCOMPARE(setup->BitBtn1->text(), QStringLiteral("Отмена"));
    QCOMPARE(setup->Button1->text(), QStringLiteral("Обзор"));
    // The memo is never seen by the librarian, but it keeps its text.
    QVERIFY(!setup->Memo1->isVisible());
    QCOMPARE(setup->Memo1->toPlainText(), QStringLiteral("Memo1"));
    // Lower bounds only, so a larger font may make the dialog grow.
    QVERIFY(setup->size().width() >= 254 && setup->size().height() >= 66);
}

// `missing` and `lines` go to configure(), `shown` is the text the dialog opens with, `typed`
// replaces it, `byEnter` chooses between the key and the button, and `bytes` is the whole file
// afterwards.
void SetupTest::confirmWritesTheFile_data()
{
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("no file at start-up: the console starts")
        << true << QStringList() << "Server:\\path\\Shelfwise.gdb" << "libsrv:/data/lib.fdb" << false
        << QByteArray("libsrv:/data/lib.fdb\r\n");
    QTest::newRow("an empty file counts as none")
        << true << QStringList() << "Server:\\path\\Shelfwise.gdb" << "/var/db/lib.fdb" << true
        << QByteArray("/var/db/lib.fdb\r\n");
    // Start-up had read two lines, but confirming writes just the typed one; "second line" is not
    // carried over.
    QTest::newRow("file read: no console, one line only")
        << false << QStringList{"old:/a.fdb", "second line"} << "old:/a.fdb" << "/var/db/lib.fdb" << true
        << QByteArray("/var/db/lib.fdb\r\n");
    // An empty box is accepted like other text: the file then holds the line end alone, two bytes.
    QTest::newRow("an empty text writes an empty line")
        << false << QStringList{"old:/a.fdb"} << "old:/a.fdb" << "" << false << QByteArray("\r\n");
    // One byte for each Cyrillic letter: "базы" becomes e1 e0 e7 fb, and "/" and ".fdb" stay as in
    // ASCII. The single empty line in `lines` counts as a file that was read, so the box opens
    // empty and not with the suggested path.
    QTest::newRow("Cyrillic in Windows-1251")
        << false << QStringList{""} << "" << "/базы/каталог.fdb" << false
        << QByteArray("/\xe1\xe0\xe7\xfb/\xea\xe0\xf2\xe0\xeb\xee\xe3.fdb\r\n");
}

void SetupTest::confirmWritesTheFile()
{
    QFETCH(bool, missing);
    QFETCH(QStringList, lines);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(bool, byEnter);
    QFETCH(QByteArray, bytes);

    configure(missing, lines);
    // The dialog deletes itself after closing, and the QPointer turns null when that has happened.
    QPointer<TfSetup> setup = new TfSetup;
    QCOMPARE(setup->Edit->text(), shown);
    // Without this the typed text would be added to the text already shown.
    setup->Edit->clear();
    typeText(setup->Edit, typed);
    if (byEnter)
        QTest::keyClick(setup->Edit, Qt::Key_Return);
    else
        QTest::mouseClick(setup->bOk, Qt::LeftButton);

    // Read straight after the key or click, so the file has to be written before the event handler
    // returns.
    QCOMPARE(fileBytes(iniPath()), bytes);
    // Only a start-up without a configuration file leads to the console. The size is checked
    // before m_console[0] is read, since a failed QCOMPARE leaves the function.
    QCOMPARE(m_console.size(), missing ? 1 : 0);
    if (missing) {
        QCOMPARE(m_console[0].program, TfSetup::consolePath(DM_frm->programDir));
        QCOMPARE(m_console[0].workingDirectory, DM_frm->programDir);
    }
    QCOMPARE(m_dialogs->count(Kind::Error), 0);
    QTRY_VERIFY(!setup);  // closed and released
}

void SetupTest::aFailedSaveKeepsTheDialogOpen()
{
    configure(true, {});
    // filePath() only builds the name and creates nothing, so the file cannot be opened for
    // writing there.
    DM_frm->programDir = m_dir->filePath(QStringLiteral("no/such/dir/"));
    QPointer<TfSetup> setup = new TfSetup;
    QTest::mouseClick(setup->bOk, Qt::LeftButton);
    QCOMPARE(m_dialogs->count(Kind::Error), 1);
    QCOMPARE(m_console.size(), 1);  // started before the save failed
    // Gives a queued close or deletion time to happen; without the wait the next checks could pass
    // too early.
    QTest::qWait(50);
    QVERIFY(setup);
    QVERIFY(setup->isVisible());
}

void SetupTest::aMissingConsoleIsNotReported()
{
    configure(true, {});
    // Replaces the recorder from init(), so m_console stays empty in this test and says nothing
    // about the start.
    TfSetup::startConsole = &TfSetup::startDetached;  // the real start, of a program that is not there
    // Precondition: the fresh program directory holds no such program, so the start is bound to
    // fail.
    QVERIFY(!QFile::exists(TfSetup::consolePath(DM_frm->programDir)));
    QPointer<TfSetup> setup = new TfSetup;
    setup->Edit->setText(QStringLiteral("srv:/data/lib.fdb"));
    QTest::mouseClick(setup->bOk, Qt::LeftButton);
    QCOMPARE(m_dialogs->count(Kind::Error), 0);
    QCOMPARE(fileBytes(iniPath()), QByteArray("srv:/data/lib.fdb\r\n"));
    QTRY_VERIFY(!setup);
}

void SetupTest::cancelWritesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Отмена") << "click";
    QTest::newRow("Escape") << "escape";
    // Enter presses the button that has the focus, the OK button only otherwise.
    QTest::newRow("Enter on Отмена") << "enter";
}

void SetupTest::cancelWritesNothing()
{
    QFETCH(QString, how);
    // The module says "missing" although the next line creates the file. A cancel wrongly taken
    // for a confirm would therefore both change the file and start the console.
    configure(true, {});
    data::writeConfigLines(iniPath(), {"kept.fdb", "and this"});
    const QByteArray before = fileBytes(iniPath());
    QPointer<TfSetup> setup = new TfSetup;
    QTest::keyClicks(setup->Edit, "changed");
    if (how == QLatin1String("escape")) {
        QTest::keyClick(setup->Edit, Qt::Key_Escape);
    } else if (how == QLatin1String("enter")) {
        // setFocus() moves the keyboard focus only in an active window, so the test waits for that
        // first.
        QVERIFY(QTest::qWaitForWindowActive(setup));
        setup->BitBtn1->setFocus();
        QTest::keyClick(setup->BitBtn1, Qt::Key_Return);
    } else {
        QTest::mouseClick(setup->BitBtn1, Qt::LeftButton);
    }
    QTRY_VERIFY(!setup);
    QCOMPARE(fileBytes(iniPath()), before);
    QCOMPARE(m_console.size(), 0);
}

void SetupTest::everyDialogShowsTheStartUpName()
{
    configure(false, {"first.fdb"});
    // The dialogs are opened through the main window's menu here, as the librarian does it, and
    // not by the test.
    TMainForm main;
    main.N7->trigger();
    QPointer<TfSetup> first = fSetup;
    QVERIFY(first);
    first->Edit->setText(QStringLiteral("second.fdb"));
    QTest::mouseClick(first->bOk, Qt::LeftButton);
    QCOMPARE(fileBytes(iniPath()), QByteArray("second.fdb\r\n"));

    // The file now says "second.fdb", but the module's ConfigLines still holds "first.fdb" from
    // start-up, and that is what a new dialog shows.
    main.N7->trigger();
    // `first` is a QPointer: it turns null if the old dialog is deleted, so a new dialog at the
    // same address cannot be mistaken for it.
    QVERIFY(fSetup && fSetup != first);
    QCOMPARE(fSetup->Edit->text(), QStringLiteral("first.fdb"));
    // Without a parent the dialog is not deleted together with `main`; cleanup() does it.
    QVERIFY(!fSetup->parentWidget());
}

void SetupTest::browse_data()
{
    // One answer per press of "Обзор"; "" cancels the browse dialog.
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a file chosen") << QStringList{"/srv/db/Shelfwise.gdb"} << "/srv/db/Shelfwise.gdb";
    QTest::newRow("browse cancelled") << QStringList{""} << "old.fdb";
    // The dialog keeps its last choice: cancelling it puts that choice back.
    QTest::newRow("chosen, typed over, browse cancelled")
        << QStringList{"/srv/db/a.gdb", ""} << "/srv/db/a.gdb";
    QTest::newRow("chosen twice") << QStringList{"/srv/db/a.gdb", "/srv/db/b.gdb"} << "/srv/db/b.gdb";
}

void SetupTest::browse()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, shown);
    configure(false, {"old.fdb"});
    // Gives the last check a known content, so that an unwanted write would show.
    data::writeConfigLines(iniPath(), {"old.fdb"});
    QPointer<TfSetup> setup = new TfSetup;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        // Typed between two presses to tell the dialog's last choice from the box's text:
        // "/srv/db/a.gdb" is chosen, "typed.fdb" is typed, the second browse is cancelled, and the
        // box shows "/srv/db/a.gdb" again.
        if (i > 0)
            setup->Edit->setText(QStringLiteral("typed.fdb"));
        // The answer has to be there before the click, because the browse dialog is answered while
        // the click is handled.
        m_dialogs->answerOpenFile(answers[i]);
        QTest::mouseClick(setup->Button1, Qt::LeftButton);
    }
    const QList<uikit::ScriptedDialogs::Call> files = m_dialogs->calls(Kind::OpenFile);
    QCOMPARE(files.size(), answers.size());
    // files[0] exists, since each row gives at least one answer and the sizes were compared above.
    QVERIFY(files[0].text.startsWith(QStringLiteral("InterBase|*.gdb")));
    QCOMPARE(setup->Edit->text(), shown);

    // Browsing writes nothing, and cancelling the setup afterwards neither.
    QTest::mouseClick(setup->BitBtn1, Qt::LeftButton);
    QTRY_VERIFY(!setup);
    QCOMPARE(fileBytes(iniPath()), QByteArray("old.fdb\r\n"));
}

SHELL_TEST_MAIN(SetupTest)
#include "tst_setup.moc"
