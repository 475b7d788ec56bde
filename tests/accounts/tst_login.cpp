// The librarian's login at start-up: the name offered is the one this
// workstation remembers (the ini's second line, written back after a login,
// never with the password), the program attaches with the user's role and
// knows its rights; an embedded desk logs in as before, naming its librarian.

#include "AccountsTest.h"
#include "DataModuleFixture.h"
#include "accounts/Login.h"
#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "shell/Login.h"
#include "uikit/ScriptedDialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Kind = uikit::ScriptedDialogs::Kind;

class LoginTest : public QObject {
    Q_OBJECT
private slots:
    void theServerRemembersTheUserNotThePassword();
    void theEmbeddedDeskNamesItsLibrarian();
};

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void LoginTest::theServerRemembersTheUserNotThePassword()
{
    if (!TestDatabase::onServer())
        QSKIP("accounts need the Firebird server (SHELFWISE_TEST_SERVER)");
    DataModuleFixture cat;
    TestAccounts users(cat.catalogue.name);
    const QString user = users.add("SW_STOCK");
    const QString password = users.passwords[user];
    const QString ini = cat.programDir + "shelfwise.ini";
    uikit::ScriptedDialogs dialogs;

    // First start: nothing remembered, SYSDBA offered; the librarian types her name.
    dialogs.answerLogin(uikit::Dialogs::Login{user.toLower(), password});
    TDM_frm& dm = cat.create();
    dm.login = [&dm](const QString& database, const QString&) { return loginLibrarian(dm, database); };
    dm.DataModuleCreate();
    QCOMPARE(dialogs.calls(Kind::Login).value(0).text, QString("sysdba"));
    QCOMPARE(dm.C_DB->userName(), user.toLower());
    QCOMPARE(dm.C_DB->roleName(), QString("SW_STOCK"));
    QVERIFY(accounts::currentRights().may(accounts::Right::Registers));
    QVERIFY(!accounts::currentRights().may(accounts::Right::Catalogue));
    QCOMPARE(data::readConfigLines(ini).value(), (QStringList{cat.catalogue.name, user.toLower()}));
    QVERIFY(!fileBytes(ini).contains(password.toUtf8()));
    cat.dm.reset();

    // Next start: her name is offered; SYSDBA logs in instead and is remembered.
    dialogs.clear();
    dialogs.answerLogin(uikit::Dialogs::Login{"SYSDBA", TestDatabase::password()});
    TDM_frm& again = cat.create();
    again.login = [&again](const QString& database, const QString&) { return loginLibrarian(again, database); };
    again.DataModuleCreate();
    QCOMPARE(dialogs.calls(Kind::Login).value(0).text, user.toLower());
    QVERIFY(again.C_DB->roleName().isEmpty());
    QVERIFY(accounts::currentRights().may(accounts::Right::Users));
    QCOMPARE(data::readConfigLines(ini).value().value(1), QString("SYSDBA"));
    cat.dm.reset();

    // A wrong password is the server's refusal; start-up ends at the setup dialog.
    dialogs.answerLogin(uikit::Dialogs::Login{user, "wrong"});
    TDM_frm& refused = cat.create();
    refused.login = [&refused](const QString& database, const QString&) { return loginLibrarian(refused, database); };
    QVERIFY_THROWS_EXCEPTION(dbkit::Error, refused.DataModuleCreate());
    QCOMPARE(cat.setupShown, 1);
    QCOMPARE(data::readConfigLines(ini).value().value(1), QString("SYSDBA"));
}

void LoginTest::theEmbeddedDeskNamesItsLibrarian()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("embedded.fdb");
    CatalogueFixture::createLocal(path);
    const QString programDir = dir.filePath("program/");
    QDir().mkpath(programDir + "Basa");
    data::writeConfigLines(programDir + "shelfwise.ini", {path, "Петрова", "junk"});
    uikit::ScriptedDialogs dialogs;
    // The password dialog as before: the remembered name, any password.
    dialogs.answerPassword(QString());
    {
        TDM_frm dm;
        dm.programDir = programDir;
        dm.login = [&dm](const QString& database, const QString&) { return loginLibrarian(dm, database); };
        dm.DataModuleCreate();
        QCOMPARE(dialogs.calls(Kind::Password).value(0).text, QString("Петрова"));
        QCOMPARE(dm.C_DB->userName(), QString("SYSDBA"));
        QVERIFY(accounts::currentRights().may(accounts::Right::Users));
        dm.Query->close();
        dm.Query->setSql("insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (5, 'Оптика')");
        dm.Query->execSql();
    }
    QCOMPARE(data::readConfigLines(programDir + "shelfwise.ini").value(), (QStringList{path, "Петрова", "junk"}));
    dbkit::Session look(path);
    const QList<QVariantList> rows =
        look.select("select USER_NAME from T_HISTORY where TABLE_NAME = 'T_BOOKS' and ACTION = 'I'");
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows[0].value(0).toString(), QString("Петрова"));
}

QTEST_MAIN(LoginTest)
#include "tst_login.moc"
