// Several workstations on one catalogue: each sees what the others have
// committed, an edit never silently overwrites another desk's change, and
// the refusals of shared work say what happened.
#include "BookQuery.h"
#include "DbkitFixture.h"

#include "dbkit/Operation.h"
#include "dbkit/Refusal.h"
#include "dbkit/Table.h"

#include <QTest>

#include <memory>

using dbkit::Error;

namespace {



// Catches only dbkit errors; any other exception goes on and fails the test. An action that
// succeeds gives a marker text, so a missing refusal shows up as a readable mismatch.
QString messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

class TestWorkstations : public QObject {
    Q_OBJECT
private slots:
    void every_statement_sees_what_others_committed()
    {
        DbkitFixture f(booksScript(2));
        Desk b(f.name);
        // Asks the server's monitoring table about the running transaction itself, so the check
        // covers the mode really in force and not just the one requested.
        QCOMPARE(scalar(b.db, "SELECT MON$ISOLATION_MODE FROM MON$TRANSACTIONS "
                              "WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION").toInt(), 2);
        Books booksB(b.db, false);
        // B reads its list before A changes anything, so the three rows found after reopening can
        // only come from a fresh read.
        QCOMPARE(booksB->recordCount(), 2);

        Books booksA(f.db, false);
        booksA->append();
        booksA->field("NAME_BOOK")->setValue(QStringLiteral("Новая книга"));
        // No commit is called here. B can see the row below only because a post outside an
        // Operation is committed by itself.
        booksA->post();
        booksA->first();
        booksA->edit();
        booksA->field("NAME_BOOK")->setValue(QStringLiteral("Исправлено"));
        booksA->post();

        // A statement and a reopened list of the other desk show it at once.
        QCOMPARE(scalar(b.db, "SELECT COUNT(*) FROM T_BOOKS WHERE NAME_BOOK = 'Новая книга'").toInt(), 1);
        // Only the dataset is closed and opened again; the test does not restart B's transaction.
        booksB->close();
        booksB->open();
        QCOMPARE(booksB->recordCount(), 3);
        QCOMPARE(booksB->fieldValue("NAME_BOOK").toString(), QStringLiteral("Исправлено"));
    }

    void the_same_row_edited_at_two_desks_data()
    {
        QTest::addColumn<bool>("asTable");
        QTest::newRow("query with update statements") << false;
        QTest::newRow("table") << true;
    }
    // Takes both desks through the collisions in turn: changed elsewhere, repeated on fresh
    // values, not touched by others, deleted elsewhere, and a delete against a changed row. Each
    // step starts from the rows and cursors the one before it left, so their order matters.
    void the_same_row_edited_at_two_desks()
    {
        QFETCH(bool, asTable);
        DbkitFixture f(booksScript(2));
        Desk b(f.name);
        Books booksA(f.db, asTable);
        // Both lists are opened before the first edit, so each desk holds book 1 as it was at the
        // start.
        Books booksB(b.db, asTable);

        booksA->edit();
        booksA->field("NAME_BOOK")->setValue(QStringLiteral("Название от А"));
        booksA->post();

        // B read the row before A's post: its post is refused, and B sees A's values.
        booksB->edit();
        // B changes another column than A did. The refusal must come all the same, since it
        // concerns the row and not the single field.
        booksB->field("PAGES")->setValue(555);
        QCOMPARE(messageOf([&] { booksB->post(); }), dbkit::kChangedElsewhere);
        // The refused edit is dropped: the state is back to Browse, A's title is shown and PAGES
        // reads 10 again, not the 555 just typed.
        QCOMPARE(booksB->state(), dbkit::DatasetState::Browse);
        QCOMPARE(booksB->fieldValue("NAME_BOOK").toString(), QStringLiteral("Название от А"));
        QCOMPARE(booksB->fieldValue("PAGES").toInt(), 10);

        // Repeated on the fresh values, it lands, and nothing of A's is lost.
        booksB->edit();
        booksB->field("PAGES")->setValue(555);
        booksB->post();
        QCOMPARE(scalarElsewhere(f.name, "SELECT NAME_BOOK || '/' || PAGES FROM T_BOOKS WHERE CODE_BOOK = 1")
                     .toString(),
                 QStringLiteral("Название от А/555"));

        // Rows nobody else touched are never refused, at either desk.
        booksA->next();
        booksA->edit();
        booksA->field("PAGES")->setValue(21);
        booksA->post();
        // The second edit must be compared with the 21 this desk has just posted, not with the
        // value first read, or the desk would be refused because of its own change.
        booksA->edit();
        booksA->field("PAGES")->setValue(22);
        booksA->post();
        booksB->first();
        booksB->edit();
        booksB->field("NAME_BOOK")->setValue(QStringLiteral("Ещё раз"));
        booksB->post();

        // A row another desk deleted: the post is refused and the row leaves the list.
        execute(f.db, QStringLiteral("DELETE FROM T_BOOKS WHERE CODE_BOOK = 1"));
        booksB->edit();
        booksB->field("PAGES")->setValue(1);
        QCOMPARE(messageOf([&] { booksB->post(); }), dbkit::kDeletedElsewhere);
        // Of the two rows one is left, and the cursor has moved on to book 2.
        QCOMPARE(booksB->recordCount(), 1);
        QCOMPARE(booksB->fieldValue("CODE_BOOK").toInt(), 2);

        // Deleting a row another desk changed is refused too.
        booksA->edit();
        booksA->field("PAGES")->setValue(23);
        booksA->post();
        // The refusal also brings in the fresh row, so PAGES reads 23 and the second remove() goes
        // through.
        QCOMPARE(messageOf([&] { booksB->remove(); }), dbkit::kChangedElsewhere);
        QCOMPARE(booksB->fieldValue("PAGES").toInt(), 23);
        booksB->remove();
        QCOMPARE(scalarElsewhere(f.name, "SELECT COUNT(*) FROM T_BOOKS").toInt(), 0);
    }

