// What a desk asks of the server to log in, to open the registers, to show
// the first page of a printed book list and to enter a book into the
// registers ("Внести в книгу"), counted as requests (see tst_requests.cpp).
// Each action does what its window does, in the window's order, over the
// data module. The maxima are what the program needs now: across a network
// every request is a wait of twice the delay.

#include "DataModuleFixture.h"
#include "data/RegisterFilter.h"
#include "dbkit/FbClient.h"
#include "dbkit/WalkScope.h"

#include <QtTest>

namespace {

// Two hundred books with authors, an inventory number, a heading, a series
// and a subject; every book published by one of forty houses with one of
// thirty author signs, so a page of a list names many of each. With
// `photos` each book has a photo too, which no action here shows.
QStringList seed(bool photos)
{
    QStringList s = {
        "execute block as declare i integer = 1; begin while (i <= 40) do begin "
        "insert into T_PUBLISHING_HOUSE values (:i, 'Издательство ' || :i); "
        "if (i <= 30) then insert into T_AUTORS_SIGN values (:i, 'И' || (20 + :i)); "
        "i = i + 1; end end",
        "insert into T_YEAR values (1, 1999)",
        "insert into T_ISSUE values (1, '2-е изд.')",
        "insert into T_AUTORS values (1, 'Иванов И. И.')",
        "insert into T_CATEGORY_AUT values (1, 'автор')",
        "insert into T_HEADING values (1, 'Физика')",
        "insert into T_SERIES values (1, 'Библиотека студента')",
        "insert into T_PREDMET values (1, 'Общая физика')",
        "insert into T_FACULTY values (1, 'Физический')",
        "execute block as declare i integer = 1; begin while (i <= 200) do begin "
        "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_YEAR, CODE_ISSUE, CODE_AUTOR_SIGN, "
        "AMOUNT_PAGES, AMOUNT_COPIES) values (:i, 'Книга ' || lpad(:i, 4, '0'), 1 + mod(:i, 40), 1, 1, "
        "1 + mod(:i, 30), 100 + :i, 1); "
        "insert into T_AUTORS_BOOK values (:i, 1, 1); "
        "insert into T_BETW_INV_NUMBER values (:i, 'И-' || :i); "
        "insert into T_BETW_HEADING values (:i, 1); "
        "insert into T_BETW_SERIES values (:i, 1); "
        "insert into T_BETW_PREDMET values (:i, 1); "
        "i = i + 1; end end",
        // The first hundred books are in the inventory book already.
        "execute block as declare i integer = 1; begin while (i <= 100) do begin "
        "insert into INVENT_BOOK (CODE_INV, CODE_BOOK, NOMER_RECORD, INV_NUMBER, DATA) "
        "values (:i, :i, 1, 'И-' || :i, current_timestamp); i = i + 1; end end",
    };
    if (photos)
        s << "update T_BOOKS set PHOTO = cast(lpad('', 3000, 'x') as blob sub_type 0)";
    return s;
}

dbkit::fb::Requests requestsOf(const std::function<void()>& action)
{
    const dbkit::fb::Requests before = dbkit::fb::requests();
    action();
    return dbkit::fb::requests() - before;
}

QString spelled(const dbkit::fb::Requests& r)
{
    return QStringLiteral("%1 (prepares %2, executions %3, cursors %4, transactions %5, blobs %6, infos %7)")
        .arg(r.total())
        .arg(r.prepares)
        .arg(r.executions)
        .arg(r.cursors)
        .arg(r.transactions)
        .arg(r.blobs)
        .arg(r.infos);
}

// What a grid of `rows` rows shows of `fields`, as text per row.
QStringList shown(dbkit::Dataset* d, const QStringList& fields, int rows)
{
    if (d->fetchedRowCount() < rows)
        d->fetchMore(rows - d->fetchedRowCount());
    QStringList lines;
    for (int row = 0; row < rows && row < d->fetchedRowCount(); ++row) {
        QStringList cells;
        for (const QString& name : fields)
            cells << d->displayText(row, name);
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

} // namespace

class TestRequestsWindows : public QObject {
    Q_OBJECT
private slots:
    void actions_data()
    {
        QTest::addColumn<bool>("photos");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("maximum");
        const struct {
            const char* action;
            int maximum;
        } table[] = {
            {"login", 17},
            {"registers window", 15},
            {"preview first page", 0},
            {"enter into registers", 8},
        };
        for (const auto& row : table) {
            QTest::addRow("no photos: %s", row.action) << false << row.action << row.maximum;
            QTest::addRow("photos: %s", row.action) << true << row.action << row.maximum;
        }
    }
    void actions()
    {
        QFETCH(bool, photos);
        QFETCH(QString, action);
        QFETCH(int, maximum);
        DataModuleFixture f(seed(photos));
        dbkit::fb::Requests asked;
        if (action == QLatin1String("login")) {
            TDM_frm& dm = f.create();
            QHash<QString, int> resets;
            QObject counting;  // goes before the counts do
            for (dbkit::Dataset* d : dm.findChildren<dbkit::Dataset*>())
                QObject::connect(d, &dbkit::Dataset::rowsReset, &counting, [&resets, d] { ++resets[d->objectName()]; });
            asked = requestsOf([&] { dm.DataModuleCreate(); });
            // No list is read twice.
            for (auto it = resets.cbegin(); it != resets.cend(); ++it)
                QVERIFY2(it.value() == 1, qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(it.value())));
            // The main window shows no list: the book list is read, with
            // the short lists its look-ups need, and nothing else.
            QVERIFY(dm.tBooks->active());
            for (dbkit::Dataset* later : std::initializer_list<dbkit::Dataset*>{
                     dm.tAutors, dm.tAutorsBook, dm.tAutorsBookArxiv, dm.tSubFaculti, dm.tBetw, dm.tSumBook,
                     dm.tInventBook, dm.t_autors_book_inv})
                QVERIFY2(!later->active(), qPrintable(later->objectName()));
        } else if (action == QLatin1String("registers window")) {
            TDM_frm& dm = f.start();
            QStringList page;
            QObject grid;
            asked = requestsOf([&] {
                // TfBook: its grids bound, FormCreate, then the inventory
                // page's Filter, then the grid's first page.
                QObject::connect(dm.tInventBook_, &dbkit::DataSource::dataChanged, &grid, [] {});
                QObject::connect(dm.tAutorsBookInv_, &dbkit::DataSource::dataChanged, &grid, [] {});
                dm.qBooksI->close();
                dm.qBooksI->open();
                dm.t_autors_book_inv->close();
                dm.t_autors_book_inv->open();
                dm.tInventBook->close();
                dm.tInventBook->setSql(data::registerStatement(data::Register::Inventory, false));
                dm.tInventBook->open();
                page = shown(dm.tInventBook, {"DATA", "NOMER_RECORD", "INV_NUMBER", "Name", "Year1", "PRISE"}, 25);
                shown(dm.t_autors_book_inv, {"Autor"}, 5);
                QCoreApplication::processEvents();  // the window waits for the user
            });
            QCOMPARE(page.size(), 25);
            QVERIFY2(page.first().contains(QStringLiteral("|И-1|Книга 0001|1999|")), qPrintable(page.first()));
            QCOMPARE(dm.t_autors_book_inv->displayText(0, QStringLiteral("Autor")), QStringLiteral("Иванов И. И."));
        } else if (action == QLatin1String("preview first page")) {
            TDM_frm& dm = f.start();
            QStringList page;
            asked = requestsOf([&] {
                // The book list report walks the list: title, publisher,
                // issue, year, author sign, indexes.
                const dbkit::WalkScope walk(dm.tBooks);
                page = shown(dm.tBooks, {"NAME_BOOK", "Publishing", "Issue", "Year", "Autor_sign"}, 60);
            });
            QCOMPARE(page.size(), 60);
            QCOMPARE(page[6], QStringLiteral("Книга 0007|Издательство 8|2-е изд.|1999|И28"));
        } else {
            TDM_frm& dm = f.start();
            QVERIFY(dm.tBooks->locate(QStringLiteral("CODE_BOOK"), 150));
            asked = requestsOf([&] {
                // TfCatalog::bAddInvBookClick on a book of one copy.
                dm.Post();
                QCOMPARE(dm.checkRegisterEntry(150, 1), TDM_frm::RegisterCheck::Ready);
                QVERIFY(dm.enterIntoRegisters(150, 1));
                QCoreApplication::processEvents();
            });
            QCOMPARE(f.count(QStringLiteral("select count(*) from INVENT_BOOK where CODE_BOOK = 150 "
                                            "and INV_NUMBER = 'И-150'")),
                     1);
        }
        qInfo("%s: %s (at most %d)", QTest::currentDataTag(), qPrintable(spelled(asked)), maximum);
        QVERIFY2(asked.total() <= maximum, qPrintable(spelled(asked)));
    }
};

QTEST_GUILESS_MAIN(TestRequestsWindows)
#include "tst_requests_windows.moc"
