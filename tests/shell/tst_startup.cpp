// The start-up sequence on real catalogues and real files: the splash and its
// video, the data module's failure paths as the librarian sees them (setup
// dialog, error boxes), the main window, and the end of a run.

#include "ShellTest.h"
#include "accounts/HistoryLog.h"
#include "backup/DailyBackup.h"
#include "backup/DatabaseName.h"
#include "backup/VerifiedCopy.h"
#include "catalog/Catalog.h"
#include "data/DM.h"
#include "data/Schema.h"
#include "dbkit/Error.h"
#include "shell/Avi.h"
#include "shell/Main.h"
#include "shell/Startup.h"
#include "shell/setup.h"
#include "uikit/DbEdit.h"
#include "uikit/ScriptedDialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTimer>

using Kind = uikit::ScriptedDialogs::Kind;

namespace {

// Later tests lean on these rows. Book 112 has a year and book 12 has none; "И-0012" already
// belongs to book 12, which makes it a duplicate for any other book; "Алгебра" is inserted after
// "Физика", so finding it first shows that the list is sorted.
const QStringList kSeed = {
    "insert into T_PUBLISHING_HOUSE values (1, 'Наука')",
    "insert into T_PUBLISHING_HOUSE values (2, 'Мир')",
    "insert into T_YEAR values (1, 1999)",
    "insert into T_HEADING values (1, 'Физика')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_YEAR) values (112, 'Физика', 1)",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (12, 'Алгебра')",
    "insert into T_BETW_INV_NUMBER values (12, 'И-0012')",
};

// The setup dialog has no parent to be found through, so the application's top-level widgets are
// searched. Hidden dialogs are left out.
QList<TfSetup*> setupDialogs()
{
    QList<TfSetup*> result;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* setup = qobject_cast<TfSetup*>(w); setup && setup->isVisible())
            result << setup;
    return result;
}

void closeSetupDialogs()
{
    // Deleting is possible inside the loop because setupDialogs() returns a list of its own, which
    // does not shrink as the widgets go.
    for (TfSetup* setup : setupDialogs())
        delete setup;
}

} // namespace

// Most tests here follow one pattern: prepare a catalogue and its configuration, queue the answers
// a user would give in ScriptedDialogs, run a real Startup, then look at the global windows, the
// recorded dialogs and the stored data. The answers have to be queued before start(), which asks
// for them while it runs.
class StartupTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and after each data row, so a dialog left open
    // by one row is not counted by setupDialogs() in the next.
    void cleanup() { closeSetupDialogs(); }

    void paths_data();
    void paths();
    void everyCommandOpensANewWindow();
    void closingPostsAndTheRunIsCommitted();
    void anEditThatCannotBePostedKeepsTheProgramOpen();
    void theDailyBackupFollowsANormalEnd();
    void aNewerCatalogueIsRefused();
    void theAdministratorUpgradesAnOlderCatalogue();
    void declinedTheCatalogueIsReadOnly();
};

void StartupTest::paths_data()
{
    QTest::addColumn<QString>("config");     // none, empty (one empty line), missing (a path nobody created),
                                             // catalogue, catalogue+junk (the remembered user,
                                             // then a line nobody reads)
    QTest::addColumn<QString>("video");      // good, missing, broken
    QTest::addColumn<bool>("answerLogin");
    QTest::addColumn<QString>("setupText");  // "" for no setup dialog; <catalogue>, <missing> stand for paths,
                                             // <empty> for an empty box
    QTest::addColumn<int>("errors");
    // Whether the book list is open at the end. It is independent of the error count: a video
    // problem gives one error and still loads the catalogue.
    QTest::addColumn<bool>("loaded");

    QTest::newRow("no configuration file")
        << "none" << "good" << true << "Server:\\path\\Shelfwise.gdb" << 1 << false;
    // The file was read: no suggestion, and confirming will not start the console.
    QTest::newRow("an empty first line") << "empty" << "good" << true << "<empty>" << 1 << false;
    QTest::newRow("a database that does not exist") << "missing" << "good" << true << "<missing>" << 1 << false;
    // The database is there and named correctly, and only the password goes unanswered; the setup
    // dialog then offers the configured name again.
    QTest::newRow("cancelled login") << "catalogue" << "good" << false << "<catalogue>" << 1 << false;
    QTest::newRow("no video") << "catalogue" << "missing" << true << "" << 1 << true;
    QTest::newRow("unplayable video") << "catalogue" << "broken" << true << "" << 1 << true;
    QTest::newRow("good configuration") << "catalogue" << "good" << true << "" << 0 << true;
    QTest::newRow("extra lines are ignored") << "catalogue+junk" << "good" << true << "" << 0 << true;
}

