// What a desk asks of the server for each action, counted as requests (a
// prepare, an execution, a cursor opened, a transaction begun or ended, a
// blob, a row count): across a network each is a request and an answer,
// so these numbers times twice the delay are the wait a distant desk
// feels. The maxima are what the program needs today: an action that
// starts asking more is a slower desk on every network, and fails here.
// The kinds are printed beside the total, to say where a rise comes from.

#include "DataModuleFixture.h"
#include "dbkit/FbClient.h"

#include <QtTest>

namespace {

// Two hundred books in the order of their titles, each with authors, an
// inventory number, a heading, a series and a subject; with `photos` each
// also has a photo, which a list must not read row by row.
QStringList seed(bool photos)
{
    QStringList s = {
        "insert into T_PUBLISHING_HOUSE values (1, 'Наука')",
        "insert into T_YEAR values (1, 1999)",
        "insert into T_ISSUE values (1, '2-е изд.')",
        "insert into T_AUTORS_SIGN values (1, 'И20')",
        "insert into T_AUTORS values (1, 'Иванов И. И.')",
        "insert into T_CATEGORY_AUT values (1, 'автор')",
        "insert into T_HEADING values (1, 'Физика')",
        "insert into T_SERIES values (1, 'Библиотека студента')",
        "insert into T_PREDMET values (1, 'Общая физика')",
        "execute block as declare i integer = 1; begin while (i <= 200) do begin "
        "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_YEAR, CODE_ISSUE, CODE_AUTOR_SIGN, "
        "AMOUNT_PAGES, AMOUNT_COPIES) values (:i, 'Книга ' || lpad(:i, 4, '0'), 1, 1, 1, 1, 100 + :i, 1); "
        "insert into T_AUTORS_BOOK values (:i, 1, 1); "
        "insert into T_BETW_INV_NUMBER values (:i, 'И-' || :i); "
        "insert into T_BETW_HEADING values (:i, 1); "
        "insert into T_BETW_SERIES values (:i, 1); "
        "insert into T_BETW_PREDMET values (:i, 1); "
        "i = i + 1; end end",
    };
    if (photos)
        s << "update T_BOOKS set PHOTO = cast(lpad('', 3000, 'x') as blob sub_type 0)";
    return s;
}

qint64 requestsOf(const std::function<void()>& action)
{
    const dbkit::fb::Requests before = dbkit::fb::requests();
    action();
    const dbkit::fb::Requests r = dbkit::fb::requests() - before;
    qInfo("  %lld prepares, %lld executions, %lld cursors, %lld transactions, %lld blobs, %lld infos", r.prepares,
          r.executions, r.cursors, r.transactions, r.blobs, r.infos);
    return r.total();
}

} // namespace