    void a_row_held_by_another_desk_is_waited_for_then_refused()
    {
        DbkitFixture f(booksScript(1));
        Desk b(f.name);
        b.transaction.commit();
        // Set between commit and start, while no transaction is running. A doesn't finish its
        // change before the test ends, so B's wait has to end by this limit.
        b.transaction.setLockTimeout(1);
        b.transaction.start();
        Books booksA(f.db, false);
        Books booksB(b.db, false);
        dbkit::Operation busy(f.transaction);  // A's change stays uncommitted
        booksA->edit();
        booksA->field("PAGES")->setValue(11);
        booksA->post();

        booksB->edit();
        booksB->field("PAGES")->setValue(12);
        const QString message = messageOf([&] { booksB->post(); });
        QVERIFY2(message.startsWith(QStringLiteral("Эту запись сейчас изменяет другой пользователь.")),
                 qPrintable(message));
        // A blank line parts the sentence for the user from the server's own text, where the word
        // "lock" must still be found.
        QVERIFY2(message.contains(QStringLiteral("\n\n")) && message.contains(QStringLiteral("lock")),
                 qPrintable(message));  // the server's text below
        // Unlike a row changed elsewhere, a held row leaves the edit open, so the typed 12 is kept
        // and the post can be tried again.
        QCOMPARE(booksB->state(), dbkit::DatasetState::Edit);
    }

    // A desk left open with its lists read in part keeps no transaction of
    // its own alive, so the server frees the old versions of a record that
    // another desk posts again and again.
    void an_idle_desk_holds_back_no_garbage_collection()
    {
        DbkitFixture f(booksScript(300));
        Books idleBooks(f.db, false);     // read in part
        Books idleTable(f.db, true);      // read in part
        dbkit::Table idleSmall;           // read whole
        idleSmall.setDatabase(&f.db);
        idleSmall.setTableName(QStringLiteral("T_LIST"));
        idleSmall.open();
        idleBooks->setCurrentRow(100);
        QVERIFY(!idleBooks->allFetched() && !idleTable->allFetched());

        Desk b(f.name);
        Books booksB(b.db, true);
        for (int i = 1; i <= 2000; ++i) {
            booksB->edit();
            booksB->field("PAGES")->setValue(i);
            booksB->post();
        }
        const QVariant gap = scalar(b.db, "SELECT MON$NEXT_TRANSACTION - MON$OLDEST_SNAPSHOT FROM MON$DATABASE");
        QVERIFY2(gap.toInt() <= 200, qPrintable(gap.toString()));
        const dbkit::RecordVersions versions = dbkit::recordVersions(f.name, QStringLiteral("T_BOOKS"),
                                                                     TestDatabase::options());
        QVERIFY2(versions.max <= 100 && versions.total <= 100,
                 qPrintable(QStringLiteral("%1 / %2").arg(versions.total).arg(versions.max)));

        // The idle desk reads on and sees the last post.
        idleBooks->first();
        QCOMPARE(idleBooks->fieldValue("PAGES").toInt(), 10);  // as read before
        idleBooks->refresh();
        QCOMPARE(idleBooks->fieldValue("PAGES").toInt(), 2000);
        QCOMPARE(idleTable->recordCount(), 300);
    }

    void refusals_say_what_happened_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("key taken") << "INSERT INTO T_LIST (CODE_LIST, NAME) VALUES (1, 'x')"
                                   << "Такая запись уже есть";
        QTest::newRow("still named") << "DELETE FROM T_LIST WHERE CODE_LIST = 1"
                                     << "Запись используется в других записях";
        QTest::newRow("target gone") << "INSERT INTO T_FK (CODE_LIST) VALUES (99)"
                                     << "Связанная запись не найдена";
        // Three values for two columns break no constraint, so the message must begin with the
        // server's own words, with no sentence put before them.
        QTest::newRow("other errors stay") << "INSERT INTO T_LIST (CODE_LIST, NAME) VALUES (2, 'x', 'y')"
                                           << "Dynamic SQL Error";
    }
    void refusals_say_what_happened()
    {
        QFETCH(QString, statement);
        QFETCH(QString, sentence);
        DbkitFixture f(QStringLiteral("INSERT INTO T_LIST (CODE_LIST, NAME) VALUES (1, 'Наука');"));
        execute(f.db, QStringLiteral("CREATE TABLE T_FK (CODE_LIST INTEGER REFERENCES T_LIST)"));
        // This row names list entry 1, which is what makes the delete in "still named" fail.
        execute(f.db, QStringLiteral("INSERT INTO T_FK VALUES (1)"));
        const QString message = messageOf([&] { execute(f.db, statement); });
        QVERIFY2(message.startsWith(sentence), qPrintable(message));
        // The three constraint cases must also keep the server's text after the first blank line.
        // The syntax case has no sentence of its own, so it is left out.
        if (!sentence.startsWith(QLatin1String("Dynamic")))
            QVERIFY2(message.section(QStringLiteral("\n\n"), 1).contains(QStringLiteral("violation of")),
                     qPrintable(message));
    }
};

QTEST_GUILESS_MAIN(TestWorkstations)
#include "tst_workstations.moc"