void StartupTest::paths()
{
    QFETCH(QString, config);
    QFETCH(QString, video);
    QFETCH(bool, answerLogin);
    QFETCH(QString, setupText);
    QFETCH(int, errors);
    QFETCH(bool, loaded);

    ShellCatalogue cat(kSeed);
    const QString missing = cat.programDir + QStringLiteral("nowhere.fdb");
    // "none" matches no branch, so no configuration file is written at all. That differs from
    // "empty", where the file exists and its first line is blank.
    if (config == QLatin1String("missing"))
        cat.writeConfig({missing});
    else if (config == QLatin1String("empty"))
        cat.writeConfig({QString()});
    else if (config.startsWith(QLatin1String("catalogue")))
        cat.writeConfig(config.endsWith(QLatin1String("junk")) ? QStringList{cat.catalogue.name, "sysdba", "junk"}
                                                               : QStringList{cat.catalogue.name});
    if (video == QLatin1String("good"))
        cat.copyVideo();
    else if (video == QLatin1String("broken")) {
        QFile file(cat.programDir + QStringLiteral("logotip.avi"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file exists but holds no video data, so the failure comes from the player and not
        // from a missing file.
        file.write(QByteArray(4096, 'x'));
    }
    setupText.replace(QLatin1String("<catalogue>"), cat.catalogue.name).replace(QLatin1String("<missing>"), missing);
    // Taken while "<empty>" is still in the text. Once the next line has turned it into an empty
    // string, a dialog with an empty box could not be told from no dialog.
    const bool setupShown = !setupText.isEmpty();
    setupText.replace(QLatin1String("<empty>"), QString());

    uikit::ScriptedDialogs dialogs;
    // With no answer queued the login counts as cancelled. The prompt is still recorded, so the
    // password count below is 1 in that row too.
    if (answerLogin)
        dialogs.answerPassword(cat.password());
    {
        // The inner block destroys Startup before the last three checks, which expect the data
        // module, the main window and the splash to be gone with it.
        Startup startup(cat.programDir, 200);
        startup.start();

        // The splash waited for its timer and stays behind the main window.
        QVERIFY(fAvi);
        QCOMPARE(startup.splash(), fAvi);
        QVERIFY(!fAvi->Timer->isActive());
        QVERIFY(fAvi->isVisible());
        QVERIFY(fAvi->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(fAvi->size(), QSize(321, 229));

        QVERIFY(MainForm);
        QVERIFY(MainForm->isVisible());
        QVERIFY(MainForm->isMaximized());
        QCOMPARE(MainForm->windowTitle(), QStringLiteral("Библиотека"));

        // A broken video is reported when the player has looked at it.
        QTRY_COMPARE(dialogs.count(Kind::Error), errors);
        // The polling above stops as soon as the number is reached, which for an expected 0 is at
        // once. The extra wait gives a late, surplus error time to show up.
        QTest::qWait(300);
        QCOMPARE(dialogs.count(Kind::Error), errors);
        if (video == QLatin1String("good")) {
            // Either state proves that the clip was loaded: a short one may have played to its end
            // by the time it is looked at.
            QTRY_VERIFY(fAvi->Player->mediaStatus() == QMediaPlayer::BufferedMedia
                        || fAvi->Player->mediaStatus() == QMediaPlayer::EndOfMedia);
            QCOMPARE(fAvi->Player->error(), QMediaPlayer::NoError);
        }

        const QList<TfSetup*> setups = setupDialogs();
        QCOMPARE(setups.size(), setupShown ? 1 : 0);
        // True only when there is no file. An empty first line or a wrong path still counts as a
        // configuration that was read.
        QCOMPARE(DM_frm->ConfigMissing, config == QLatin1String("none"));
        if (setupShown) {
            QCOMPARE(setups[0]->Edit->text(), setupText);
            QVERIFY(setups[0]->windowFlags() & Qt::WindowStaysOnTopHint);
            QVERIFY(!setups[0]->isModal());
            QVERIFY(!setups[0]->parentWidget());
        }

        // With no database named there is nothing to log in to.
        QCOMPARE(dialogs.count(Kind::Password), config == QLatin1String("none") || config == QLatin1String("empty") ? 0 : 1);
        if (config == QLatin1String("none"))
            QCOMPARE(dialogs.calls(Kind::Error).value(0).text,
                     QStringLiteral("Файл настройки %1 не найден")
                         .arg(QDir::toNativeSeparators(cat.programDir + QStringLiteral("shelfwise.ini"))));
        // Only the text up to the line break is compared; the detail that follows it is left open.
        if (config == QLatin1String("missing"))
            QVERIFY(dialogs.calls(Kind::Error).value(0).text.startsWith(
                QStringLiteral("Не удалось подключиться к базе данных %1:\n").arg(missing)));
        if (config.startsWith(QLatin1String("catalogue"))) {
            const QList<uikit::ScriptedDialogs::Call> logins = dialogs.calls(Kind::Password);
            QCOMPARE(logins.size(), 1);
            QCOMPARE(logins[0].caption, cat.catalogue.name);
            // The user is "sysdba" both when the second line of the configuration names it and
            // when there is no second line.
            QCOMPARE(logins[0].text, QStringLiteral("sysdba"));
        }

        QVERIFY(DM_frm);
        QCOMPARE(DM_frm->tBooks->active(), loaded);
        // The lists the book list's look-ups read; the others wait for
        // the window that shows them.
        for (dbkit::Query* list : DM_frm->referenceQueries()) {
            const bool lookedUp = list == DM_frm->tPublishingHouse || list == DM_frm->tYear
                                  || list == DM_frm->tIssue || list == DM_frm->tAutorsSign;
            // When loading failed no list may be open, not even the four that the look-ups use.
            QCOMPARE(list->active(), loaded && lookedUp);
        }
        if (loaded) {
            QCOMPARE(DM_frm->tBooks->recordCount(), 2);
            DM_frm->tBooks->first();
            QCOMPARE(DM_frm->tBooks->field("NAME_BOOK")->asString(), QStringLiteral("Алгебра"));
            QCOMPARE(DM_frm->tPublishingHouse->recordCount(), 2);
        }
    }
    QVERIFY(!DM_frm);
    QVERIFY(!MainForm);
    QVERIFY(!fAvi);
}

void StartupTest::everyCommandOpensANewWindow()
{
    ShellCatalogue cat(kSeed);
    cat.writeConfig({cat.catalogue.name});
    cat.copyVideo();
    uikit::ScriptedDialogs dialogs;
    dialogs.answerPassword(cat.password());
    Startup startup(cat.programDir, 50);
    startup.start();

    MainForm->Catalog->trigger();
    // The global is replaced by the second command, so the first card's address is kept here for
    // the comparison.
    TfCatalog* first = fCatalog;
    MainForm->Catalog->trigger();
    QVERIFY(first && fCatalog && fCatalog != first);
    QList<TfCatalog*> cards;
    for (QMdiSubWindow* sub : MainForm->mdiArea()->subWindowList())
        if (auto* card = qobject_cast<TfCatalog*>(sub->widget()))
            cards << card;
    QCOMPARE(cards.size(), 2);

    // Both cards show the one current book, and follow it.
    for (const int code : {12, 112}) {
        // Only the data set is moved; the cards are not told. Each must show the new title by
        // itself, for book 12 and then for book 112.
        QVERIFY(DM_frm->tBooks->locate("CODE_BOOK", code));
        const QString name = DM_frm->tBooks->field("NAME_BOOK")->asString();
        for (TfCatalog* card : cards) {
            QVERIFY(card->isVisible());
            QCOMPARE(card->eName->text(), name);
        }
    }
}

void StartupTest::closingPostsAndTheRunIsCommitted()
{
    ShellCatalogue cat(kSeed);
    cat.writeConfig({cat.catalogue.name});
    cat.copyVideo();
    uikit::ScriptedDialogs dialogs;
    dialogs.answerPassword(cat.password());
    {
        Startup startup(cat.programDir, 50);
        startup.start();
        QVERIFY(DM_frm->tBooks->locate("CODE_BOOK", 112));
        DM_frm->tBooks->edit();
        // There is deliberately no post() after this: the record is left in edit state, and
        // closing the main window has to post it.
        DM_frm->tBooks->field("NAME_BOOK")->setValue(QStringLiteral("Физика твёрдого тела"));

        // "&Выход" closes the main window, which ends the message loop.
        bool timedOut = false;
        // Queued because exec() has not started yet; the command then fires inside the message
        // loop that it is meant to end.
        QTimer::singleShot(0, MainForm->FileExitItem, &QAction::trigger);
        // The guard goes with this scope: a single shot on qApp would fire
        // into a later test's stack.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, qApp, [&] {
            timedOut = true;
            QCoreApplication::quit();
        });
        // If the exit command failed to end the loop, this would stop it after ten seconds, and
        // timedOut would turn the hang into a test failure.
        guard.start(10000);
        startup.exec();
        QVERIFY(!timedOut);
        // Still inside the block, while the data module exists: Browse means that the pending edit
        // was posted and not merely abandoned with the window.
        QCOMPARE(DM_frm->tBooks->state(), dbkit::DatasetState::Browse);
    }
    // Counted after Startup is destroyed, when the end of the run must have committed the edit.
    QCOMPARE(cat.count("select count(*) from T_BOOKS where NAME_BOOK = 'Физика твёрдого тела'"), 1);
    QCOMPARE(dialogs.count(Kind::Error), 0);
}

void StartupTest::anEditThatCannotBePostedKeepsTheProgramOpen()
{
    ShellCatalogue cat(kSeed);
    cat.writeConfig({cat.catalogue.name});
    cat.copyVideo();
    uikit::ScriptedDialogs dialogs;
    dialogs.answerPassword(cat.password());
    Startup startup(cat.programDir, 50);
    startup.start();
    QVERIFY(DM_frm->tBooks->locate("CODE_BOOK", 112));
    DM_frm->openList(DM_frm->tBETW_INV_NUMBER);  // as the card does
    DM_frm->tBETW_INV_NUMBER->append();
    // The test sets only the number. The new row must take its CODE_BOOK from the current book,
    // 112, because the final count filters on it.
    DM_frm->tBETW_INV_NUMBER->field("INV_NUMBER")->setValue(QStringLiteral("И-0012"));  // book 12 has it

    QSignalSpy closed(MainForm, &TMainForm::closed);
    // close() returns false when the window refuses to close. The closed signal must then stay
    // silent, and the row must remain in Insert state so that the number can be corrected.
    QVERIFY(!MainForm->close());
    QVERIFY(MainForm->isVisible());
    QCOMPARE(closed.count(), 0);
    QCOMPARE(dialogs.count(Kind::Error), 1);
    QCOMPARE(DM_frm->tBETW_INV_NUMBER->state(), dbkit::DatasetState::Insert);

    // A number no book has yet lets the same pending row be posted, so the second attempt to close
    // succeeds.
    DM_frm->tBETW_INV_NUMBER->field("INV_NUMBER")->setValue(QStringLiteral("И-0112"));
    QVERIFY(MainForm->close());
    QCOMPARE(closed.count(), 1);
    // Startup is still alive here, so the row must already be visible to this query once close()
    // has returned.
    QCOMPARE(cat.count("select count(*) from T_BETW_INV_NUMBER where CODE_BOOK = 112"), 1);
}

void StartupTest::theDailyBackupFollowsANormalEnd()
{
    ShellCatalogue cat(kSeed);
    if (!backup::DatabaseName::parse(cat.catalogue.name).isLocal())
        QSKIP("the daily backup is for a local catalogue");
    cat.writeConfig({cat.catalogue.name});
    cat.copyVideo();
    backup::DailyBackup daily(cat.programDir);
    // Switched on before Startup is created, through a separate DailyBackup object for the same
    // program directory.
    daily.setEnabled(true);
    uikit::ScriptedDialogs dialogs;
    dialogs.answerPassword(cat.password());
    {
        Startup startup(cat.programDir, 50);
        startup.start();
        QVERIFY(DM_frm->tBooks->locate("CODE_BOOK", 12));
        DM_frm->tBooks->edit();
        DM_frm->tBooks->field("NAME_BOOK")->setValue(QStringLiteral("Алгебра и геометрия"));
        QTimer::singleShot(0, MainForm->FileExitItem, &QAction::trigger);
        QTimer::singleShot(10000, qApp, &QCoreApplication::quit);
        startup.exec();
    }
    QCOMPARE(dialogs.count(Kind::Error), 0);
    // Made after the commit at the end: the last edit is in it.
    const QStringList made = daily.existing();
    // Exactly one backup is expected, under the name derived from today's date.
    QCOMPARE(made, QStringList{backup::DailyBackup::fileName(QDate::currentDate())});
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.fdb"));
    // The backup is restored into a temporary directory and read from there, so the title found
    // below can come only from the backup and not from the live catalogue.
    QVERIFY(backup::restoreVerified(daily.folder() + QLatin1Char('/') + made.first(), copy, {}, false).verified);
    {
        dbkit::Session look(copy);
        QCOMPARE(look.scalar(QStringLiteral("select NAME_BOOK from T_BOOKS where CODE_BOOK = 12")).toString(),
                 QStringLiteral("Алгебра и геометрия"));
    }
}

void StartupTest::aNewerCatalogueIsRefused()
{
    ShellCatalogue cat(kSeed);
    // The version is taken relative to the program's own, so the test stays valid when the schema
    // gains a step.
    const int known = data::currentSchemaVersion();
    cat.catalogue.db().exec(QStringLiteral("update T_SCHEMA_VERSION set VERSION = %1").arg(known + 1));
    cat.catalogue.db().commit();
    cat.writeConfig({cat.catalogue.name});
    cat.copyVideo();
    uikit::ScriptedDialogs dialogs;
    dialogs.answerPassword(cat.password());
    {
        Startup startup(cat.programDir, 50);
        startup.start();
        QVERIFY(!startup.mainWindow());
        // With the catalogue refused there is no window to wait for: exec() gives exit code 1, and
        // no quit has to be queued for it.
        QCOMPARE(startup.exec(), 1);
    }
    const QList<uikit::ScriptedDialogs::Call> errors = dialogs.calls(Kind::Error);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0].text, QStringLiteral("Каталог версии %1 создан более новой версией программы; эта программа "
                                            "знает версии до %2. Установите на этом рабочем месте новую версию "
                                            "программы; каталог не изменён.")
                                 .arg(known + 1)
                                 .arg(known));
    // A newer catalogue brings no question at all; the offer to upgrade belongs to older ones.
    QCOMPARE(dialogs.count(Kind::Confirm), 0);
    QCOMPARE(cat.count(QStringLiteral("select VERSION from T_SCHEMA_VERSION")), known + 1);
}

