// An installed program: where its files go, and the first start's three ways
// to a catalogue, each leaving the configuration the data module reads.

#include "data/ConfigFile.h"
#include "shell/FirstStart.h"
#include "shell/Installation.h"
#include "uikit/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Creates the missing parent directories and replaces the contents of an existing file. A failing
// QVERIFY leaves just this helper: the test is marked as failed, but its caller goes on.
void touch(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing file and a file without lines both give an empty list, so isEmpty() in the tests means
// that no catalogue has been configured.
QStringList config(const QString& dir)
{
    return data::readConfigLines(dir + QStringLiteral("shelfwise.ini")).value_or(QStringList());
}

} // namespace

class FirstStartTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void buildTreeKeepsEverythingBesideTheProgram();
    void installedUsesTheUsersDirectory();
    void serverChoice();
    void openFileChoice();
    void demoChoice();

private:
    // Replaced in each init(); letting go of the old object deletes its directory, so no files
    // pass from one test to the next.
    std::unique_ptr<QTemporaryDir> m_tmp;
    // One object serves all the tests, so init() has to clear the recorded calls, or the counts of
    // 1 would include earlier tests.
    uikit::ScriptedDialogs m_dialogs;
    // Ends with a slash, because file names are simply appended to it.
    QString m_user;
};

void FirstStartTest::init()
{
    m_tmp = std::make_unique<QTemporaryDir>();
    m_user = m_tmp->filePath(QStringLiteral("user/"));
    QDir().mkpath(m_user);
    m_dialogs.clear();
    uikit::Dialogs::setInstance(&m_dialogs);
}

void FirstStartTest::cleanup()
{
    // Withdraws the pointer to this object's member, so that it does not stay registered after the
    // tests are over.
    uikit::Dialogs::setInstance(nullptr);
}

void FirstStartTest::buildTreeKeepsEverythingBesideTheProgram()
{
    const QString bin = m_tmp->filePath(QStringLiteral("build/bin"));
    QDir().mkpath(bin);
    QVERIFY(!shell::Installation::installed(bin));
    QCOMPARE(shell::Installation::programDir(bin, m_user), bin + QLatin1Char('/'));
    // Asking for the directory of a build tree must leave the user's directory untouched.
    QVERIFY(!QFileInfo::exists(m_user + QStringLiteral("Basa")));
}

void FirstStartTest::installedUsesTheUsersDirectory()
{
    const QString bin = m_tmp->filePath(QStringLiteral("usr/bin"));
    QDir().mkpath(bin);
    touch(m_tmp->filePath(QStringLiteral("usr/share/shelfwise/Katalogka.dotx")), "template");
    touch(m_tmp->filePath(QStringLiteral("usr/share/shelfwise/logotip.avi")), "video");
    QVERIFY(shell::Installation::installed(bin));
    // This call does more than return a path: it also creates Basa and copies the template into
    // the user's directory, which the next checks look at.
    const QString dir = shell::Installation::programDir(bin, m_user);
    QCOMPARE(dir, m_user);
    QVERIFY(QFileInfo(dir + QStringLiteral("Basa")).isDir());
    QFile copy(dir + QStringLiteral("Katalogka.dotx"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("template"));
    // The same QFile is opened again below, and open() fails on a file that is still open.
    copy.close();
    // A template the library adapted is its own: a later start keeps it.
    touch(dir + QStringLiteral("Katalogka.dotx"), "ours");
    // Called for its effect alone, as a second start would: had it copied the template again,
    // "ours" would be overwritten.
    shell::Installation::programDir(bin, m_user);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("ours"));
    // A configuration beside the executable makes it a program directory again.
    touch(bin + QStringLiteral("/shelfwise.ini"), "db.fdb\r\n");
    QVERIFY(!shell::Installation::installed(bin));
}

void FirstStartTest::serverChoice()
{
    TfFirstStart dialog(m_user, QString());
    QTest::keyClicks(dialog.eServer, QStringLiteral("library-srv/3051"));
    dialog.bConnect->click();
    // Without a path the click shows a message and the dialog is not accepted; no configuration
    // may be written from half an answer.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(m_dialogs.calls(uikit::ScriptedDialogs::Kind::Message).size(), 1);
    QVERIFY(config(m_user).isEmpty());

    QTest::keyClicks(dialog.ePath, QStringLiteral("/var/lib/shelfwise/catalog.fdb"));
    // Return in the path box does the same as the connect button.
    QTest::keyClick(dialog.ePath, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Server and path are joined by a colon, with the port left after the slash:
    // "library-srv/3051" and the path make one line.
    QCOMPARE(config(m_user), QStringList{QStringLiteral("library-srv/3051:/var/lib/shelfwise/catalog.fdb")});
}

void FirstStartTest::openFileChoice()
{
    TfFirstStart dialog(m_user, QString());
    dialog.bOpen->click(); // cancelled: nothing chosen
    QVERIFY(config(m_user).isEmpty());
    const QString file = m_tmp->filePath(QStringLiteral("Каталог библиотеки.fdb"));
    m_dialogs.answerOpenFile(file);
    dialog.bOpen->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(config(m_user), QStringList{file});
}

void FirstStartTest::demoChoice()
{
    // The second argument is the tool that builds the demonstration catalogue. It does not exist
    // here, so the choice ends in one error and no configuration.
    TfFirstStart broken(m_user, m_tmp->filePath(QStringLiteral("no-such-tool")));
    broken.bDemo->click();
    QCOMPARE(m_dialogs.calls(uikit::ScriptedDialogs::Kind::Error).size(), 1);
    QVERIFY(config(m_user).isEmpty());

    TfFirstStart dialog(m_user, QStringLiteral(SHELFWISE_ADMIN));
    dialog.bDemo->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(config(m_user), QStringList{m_user + QStringLiteral("demo.fdb")});
    // The configuration alone would not show that the tool worked, so the database file must exist
    // and have contents.
    QVERIFY(QFileInfo(m_user + QStringLiteral("demo.fdb")).size() > 0);
}

QTEST_MAIN(FirstStartTest)
#include "tst_firststart.moc"
