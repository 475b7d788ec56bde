// The look-up box over a list longer than one batch: the entry of an unread
// row is shown by its key; typing searches the whole list; the keyboard
// picks, takes letters back and gives up; scrolling reads more; a box
// without a bound field walks the list's cursor past the first batch. The
// batch is made small so a few thousand entries cross it many times.
#include "UikitTestMain.h"

#include "TestDatabase.h"
#include "dbkit/DataSource.h"
#include "dbkit/Database.h"
#include "dbkit/ListLookup.h"
#include "dbkit/Query.h"
#include "dbkit/Table.h"
#include "dbkit/Transaction.h"
#include "uikit/DbGrid.h"
#include "uikit/DbLookupComboBox.h"
#include "uikit/LookupModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

using dbkit::DatasetState;

namespace {

// The tests count in multiples of this: the 100 entries of one surname make two batches, and the
// whole list of 3,004 makes more than sixty.
constexpr int kBatch = 50;

// 3,000 authors "<surname> NNNN" (100 of each surname), a few to search
// for, and works that name them.
const char* kSchema = R"(
CREATE TABLE T_AUTHORS (CODE_AUTHOR INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(50));
CREATE INDEX T_AUTHORS_NAME ON T_AUTHORS (NAME);
CREATE TABLE T_WORKS (CODE_WORK INTEGER NOT NULL PRIMARY KEY, TITLE VARCHAR(50), CODE_AUTHOR INTEGER);
SET TERM ^ ;
EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN
  WHILE (I < 3000) DO BEGIN
    INSERT INTO T_AUTHORS VALUES (:I + 1, DECODE(MOD(:I, 30),
      0, 'Иванов', 1, 'Петров', 2, 'Сидоров', 3, 'Смирнов', 4, 'Кузнецов', 5, 'Попов', 6, 'Васильев',
      7, 'Соколов', 8, 'Михайлов', 9, 'Новиков', 10, 'Фёдоров', 11, 'Морозов', 12, 'Волков',
      13, 'Алексеев', 14, 'Лебедев', 15, 'Семёнов', 16, 'Егоров', 17, 'Павлов', 18, 'Козлов',
      19, 'Степанов', 20, 'Николаев', 21, 'Орлов', 22, 'Андреев', 23, 'Макаров', 24, 'Никитин',
      25, 'Захаров', 26, 'Зайцев', 27, 'Соловьёв', 28, 'Борисов', 'Яшин') || ' ' || LPAD(:I + 1, 4, '0'));
    I = I + 1;
  END
END^
SET TERM ; ^
INSERT INTO T_AUTHORS VALUES (9001, 'Пушкин А. С.');
INSERT INTO T_AUTHORS VALUES (9002, 'Пушкарёв Б. В.');
INSERT INTO T_AUTHORS VALUES (9003, 'ПУШКИНА Е. Е.');
INSERT INTO T_AUTHORS VALUES (9004, 'Ящиков Я. Я.');
INSERT INTO T_WORKS VALUES (1, 'Сказки', 9004);
INSERT INTO T_WORKS VALUES (2, 'Записки', 1);
INSERT INTO T_WORKS VALUES (3, 'Без автора', NULL);
)";