class TestRequests : public QObject {
    Q_OBJECT
private slots:
    void actions_data()
    {
        QTest::addColumn<bool>("photos");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("maximum");
        // A list holds its photos' ids: photos cost no request of their own.
        const struct {
            const char* action;
            int plain;
            int photos;
        } table[] = {
            {"login", 17, 17},
            // The book's five detail lists, with their look-ups' entries,
            // come from one statement, read in the desk's shared read.
            {"move", 1, 1},
            {"ten moves", 10, 10},
            // The write transaction begun, the update prepared and run
            // (it checks the old values and returns the row), the commit.
            {"post", 4, 4},
            // A desk posting again while its event loop runs: the update
            // prepared already, the transaction kept by the last commit.
            {"post again", 2, 2},
        };
        for (const auto& row : table) {
            QTest::addRow("no photos: %s", row.action) << false << row.action << row.plain;
            QTest::addRow("photos: %s", row.action) << true << row.action << row.photos;
        }
    }
    void actions()
    {
        QFETCH(bool, photos);
        QFETCH(QString, action);
        QFETCH(int, maximum);
        DataModuleFixture f(seed(photos));
        qint64 asked = 0;
        if (action == QLatin1String("login")) {
            asked = requestsOf([&] { f.start(); });
        } else {
            TDM_frm& dm = f.start();
            // The card window shows the book's five lists: its controls open them.
            for (dbkit::Dataset* d : std::initializer_list<dbkit::Dataset*>{
                     dm.tAutorsBook, dm.tBETW_INV_NUMBER, dm.tBETW_HEADING, dm.tBetw_Series, dm.tBetw_Predmet})
                dm.openList(d);
            dm.tBooks->first();
            dm.tBooks->next();  // the first move reads what the list holds ahead
            if (action == QLatin1String("move")) {
                asked = requestsOf([&] { dm.tBooks->next(); });
            } else if (action == QLatin1String("ten moves")) {
                asked = requestsOf([&] {
                    for (int i = 0; i < 10; ++i)
                        dm.tBooks->next();
                });
            } else {
                auto postPages = [&](int pages) {
                    dm.tBooks->edit();
                    dm.tBooks->field(QStringLiteral("AMOUNT_PAGES"))->setValue(pages);
                    dm.tBooks->post();
                };
                if (action == QLatin1String("post")) {
                    asked = requestsOf([&] { postPages(999); });
                } else {
                    // Inside the event loop, as the program posts.
                    QEventLoop loop;
                    QTimer::singleShot(0, &loop, [&] {
                        postPages(998);
                        dm.tBooks->next();
                        asked = requestsOf([&] { postPages(999); });
                        loop.quit();
                    });
                    loop.exec();
                }
                QCOMPARE(f.count(QStringLiteral("select count(*) from T_BOOKS where AMOUNT_PAGES = 999")), 1);
            }
        }
        qInfo("%s: %lld requests (at most %d)", QTest::currentDataTag(), asked, maximum);
        QVERIFY2(asked <= maximum, qPrintable(QStringLiteral("%1 requests").arg(asked)));
    }

    // The inventory book shows each entry's title, year and copies from the
    // catalogue and the archive together: a page of entries asks for its
    // books in one statement, not one per entry, nor by reading every book.
    void lookups_of_a_register_page()
    {
        QStringList s = seed(false);
        s << "insert into T_BOOKS_ARXIV (CODE_BOOK, NAME_BOOK, CODE_YEAR, AMOUNT_COPIES, DATA) "
             "values (900, 'Списанная книга', 1, 2, current_timestamp)"
          << "execute block as declare i integer = 1; begin while (i <= 40) do begin "
             "insert into INVENT_BOOK (CODE_INV, CODE_BOOK, NOMER_RECORD, INV_NUMBER, DATA) "
             "values (:i, iif(:i = 40, 900, :i), 1, 'И-' || :i, current_timestamp); i = i + 1; end end";
        DataModuleFixture f(s);
        TDM_frm& dm = f.start();
        dbkit::Dataset* book = dm.tInventBook;
        book->open();  // as the registers window does: start-up leaves it for the window
        const dbkit::Field* name = book->field(QStringLiteral("Name"));
        const dbkit::Field* copies = book->field(QStringLiteral("Amount_copies"));
        QVERIFY(name && copies);
        QCOMPARE(book->recordCount(), 40);
        QStringList shown;
        const qint64 asked = requestsOf([&] {
            for (int row = 0; row < 40; ++row)
                shown << book->value(row, name).toString() + QLatin1Char('|') + book->value(row, copies).toString();
        });
        for (int row = 0; row < 40; ++row) {
            const int code = book->value(row, book->field(QStringLiteral("CODE_BOOK"))).toInt();
            const QString expected = code == 900 ? QStringLiteral("Списанная книга|2")
                                                 : QStringLiteral("Книга %1|1").arg(code, 4, 10, QLatin1Char('0'));
            QCOMPARE(shown[row], expected);
        }
        qInfo("a page of 40 entries: %lld requests", asked);
        // One statement: prepared, its read transaction begun and ended, its cursor.
        QVERIFY2(asked <= 4, qPrintable(QStringLiteral("%1 requests").arg(asked)));
    }
};

QTEST_GUILESS_MAIN(TestRequests)
#include "tst_requests.moc"