void StartupTest::theAdministratorUpgradesAnOlderCatalogue()
{
    // A catalogue of the version before the backward title index: without
    // it, and without what the later steps create (the history and the roles).
    ShellCatalogue cat(kSeed);
    dbkit::Session& db = cat.catalogue.db();
    db.exec(QStringLiteral("drop index T_BOOKS_NAME_DESC"));
    db.commit();
    // Each history table has one trigger, named after it with _HIST appended.
    for (const QString& table : accounts::historyTables())
        db.exec(QStringLiteral("drop trigger %1_HIST").arg(table));
    for (const char* statement : {"drop table T_HISTORY", "drop sequence G_T_HISTORY", "drop role SW_ADMIN",
                                  "drop role SW_CATALOGUER", "drop role SW_STOCK", "drop role SW_READER"})
        db.exec(QString::fromLatin1(statement));
    db.commit();
    // The number must agree with what was taken away above: the upgrade starts from version 7 and
    // creates the index, the history and the roles again.
    db.exec(QStringLiteral("update T_SCHEMA_VERSION set VERSION = 7"));
    db.commit();
    // The upgrade wants the catalogue to itself.
    cat.catalogue.detach();
    cat.writeConfig({cat.catalogue.name});
    cat.copyVideo();
    uikit::ScriptedDialogs dialogs;
    dialogs.answerPassword(cat.password());  // login
    dialogs.answerConfirm(true);              // upgrade now
    // Answers are used in the order they were queued. A catalogue that is not local asks for the
    // password a second time, after the confirmation, so this one has to come last.
    if (!dbkit::isLocalDatabaseName(cat.catalogue.name))
        dialogs.answerPassword(cat.password());  // the upgrade's own attachment
    {
        Startup startup(cat.programDir, 50);
        startup.start();
        QVERIFY(startup.mainWindow());
        // The upgrade needs the catalogue to itself, so this shows that the program's own
        // connection is open again afterwards.
        QVERIFY(DM_frm->C_DB->connected());
        QVERIFY(DM_frm->tBooks->locate("CODE_BOOK", 12));
        QCOMPARE(DM_frm->tBooks->field("NAME_BOOK")->asString(), QStringLiteral("Алгебра"));
    }
    QCOMPARE(dialogs.count(Kind::Error), 0);
    // value(0) yields an empty call when no question was asked, so the test fails with a message
    // instead of reading past the end of the list.
    QVERIFY2(dialogs.calls(Kind::Confirm).value(0).text.startsWith(
                 QStringLiteral("Каталог версии 7 создан предыдущей версией программы (эта программа — версии %1).")
                     .arg(data::currentSchemaVersion())),
             qPrintable(dialogs.calls(Kind::Confirm).value(0).text));
    const QString done = dialogs.calls(Kind::Message).value(0).text;
    QVERIFY2(done.startsWith(QStringLiteral("Каталог обновлён с версии 7 до версии %1. Резервная копия прежнего "
                                            "каталога: ")
                                 .arg(data::currentSchemaVersion())),
             qPrintable(done));
    // The old catalogue's version is part of the backup's file name, here "v7".
    QVERIFY(QDir(cat.programDir + QStringLiteral("backup")).entryList({QStringLiteral("*.v7-*.fbk")}).size() == 1);
    QCOMPARE(cat.count(QStringLiteral("select VERSION from T_SCHEMA_VERSION")), data::currentSchemaVersion());
    // The version number alone could change without any work being done; finding the dropped index
    // again shows that the step really ran.
    QCOMPARE(cat.count(QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME = 'T_BOOKS_NAME_DESC'")),
             1);
}

void StartupTest::declinedTheCatalogueIsReadOnly()
{
    ShellCatalogue cat(kSeed);
    // Only the number is lowered and the index, history and roles stay in place. That is enough
    // here, because the upgrade is declined and none of its steps run.
    cat.catalogue.db().exec(QStringLiteral("update T_SCHEMA_VERSION set VERSION = 7"));
    cat.catalogue.db().commit();
    cat.writeConfig({cat.catalogue.name});
    cat.copyVideo();
    uikit::ScriptedDialogs dialogs;
    dialogs.answerPassword(cat.password());
    dialogs.answerConfirm(false);
    dialogs.answerPassword(cat.password());  // attached again, read-only
    {
        Startup startup(cat.programDir, 50);
        startup.start();
        QVERIFY(startup.mainWindow());
        QVERIFY(DM_frm->C_TR->readOnly());
        QVERIFY(DM_frm->tBooks->locate("CODE_BOOK", 12));
        QCOMPARE(DM_frm->tBooks->field("NAME_BOOK")->asString(), QStringLiteral("Алгебра"));
        DM_frm->tBooks->edit();
        DM_frm->tBooks->field("NAME_BOOK")->setValue(QStringLiteral("Алгебра и геометрия"));
        // Editing the field works in memory even in a read-only run; the refusal comes when the
        // change is sent to the database.
        QVERIFY_THROWS_EXCEPTION(dbkit::Error, DM_frm->tBooks->post());
        // Drops the refused edit, so that no pending record is left to post when Startup is
        // destroyed.
        DM_frm->tBooks->cancel();
    }
    QCOMPARE(dialogs.calls(Kind::Message).value(0).text,
             QStringLiteral("Каталог не обновлён; до обновления каталог открыт только для чтения: изменения "
                            "сохранить нельзя."));
    QCOMPARE(cat.count(QStringLiteral("select count(*) from T_BOOKS where NAME_BOOK = 'Алгебра'")), 1);
    // Declining must leave the catalogue as it was, so the next start can offer the upgrade again.
    QCOMPARE(cat.count(QStringLiteral("select VERSION from T_SCHEMA_VERSION")), 7);
}

SHELL_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