// The database and data behind one test: an ordered author list and a table of works pointing into
// it. Members are destroyed in reverse order, so the data sources go before their datasets, and
// those before the transaction and the database.
struct LongList {
    LongList()
    {
        name = TestDatabase::create(QStringLiteral("lookupbox"), {QString::fromUtf8(kSchema)});
        TestDatabase::connect(db, name);
        transaction.start();
        authors.setDatabase(&db);
        // The order fixes the row numbers the tests rely on. "Алексеев 0014" comes first and
        // "Ящиков Я. Я." last, at row 3003 counted from zero.
        authors.setSql(QStringLiteral("select * from T_AUTHORS order by NAME"));
        new dbkit::ListLookup(&authors, QStringLiteral("T_AUTHORS"), QStringLiteral("CODE_AUTHOR"),
                              QStringLiteral("NAME"), QStringLiteral("CODE_AUTHOR"), QStringLiteral("NAME"));
        works.setDatabase(&db);
        works.setTableName(QStringLiteral("T_WORKS"));
        // Author is not stored in T_WORKS. The work's CODE_AUTHOR is matched to the list's and
        // NAME is returned, so work 1 with 9004 gives "Ящиков Я. Я.".
        works.addLookupField(QStringLiteral("Author"), &authors, QStringLiteral("CODE_AUTHOR"),
                             QStringLiteral("CODE_AUTHOR"), QStringLiteral("NAME"));
        works.open();
    }
    // Closes the database while the datasets still exist. An exception leaving a destructor would
    // end the whole test program, so it is swallowed here.
    ~LongList()
    {
        try {
            db.close();
        } catch (...) {
        }
    }
    QString name;
    dbkit::Database db;
    dbkit::Transaction transaction{&db};
    dbkit::Query authors;
    dbkit::Table works;
    dbkit::DataSource authors_{&authors};
    dbkit::DataSource works_{&works};
};

struct Host : QWidget {
    // Puts the box in a shown window and gives it the focus. The layout makes the host the parent
    // of the box, so the host deletes it. The outcome of the wait is kept in a field because a
    // failed QVERIFY would only return from this constructor, and the test would go on.
    explicit Host(uikit::DbLookupComboBox* box)
    {
        (new QVBoxLayout(this))->addWidget(box);
        resize(400, 300);
        show();
        activateWindow();
        active = QTest::qWaitForWindowActive(this);
        box->setFocus();
    }
    bool active = false;
};

// Builds a box over the author list. Bound, it shows and changes CODE_AUTHOR of the current work;
// unbound, it follows and moves the cursor of the list itself. The box has no parent until a Host
// takes it.
uikit::DbLookupComboBox* authorBox(LongList& f, bool bound = true)
{
    auto* box = new uikit::DbLookupComboBox;
    if (bound) {
        box->setDataSource(&f.works_);
        box->setFieldName(QStringLiteral("CODE_AUTHOR"));
    }
    box->setListSource(&f.authors_);
    box->setKeyField(QStringLiteral("CODE_AUTHOR"));
    box->setListField(QStringLiteral("NAME"));
    return box;
}

// Keys go where a librarian's would: to the dropped-down list while it is open.
void press(uikit::DbLookupComboBox* box, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* target = box->view()->isVisible() ? static_cast<QWidget*>(box->view()) : box;
    QTest::keyClick(target, key, modifiers);
}

void type(uikit::DbLookupComboBox* box, const QString& text)
{
    // The target is chosen anew for each letter, because a letter can open the list. With "Пуш"
    // the first letter goes to the box and the later ones to the dropped-down view; with "Щщ"
    // nothing opens and both go to the box.
    for (const QChar ch : text) {
        QWidget* target = box->view()->isVisible() ? static_cast<QWidget*>(box->view()) : box;
        typeText(target, QString(ch));
    }
}

// Returns the entries the box holds now, which may be fewer than match: a search with 100 hits
// gives 50 until the view is scrolled.
QStringList items(const uikit::DbLookupComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// The key stored in the current work, read from the dataset and not from the box. A null key comes
// back as 0.
int authorOfWork(LongList& f)
{
    return f.works.fieldValue(QStringLiteral("CODE_AUTHOR")).toInt();
}

} // namespace

// Each test builds its own LongList, so a pick or a rename in one cannot reach another. Most tests
// then put a box in a Host, send keys through press and type, and compare the box with the dataset
// behind it.
class TestLookupBox : public QObject {
    Q_OBJECT
private slots:
    // The batch size is set through the class, not on one box, so it is done once before any box
    // exists.
    void initTestCase() { uikit::LookupModel::setBatchSize(kBatch); }

