// Each role against the operations of the program, on the server: what the
// role may do succeeds and what it may not is refused by the database, both
// through the program's data module (the refusal in the program's own
// sentence) and through plain isql, which knows nothing of the program.

#include "AccountsTest.h"
#include "DataModuleFixture.h"
#include "accounts/Login.h"
#include "dbkit/Error.h"
#include "dbkit/Query.h"
#include "dbkit/Refusal.h"
#include "dbkit/Table.h"
#include "dbkit/Transaction.h"

#include <QProcess>
#include <QtTest>

#include <functional>

namespace {

// Every later statement leans on these keys: the book updates and deletes name book 1, the chair
// names faculty 1, and the data module's "register entry" case edits the one INVENT_BOOK row.
const QStringList kSeed = {
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, AMOUNT_COPIES) values (1, 'Физика', 1)",
    "insert into T_BETW_INV_NUMBER values (1, 'И-1')",
    "insert into T_FACULTY (CODE_FACULTY, FACULTY) values (1, 'Физический')",
    "insert into INVENT_BOOK (CODE_INV, CODE_BOOK, INV_NUMBER, PRISE) values (1, 1, 'И-1', '10')",
};

// One letter per role that may do the operation: A(dmin), C(ataloguer),
// S(tock), R(eader).
struct Operation {
    const char* name;
    const char* sql;
    // Letters from the legend above; a role whose letter is absent must be refused by the server.
    const char* allowed;
};

// Eighteen operations against four roles give 72 isql rows. The order is free, since each
// statement runs in an isql of its own and is rolled back: "register entry" still finds book 1
// after "delete a book". The seed adds no publisher with code 1, but the privilege is checked on
// the statement, so an update that touches no row still tells allowed from refused.
const Operation kOperations[] = {
    {"read books", "select count(*) from T_BOOKS", "ACSR"},
    {"search", "select count(*) from FIND_BOOKS(0, 'ФИЗ%')", "ACSR"},
    {"read history", "select count(*) from T_HISTORY", "ACSR"},
    {"edit a book", "update T_BOOKS set NOTE = 'n' where CODE_BOOK = 1", "AC"},
    {"add an author", "insert into T_AUTORS (AUTOR) values ('Автор')", "AC"},
    {"next book code", "select MAXX from MAX_CODE_BOOK", "AC"},
    {"book to the basket", "insert into T_BOOKS_BASK select * from T_BOOKS where CODE_BOOK = 1", "AC"},
    {"book to the archive", "insert into T_BOOKS_ARXIV select * from T_BOOKS where CODE_BOOK = 1", "AC"},
    {"delete a book", "delete from T_BOOKS where CODE_BOOK = 1", "AC"},
    {"rename a publisher", "update T_PUBLISHING_HOUSE set PUBLISHING_HOUSE = 'П' where CODE_PUBLISHING = 1", "AC"},
    {"register entry", "insert into INVENT_BOOK (CODE_BOOK, INV_NUMBER) values (1, 'И-2')", "AS"},
    {"summary book", "insert into T_SUM_BOOK1 (DATA, COPIES) values (current_timestamp, 1)", "AS"},
    {"faculty", "insert into T_FACULTY (FACULTY) values ('Химический')", "AS"},
    {"chair", "insert into T_SUBFACULTY (SUBFACULTY, CODE_FACULTY) values ('Кафедра', 1)", "AS"},
    {"subject of a speciality", "insert into T_PREDMET (PREDMET) values ('Оптика')", "ACS"},
    {"prune history", "delete from T_HISTORY", "A"},
    {"forge history", "insert into T_HISTORY (CODE_HISTORY, CHANGED_AT, USER_NAME, TABLE_NAME, ACTION, TX) "
                      "values (-1, current_timestamp, 'X', 'T_BOOKS', 'I', 0)", ""},
    {"drop a table", "drop table T_BOOK_ISBN", ""},
};

const char* kRoles[] = {"SW_ADMIN", "SW_CATALOGUER", "SW_STOCK", "SW_READER"};

// The letter is the role's fourth character, after the "SW_" prefix: SW_STOCK gives S, which "ACS"
// holds and "AC" does not. A new role therefore needs a letter no other role has, or the table
// cannot tell the two apart.
bool mayDo(const char* allowed, const QString& role)
{
    return QByteArray(allowed).contains(role.at(3).toLatin1());
}

} // namespace

class RolesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void throughIsql_data();
    void throughIsql();
    void throughTheDataModule_data();
    void throughTheDataModule();
    void anAdministratorManagesUsers();
    void cleanupTestCase();

private:
    std::unique_ptr<DataModuleFixture> m_cat;
    std::unique_ptr<TestAccounts> m_accounts;
    QMap<QString, QString> m_user;  // role -> user
};

// Builds one catalogue and one user per role for the whole run. A skip here skips the other tests
// too, so they may use m_cat and m_accounts without checking them.
void RolesTest::initTestCase()
{
    if (!TestDatabase::onServer())
        QSKIP("accounts need the Firebird server (SHELFWISE_TEST_SERVER)");
    m_cat = std::make_unique<DataModuleFixture>(kSeed);
    m_accounts = std::make_unique<TestAccounts>(m_cat->catalogue.name);
    for (const char* role : kRoles)
        m_user[role] = m_accounts->add(role);
    // isql and the data module attach on their own and see only committed rows, so nothing may
    // stay pending in the fixture's session.
    m_cat->catalogue.db().commit();
}

// The accounts were made for this catalogue's name, so they go first, while the catalogue is still
// there. After a skip both pointers are null and the resets do nothing.
void RolesTest::cleanupTestCase()
{
    m_accounts.reset();
    m_cat.reset();
}

void RolesTest::throughIsql_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("allowed");
    for (const char* role : kRoles)
        for (const Operation& op : kOperations)
            QTest::addRow("%s %s", role, op.name) << QString(role) << QString::fromUtf8(op.sql) << mayDo(op.allowed, role);
}

// Feeds one statement to isql as the role's user and judges it by exit code and message. The role
// is named on the command line, because an attachment without one has none of the role's
// privileges.
void RolesTest::throughIsql()
{
    QFETCH(QString, role);
    QFETCH(QString, sql);
    QFETCH(bool, allowed);
    const QString user = m_user[role];
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set for the child process only, which also keeps the password out of its argument list.
    env.insert("ISC_USER", user);
    env.insert("ISC_PASSWORD", m_accounts->passwords[user]);
    isql.setProcessEnvironment(env);
    // isql writes errors to stderr; merged, they land in the output searched below for the
    // refusal.
    isql.setProcessChannelMode(QProcess::MergedChannels);
    // Nothing an allowed statement did stays: each row starts from the seed.
    isql.start("isql-fb", {"-q", "-b", "-ch", "UTF8", "-role", role, m_cat->catalogue.name});
    QVERIFY(isql.waitForStarted());
    isql.write((sql + ";\nrollback;\n").toUtf8());
    // End of input is what makes isql finish; without it the wait below would run to its 30
    // seconds.
    isql.closeWriteChannel();
    QVERIFY(isql.waitForFinished(30000));
    const QString output = QString::fromUtf8(isql.readAll());
    if (allowed) {
        QVERIFY2(isql.exitCode() == 0, qPrintable(output));
    } else {
        QVERIFY2(isql.exitCode() != 0, qPrintable(output));
        // The exit code alone would also accept a misspelt statement or a failed login as a
        // refusal.
        QVERIFY2(output.contains("no permission"), qPrintable(output));
    }
}

void RolesTest::throughTheDataModule_data()
{
    QTest::addColumn<QString>("role");
    for (const char* role : kRoles)
        QTest::newRow(role) << QString(role);
}