    void an_unread_entry_shows_by_its_key()
    {
        LongList f;
        auto* box = authorBox(f);
        Host host(box);
        QVERIFY(host.active);
        // The first work names the last entry of the list, thousands of rows past the first batch,
        // so its name can only have been found by key.
        QCOMPARE(box->shownText(), QStringLiteral("Ящиков Я. Я."));
        QCOMPARE(box->keyValue().toInt(), 9004);
        QCOMPARE(f.works.fieldValue(QStringLiteral("Author")).toString(), QStringLiteral("Ящиков Я. Я."));
        f.works.next();
        QCOMPARE(box->shownText(), QStringLiteral("Иванов 0001"));
        QCOMPARE(f.works.fieldValue(QStringLiteral("Author")).toString(), QStringLiteral("Иванов 0001"));
        f.works.next();
        // The third work has no author: the text is empty and the key is null, not 0.
        QCOMPARE(box->shownText(), QString());
        QVERIFY(box->keyValue().isNull());
        // Neither the box nor the look-up field read the list through.
        QVERIFY(!f.authors.allFetched());
        // At most 100 of the 3,004 rows may have been read, after three works were shown.
        QVERIFY(f.authors.fetchedRowCount() <= 2 * kBatch);
        // The box offers just the rows the query has fetched, so the two counts agree.
        QCOMPARE(box->count(), f.authors.fetchedRowCount());

        // A renamed entry shows its new name.
        f.works.first();
        f.db.transaction();
        dbkit::Query rename;
        rename.setDatabase(&f.db);
        rename.setSql(QStringLiteral("update T_AUTHORS set NAME = 'Ящиков Я. Ю.' where CODE_AUTHOR = 9004"));
        rename.execSql();
        // The work still holds 9004 and only the name behind it has changed. Refreshing the list
        // has to replace the name already found for that key, in the box and in the look-up field.
        f.authors.refresh();
        QCOMPARE(box->shownText(), QStringLiteral("Ящиков Я. Ю."));
        QCOMPARE(f.works.fieldValue(QStringLiteral("Author")).toString(), QStringLiteral("Ящиков Я. Ю."));
    }