// One data module per role runs all five cases in turn, so a refused case must leave it usable for
// the next.
void RolesTest::throughTheDataModule()
{
    QFETCH(QString, role);
    const QString user = m_user[role];
    const QString password = m_accounts->passwords[user];
    TDM_frm& dm = m_cat->create();
    const QString name = m_cat->catalogue.name;
    // Takes the place of the login dialog. loginParams is given no role, so the roleName check
    // after start-up shows that the role was found from the user's account.
    dm.login = [&](const QString& database, const QString&) -> std::optional<QString> {
        dm.C_DB->setParams(accounts::loginParams(database, user, password));
        return password;
    };
    // Every role starts the program and opens every window: opening every
    // list is reading.
    dm.DataModuleCreate();
    QCOMPARE(dm.C_DB->roleName(), role);
    for (dbkit::Dataset* list : dm.findChildren<dbkit::Dataset*>())
        dm.openList(list);
    // Opened for all roles, as the "register entry" case moves to its first row even where the
    // edit is to be refused.
    dm.tInventBook->open();

    struct Case {
        const char* name;
        const char* allowed;
        std::function<void()> run;
        // The dataset the case edits, kept so that a refused row can be cancelled on it.
        dbkit::Dataset* dataset;
    };
    // The values carry the role's name, so each role writes something different from what an
    // earlier one may have left, such as "Факультет SW_STOCK" after "Факультет SW_ADMIN".
    const QList<Case> cases = {
        {"edit a book", "AC",
         [&] {
             dm.tBooks->first();
             dm.tBooks->edit();
             dm.tBooks->field("NOTE")->setValue(role);
             dm.tBooks->post();
         },
         dm.tBooks},
        {"add an author", "AC",
         [&] {
             dm.tAutors->append();
             dm.tAutors->field("AUTOR")->setValue(QString("Автор ") + role);
             dm.tAutors->post();
         },
         dm.tAutors},
        {"register entry", "AS",
         [&] {
             dm.tInventBook->first();
             dm.tInventBook->edit();
             dm.tInventBook->field("PRISE")->setValue(role);
             dm.tInventBook->post();
         },
         dm.tInventBook},
        {"summary book", "AS",
         [&] {
             dm.tSumBook->append();
             dm.tSumBook->field("SOURCE")->setValue(role);
             dm.tSumBook->post();
         },
         dm.tSumBook},
        {"faculty", "AS",
         [&] {
             dm.tFaculti->append();
             dm.tFaculti->field("FACULTY")->setValue(QString("Факультет ") + role);
             dm.tFaculti->post();
         },
         dm.tFaculti},
    };
    for (const Case& c : cases) {
        const bool allowed = mayDo(c.allowed, role);
        QString refusal;
        try {
            c.run();
        } catch (const dbkit::Error& e) {
            refusal = e.message();
            // The refused row is still being edited; cancelling drops it, so that it is not
            // pending when the data module goes.
            c.dataset->cancel();
        }
        // An error other than a refusal fails both ways: an allowed case wants no message at all,
        // a forbidden one wants the program's sentence together with the server's own text.
        if (allowed)
            QVERIFY2(refusal.isEmpty(), qPrintable(QString(c.name) + ": " + refusal));
        else
            QVERIFY2(refusal.startsWith(dbkit::kNoPermission) && refusal.contains("no permission"),
                     qPrintable(QString(c.name) + ": " + refusal));
    }
    // Ends this role's connection before the next row creates its data module in the same fixture.
    m_cat->dm.reset();
}

// Runs the account functions as a user holding SW_ADMIN, not as SYSDBA, through adding, changing
// role and removing.
void RolesTest::anAdministratorManagesUsers()
{
    const QString name = m_cat->catalogue.name;
    // Accounts belong to the server and not to the catalogue, so a fixed name could collide with
    // another run. A number below 2^30 takes at most six base-36 digits; upper case is how the
    // server stores an unquoted name.
    const QString other = QStringLiteral("SWT_NEW_%1").arg(QRandomGenerator::global()->bounded(1u << 30), 0, 36).toUpper();
    m_accounts->names << other;  // dropped at the end whatever happens here
    {
        const QString admin = m_user["SW_ADMIN"];
        auto db = accounts::attachAsAdministrator(name, admin, m_accounts->passwords[admin]);
        // The apostrophe would end an SQL string literal if the password were put into the
        // statement unquoted.
        QVERIFY(accounts::addAccount(*db, other, "SW_READER", "pw'1"));
        // The server's users change when the transaction commits.
        accounts::commit(*db);
        db->transaction()->start();
        accounts::setAccountRole(*db, other, "SW_STOCK");
        accounts::commit(*db);
        db->transaction()->start();
        QCOMPARE(accounts::grantedRole(*db, other), QString("SW_STOCK"));
        accounts::removeAccount(*db, other);
        accounts::commit(*db);
    }
    // Already removed above, so the clean-up must not try to drop it again.
    m_accounts->names.removeAll(other);
}

QTEST_GUILESS_MAIN(RolesTest)
#include "tst_roles.moc"