    void typing_searches_the_whole_list_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        // The order is that of the list's sort, where a capital letter comes before any small one:
        // "ПУ" stands before "Пу", and then "Пушка" before "Пушки".
        const QStringList all{"ПУШКИНА Е. Е.", "Пушкарёв Б. В.", "Пушкин А. С."};
        QTest::newRow("as written") << "Пуш" << all;
        QTest::newRow("small letters") << "пуш" << all;
        QTest::newRow("capitals") << "ПУШ" << all;
        // The fifth letter drops "Пушкарёв", which has "а" where the typed text has "и".
        QTest::newRow("longer") << "пушкин" << QStringList{"ПУШКИНА Е. Е.", "Пушкин А. С."};
        QTest::newRow("the last entry") << "Ящ" << QStringList{"Ящиков Я. Я."};
        QTest::newRow("nothing") << "Щщ" << QStringList{};
    }
    void typing_searches_the_whole_list()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        LongList f;
        // The starting author is in none of the result sets below, so a pick must change the field
        // and a search without results must leave it at 1.
        f.works.next();  // by "Иванов 0001"
        auto* box = authorBox(f);
        Host host(box);
        QVERIFY(host.active);
        QSignalSpy picked(box, &uikit::DbLookupComboBox::picked);
        type(box, typed);
        // Nothing found drops nothing down; the letters stay in the box.
        QCOMPARE(box->view()->isVisible(), !found.isEmpty());
        QCOMPARE(box->searchText(), typed);
        QCOMPARE(items(box), found);
        // Typing only searches. The work is not put into edit until an entry is picked.
        QCOMPARE(f.works.state(), DatasetState::Browse);
        press(box, Qt::Key_Return);
        // The search text may be cleared after the key press has returned, so the check is retried
        // for a while.
        QTRY_VERIFY(box->searchText().isEmpty());
        QVERIFY(!box->view()->isVisible());
        if (found.isEmpty()) {
            QCOMPARE(picked.size(), 0);
            QCOMPARE(authorOfWork(f), 1);
            QCOMPARE(box->shownText(), QStringLiteral("Иванов 0001"));
            return;
        }
        // The first found is highlighted; Enter picks it as typing would edit.
        QCOMPARE(picked.size(), 1);
        // The pick changes the field but does not post, so the work stays in edit.
        QCOMPARE(f.works.state(), DatasetState::Edit);
        QCOMPARE(box->shownText(), found.first());
        QCOMPARE(f.works.fieldValue(QStringLiteral("Author")).toString(), found.first());
        // The signal carries the key of the entry, the same value that went into the field.
        QCOMPARE(picked[0][0], f.works.fieldValue(QStringLiteral("CODE_AUTHOR")));
        QVERIFY(!f.authors.allFetched());
    }

    void the_keyboard_moves_takes_back_and_gives_up()
    {
        LongList f;
        auto* box = authorBox(f);
        Host host(box);
        QVERIFY(host.active);
        QSignalSpy picked(box, &uikit::DbLookupComboBox::picked);
        type(box, QStringLiteral("Пушкин"));
        QCOMPARE(box->count(), 2);
        // Three letters off "Пушкин" leave "Пуш", and the search widens again from two entries to
        // three.
        press(box, Qt::Key_Backspace);
        press(box, Qt::Key_Backspace);
        press(box, Qt::Key_Backspace);
        QCOMPARE(box->searchText(), QStringLiteral("Пуш"));
        QCOMPARE(box->count(), 3);
        // Esc leaves the entry as it was.
        press(box, Qt::Key_Escape);
        QTRY_VERIFY(box->searchText().isEmpty());
        QCOMPARE(box->shownText(), QStringLiteral("Ящиков Я. Я."));
        QCOMPARE(f.works.state(), DatasetState::Browse);
        QCOMPARE(picked.size(), 0);

        // Down in the found entries, then Enter.
        type(box, QStringLiteral("пуш"));
        // The search highlights its first entry, "ПУШКИНА Е. Е.", so one step down reaches
        // "Пушкарёв Б. В.", key 9002.
        press(box, Qt::Key_Down);
        press(box, Qt::Key_Enter);
        QTRY_VERIFY(box->searchText().isEmpty());
        QCOMPARE(authorOfWork(f), 9002);
        QCOMPARE(box->shownText(), QStringLiteral("Пушкарёв Б. В."));
        QCOMPARE(picked.size(), 1);

        // Backspace to nothing shows the list itself.
        type(box, QStringLiteral("И"));
        press(box, Qt::Key_Backspace);
        QVERIFY(box->view()->isVisible());
        QVERIFY(box->searchText().isEmpty());
        QCOMPARE(box->itemText(0), QStringLiteral("Алексеев 0014"));
        press(box, Qt::Key_Escape);
        QTRY_VERIFY(!box->view()->isVisible());
        QCOMPARE(box->shownText(), QStringLiteral("Пушкарёв Б. В."));

        // F4 and Alt+Down drop the list down at the entry shown, its row unread.
        press(box, Qt::Key_F4);
        QVERIFY(box->view()->isVisible());
        // The list opens with the current entry as row 0, although many names sort before it. Row
        // numbers in the box are therefore not always row numbers of the query.
        QCOMPARE(box->itemText(0), QStringLiteral("Пушкарёв Б. В."));
        QCOMPARE(box->itemText(1), QStringLiteral("Пушкин А. С."));
        QCOMPARE(box->view()->currentIndex().row(), 0);
        press(box, Qt::Key_Escape);
        QTRY_VERIFY(!box->view()->isVisible());
        QCOMPARE(authorOfWork(f), 9002);
        press(box, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(box->view()->isVisible());
        QCOMPARE(box->itemText(0), QStringLiteral("Пушкарёв Б. В."));
        // One step from row 0 to row 1, which is "Пушкин А. С.", key 9001.
        press(box, Qt::Key_Down);
        press(box, Qt::Key_Return);
        QTRY_VERIFY(!box->view()->isVisible());
        QCOMPARE(authorOfWork(f), 9001);
        // One pick by Enter in the search and one here. The lists closed with Esc added none.
        QCOMPARE(picked.size(), 2);
    }

    void scrolling_reads_the_next_batch()
    {
        LongList f;
        auto* box = authorBox(f);
        Host host(box);
        QVERIFY(host.active);
        // 100 of each surname: the search reads them a batch at a time.
        type(box, QStringLiteral("Иванов"));
        // Only the first 50 of the 100 matches are there before any scrolling.
        QCOMPARE(box->count(), kBatch);
        QAbstractItemView* view = box->view();
        // Reaching the bottom asks for more rows, and the event loop has to run for them to
        // arrive. The limit of ten rounds makes a box that stops reading fail the check below
        // instead of hanging the test.
        for (int i = 0; i < 10 && box->count() < 100; ++i) {
            view->scrollToBottom();
            QCoreApplication::processEvents();
        }
        QCOMPARE(box->count(), 100);
        // Codes of one surname are 30 apart, so the hundredth is 1 + 99 * 30 = 2971.
        QCOMPARE(box->itemText(99), QStringLiteral("Иванов 2971"));
        press(box, Qt::Key_Escape);
        QTRY_VERIFY(box->searchText().isEmpty());

        // The list itself (a work without an author drops it down from its
        // start), past its first batch; a pick there stores its key.
        f.works.last();
        QVERIFY(box->keyValue().isNull());
        press(box, Qt::Key_F4);
        QCOMPARE(box->itemText(0), QStringLiteral("Алексеев 0014"));
        const int before = box->count();
        // 3,000 generated authors and four added by hand; the list must not have been read to its
        // end just by opening.
        QVERIFY(before < 3004);
        for (int i = 0; i < 10 && box->count() <= before; ++i) {
            view->scrollToBottom();
            QCoreApplication::processEvents();
        }
        QVERIFY(box->count() > before);
        // The last row now present lies beyond those loaded when the list opened, so the pick
        // below tests a row that came with a later batch.
        const int row = box->count() - 1;
        const QString text = box->itemText(row);
        view->setCurrentIndex(box->model()->index(row, 0));
        press(box, Qt::Key_Return);
        QCOMPARE(box->shownText(), text);
        QCOMPARE(f.works.fieldValue(QStringLiteral("Author")).toString(), text);
        QCOMPARE(f.works.state(), DatasetState::Edit);
    }

    void a_box_without_a_field_walks_the_list()
    {
        // With no field to write to, a pick moves the cursor of the author query, and the box
        // shows whatever row that cursor is on.
        LongList f;
        auto* box = authorBox(f, false);
        Host host(box);
        QVERIFY(host.active);
        QSignalSpy picked(box, &uikit::DbLookupComboBox::picked);
        QCOMPARE(box->shownText(), QStringLiteral("Алексеев 0014"));
        // The list stays closed, so each Down moves the cursor one row and counts as a pick. Sixty
        // steps from row 0 end on row 60, past the first batch of 50.
        for (int i = 0; i < kBatch + 10; ++i)
            press(box, Qt::Key_Down);
        QCOMPARE(f.authors.currentRow(), kBatch + 10);
        QCOMPARE(box->shownText(), f.authors.fieldValue(QStringLiteral("NAME")).toString());
        QCOMPARE(box->keyValue(), f.authors.fieldValue(QStringLiteral("CODE_AUTHOR")));
        QCOMPARE(picked.size(), kBatch + 10);
        QVERIFY(!f.authors.allFetched());
        // The list moving by itself is followed, not picked.
        f.authors.setCurrentRow(2 * kBatch + 5);
        QCOMPARE(box->shownText(), f.authors.fieldValue(QStringLiteral("NAME")).toString());
        QCOMPARE(picked.size(), kBatch + 10);
        // An entry found by typing moves the cursor to it.
        type(box, QStringLiteral("пушкин"));
        // Down in the open list only moves the highlight, from "ПУШКИНА Е. Е." to "Пушкин А. С.".
        // Enter makes the one pick, so the count goes from 60 to 61.
        press(box, Qt::Key_Down);
        press(box, Qt::Key_Return);
        QCOMPARE(f.authors.fieldValue(QStringLiteral("CODE_AUTHOR")).toInt(), 9001);
        QCOMPARE(box->shownText(), QStringLiteral("Пушкин А. С."));
        QCOMPARE(picked.size(), kBatch + 11);
        QCOMPARE(picked.last()[0].toInt(), 9001);
        QTRY_VERIFY(box->searchText().isEmpty());
        // While searching, row numbers count found entries. Once the search has ended, the index
        // must again be the row of the query's cursor.
        QCOMPARE(box->currentIndex(), f.authors.currentRow());
        QCOMPARE(box->shownText(), QStringLiteral("Пушкин А. С."));
    }

    void a_grid_cell_over_the_list_searches_too()
    {
        LongList f;
        uikit::DbGrid grid;
        grid.setDataSource(&f.works_);
        // Editing is added to the options already set, so F2 can open an editor in the cell.
        grid.setOptions(grid.options() | uikit::DbGrid::Editing);
        grid.setColumns({{QStringLiteral("TITLE"), 120}, {QStringLiteral("Author"), 200}});
        grid.resize(500, 300);
        grid.show();
        grid.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&grid));
        grid.setFocus();
        grid.setCurrentIndex(grid.model()->index(0, 1));
        QTest::keyClick(&grid, Qt::Key_F2);
        // The cell editor is created by the grid and takes the focus, which is how the test gets
        // hold of it.
        auto* box = qobject_cast<uikit::DbLookupComboBox*>(QApplication::focusWidget());
        QVERIFY(box);
        QCOMPARE(box->shownText(), QStringLiteral("Ящиков Я. Я."));
        QVERIFY(!f.authors.allFetched());
        type(box, QStringLiteral("пушкар"));
        QCOMPARE(items(box), QStringList{QStringLiteral("Пушкарёв Б. В.")});
        press(box, Qt::Key_Return);
        QCOMPARE(f.works.state(), DatasetState::Edit);
        // The cell edited is Author, a look-up field, and the pick lands in CODE_AUTHOR, the field
        // the work really stores.
        QCOMPARE(authorOfWork(f), 9002);
        QCOMPARE(grid.model()->index(0, 1).data().toString(), QStringLiteral("Пушкарёв Б. В."));
        QVERIFY(!f.authors.allFetched());

        // A name given as text is found by the list's look-up too.
        QVERIFY(grid.model()->setData(grid.model()->index(0, 1), QStringLiteral("Пушкин А. С."), Qt::EditRole));
        QCOMPARE(authorOfWork(f), 9001);
        // Text given to the model has to be a whole name. "Пушкин" is only the start of one, so it
        // is refused and the key stays 9001, unlike in the box, where a beginning is enough.
        QVERIFY(!grid.model()->setData(grid.model()->index(0, 1), QStringLiteral("Пушкин"), Qt::EditRole));
        QCOMPARE(authorOfWork(f), 9001);
        QVERIFY(!f.authors.allFetched());
    }

    void a_read_only_box_does_not_search()
    {
        LongList f;
        auto* box = authorBox(f);
        box->setReadOnly(true);
        Host host(box);
        QVERIFY(host.active);
        type(box, QStringLiteral("Пуш"));
        // The letters are ignored altogether: no search starts, the entry stays as it was and the
        // work does not go into edit.
        QVERIFY(box->searchText().isEmpty());
        QCOMPARE(authorOfWork(f), 9004);
        QCOMPARE(box->shownText(), QStringLiteral("Ящиков Я. Я."));
        QCOMPARE(f.works.state(), DatasetState::Browse);
    }
};

UIKIT_TEST_MAIN(TestLookupBox)
#include "tst_lookupbox.moc"
