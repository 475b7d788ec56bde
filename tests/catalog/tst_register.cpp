// Entering the current book into the registers, duplicating it and copying
// it into the archive, through the card's buttons on a real catalogue.

#include "CardWindowFixture.h"
#include "data/DM.h"

#include <QPushButton>

namespace {

// Presses the card's register, duplicate and archive buttons and judges the outcome by counting
// rows in the database. Tests call start() themselves, as some need extra seed statements before
// the window opens, and cleanup() drops the fixture again. Refusals are expected in messages() and
// database failures in errors(), so the tests look at both to tell one from the other. The
// constants here hold the refusals in the form messages() returns, caption and text parted by a
// bar.
const QString kCaption = QStringLiteral("Ошибка ");
const QString kNoCopies = kCaption + QStringLiteral("|Не заполнено поле \"Количество экземпляров\"");
const QString kMismatch = kCaption + QStringLiteral("|Соотнесите между собой количество экземпляров и инвентарных номеров");
// The lists are compared exactly, so the trailing blank of this text and of the caption matters.
const QString kAlready = kCaption + QStringLiteral("|Книга уже внесена ");

// Book 50 with the given copies and inventory numbers.
QStringList bookWith(const QVariant& copies, int numbers)
{
    // A null variant is written as the SQL word null, which keeps an empty field apart from 0
    // copies.
    QStringList seed{QStringLiteral("insert into T_BOOKS (CODE_BOOK, NAME_BOOK, AMOUNT_COPIES) values (50, 'Оптика', %1)")
                         .arg(copies.isNull() ? QStringLiteral("null") : copies.toString())};
    // Numbers run from О-1 upwards: bookWith(3, 2) gives the book plus О-1 and О-2, and with 0
    // numbers the book stands alone.
    for (int i = 1; i <= numbers; ++i)
        seed << QStringLiteral("insert into T_BETW_INV_NUMBER values (50, 'О-%1')").arg(i);
    return seed;
}

} // namespace

class CardRegisterTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { f.reset(); }

    void registerEntry_data();
    void registerEntry();
    void registerEntryTwice();
    void registerEntryPostsThePendingEditFirst();
    void duplicate();
    void duplicateOfALongTitle_data();
    void duplicateOfALongTitle();
    void archive();
    void archiveOfABookWithoutLists();
    void archiveFailingMidwayWritesNothing();

private:
    // Builds the fixture inside the test, since the seed differs from test to test. The assignment
    // would create the new fixture before destroying an old one, so cleanup() has to have emptied
    // f first.
    CardWindowFixture& start(const QStringList& seed = {})
    {
        f = std::make_unique<CardWindowFixture>(seed);
        return *f;
    }
    std::unique_ptr<CardWindowFixture> f;
};

// The rows mark out the rule. Three or four copies need as many inventory numbers, and each number
// gets its own register row. From five copies on, either one number or as many numbers as copies
// will do, and the book gets a single row without a number. Anything between is a mismatch.
void CardRegisterTest::registerEntry_data()
{
    QTest::addColumn<QVariant>("copies");
    QTest::addColumn<int>("numbers");
    QTest::addColumn<QString>("message");        // empty: entered
    QTest::addColumn<int>("inventoryRows");      // rows with an inventory number
    QTest::addColumn<int>("registrationRows");   // rows without one

    QTest::newRow("copies 0") << QVariant(0) << 0 << kNoCopies << 0 << 0;
    // Two numbers are present, yet the empty copies field is what gets reported.
    QTest::newRow("copies empty") << QVariant() << 2 << kNoCopies << 0 << 0;
    QTest::newRow("3 with 3 numbers") << QVariant(3) << 3 << QString() << 3 << 0;
    QTest::newRow("3 with 2 numbers") << QVariant(3) << 2 << kMismatch << 0 << 0;
    // Just above the border: 5 copies with 1 number pass, while 4 with 1 below are refused.
    QTest::newRow("5 with 1 number") << QVariant(5) << 1 << QString() << 0 << 1;
    QTest::newRow("6 with 6 numbers") << QVariant(6) << 6 << QString() << 0 << 1;
    QTest::newRow("5 with 2 numbers") << QVariant(5) << 2 << kMismatch << 0 << 0;
    QTest::newRow("4 with 1 number") << QVariant(4) << 1 << kMismatch << 0 << 0;
    // A negative count is not treated as unfilled; it falls through to the comparison with the
    // numbers.
    QTest::newRow("negative") << QVariant(-1) << 0 << kMismatch << 0 << 0;
}

void CardRegisterTest::registerEntry()
{
    QFETCH(QVariant, copies);
    QFETCH(int, numbers);
    QFETCH(QString, message);
    QFETCH(int, inventoryRows);
    QFETCH(int, registrationRows);
    start(bookWith(copies, numbers));
    TfCatalog* w = f->open();
    f->moveTo(50);
    QTest::mouseClick(w->bAddInvBook, Qt::LeftButton);
    // An empty message stands for no message at all, so it must become an empty list and not a
    // list holding one empty string.
    QCOMPARE(f->messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(f->errors().isEmpty());
    QCOMPARE(f->db.count("select count(*) from INVENT_BOOK where CODE_BOOK = 50 and INV_NUMBER is not null"),
             inventoryRows);
    QCOMPARE(f->db.count("select count(*) from INVENT_BOOK where CODE_BOOK = 50 and INV_NUMBER is null"),
             registrationRows);
    // The entry must not touch the register rows of other books.
    QCOMPARE(f->db.count("select count(*) from INVENT_BOOK where CODE_BOOK <> 50"), 0);
}

void CardRegisterTest::registerEntryTwice()
{
    start(bookWith(3, 3));
    TfCatalog* w = f->open();
    f->moveTo(50);
    QTest::mouseClick(w->bAddInvBook, Qt::LeftButton);
    QTest::mouseClick(w->bAddInvBook, Qt::LeftButton);
    // One message after two clicks: the first entry went through silently and the second was
    // refused.
    QCOMPARE(f->messages(), QStringList{kAlready});
    // Still 3 rows, where a repeated entry would have made 6.
    QCOMPARE(f->db.count("select count(*) from INVENT_BOOK where CODE_BOOK = 50"), 3);
    QCOMPARE(f->db.count("select count(*) from INVENT_BOOK where CODE_BOOK = 50 and INV_NUMBER = 'О-2'"), 1);
}

void CardRegisterTest::registerEntryPostsThePendingEditFirst()
{
    // With the stored 0 copies the entry would be refused with kNoCopies. Once the typed 7 is
    // posted, 7 copies with 1 number are valid and give one row without a number.
    start(bookWith(0, 1));
    TfCatalog* w = f->open();
    f->moveTo(50);
    // The librarian types the copies and presses the button at once.
    w->PageControl3->setCurrentWidget(w->TabSheet8);
    w->DBEdit2->setFocus();
    // Selecting the old 0 makes the typed 7 replace it.
    w->DBEdit2->selectAll();
    typeText(w->DBEdit2, QStringLiteral("7"));
    QTest::mouseClick(w->bAddInvBook, Qt::LeftButton);
    QVERIFY(f->messages().isEmpty());
    QCOMPARE(f->db.count("select count(*) from T_BOOKS where CODE_BOOK = 50 and AMOUNT_COPIES = 7"), 1);
    QCOMPARE(f->db.count("select count(*) from INVENT_BOOK where CODE_BOOK = 50 and INV_NUMBER is null"), 1);
}

void CardRegisterTest::duplicate()
{
    start();
    TfCatalog* w = f->open();
    f->moveTo(10);
    QTest::mouseClick(w->bDuplicate, Qt::LeftButton);
    QVERIFY(f->errors().isEmpty());
    // One above 40, the highest code among the seeded books.
    QCOMPARE(f->currentCode(), 41);
    QCOMPARE(f->currentTitle(), QStringLiteral("ФизикаКопия"));
    QCOMPARE(w->eName1->text(), QStringLiteral("ФизикаКопия"));
    QVERIFY(f->dm->DuplicateMode);
    // The book's own fields are carried over under the new code, while PHOTO and NAME_DIR have to
    // be empty in the copy.
    QCOMPARE(f->db.count("select count(*) from T_BOOKS where CODE_BOOK = 41 and NAME_BOOK = 'ФизикаКопия' "
                         "and CODE_PUBLISHING = 1 and CODE_YEAR = 1 and CODE_ISSUE = 1 and CODE_AUTOR_SIGN = 1 "
                         "and AMOUNT_PAGES = 320 and SUMMARY = 'Учебник' and NOTE = 'ветхая' and INDE_ = '22.3' "
                         "and PADDING_INDEX = '22.3я73' and AMOUNT_VOLUMES = 'т. 1' and AMOUNT_COPIES = 3 "
                         "and PHOTO is null and NAME_DIR is null"),
             1);
    // Book 10 has rows in these lists, but the copy starts with none of them.
    for (const char* list : {"T_AUTORS_BOOK", "T_BETW_INV_NUMBER", "T_BETW_HEADING", "T_BETW_SERIES",
                             "T_BETW_PREDMET"})
        QCOMPARE(f->db.count(QStringLiteral("select count(*) from %1 where CODE_BOOK = 41").arg(list)), 0);
    // The authors' table has followed to the new book and so is empty.
    QCOMPARE(f->dm->tAutorsBook->recordCount(), 0);

    // The copy of the copy; a book without a publisher leaves it empty.
    QTest::mouseClick(w->bDuplicate, Qt::LeftButton);
    // The source is the current book, by now the first copy, so the suffix is there twice.
    QCOMPARE(f->currentTitle(), QStringLiteral("ФизикаКопияКопия"));
    f->moveTo(30);
    QTest::mouseClick(w->bDuplicate, Qt::LeftButton);
    QCOMPARE(f->db.count("select count(*) from T_BOOKS where NAME_BOOK = 'МеханикаКопия' and CODE_PUBLISHING is null"),
             1);
    // Four seeded books and three duplicates.
    QCOMPARE(f->db.count("select count(*) from T_BOOKS"), 7);
}

void CardRegisterTest::duplicateOfALongTitle_data()
{
    // The column holds characters, not bytes: Cyrillic fits as far as Latin.
    QTest::addColumn<QChar>("letter");
    QTest::newRow("Latin") << QChar(u'x');
    QTest::newRow("Cyrillic") << QChar(u'ж');
}

void CardRegisterTest::duplicateOfALongTitle()
{
    QFETCH(QChar, letter);
    // 197 letters and the five of "Копия" would make 202. The copy's title is cut to 199, which
    // leaves two letters of the suffix.
    const QString title(197, letter);
    start({QStringLiteral("insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (60, '%1')").arg(title)});
    TfCatalog* w = f->open();
    f->moveTo(60);
    QTest::mouseClick(w->bDuplicate, Qt::LeftButton);
    QVERIFY(f->errors().isEmpty());
    QCOMPARE(f->currentTitle(), title + QStringLiteral("Ко"));
    QCOMPARE(f->db.count(QStringLiteral("select count(*) from T_BOOKS where NAME_BOOK = '%1Ко'").arg(title)), 1);
}

void CardRegisterTest::archive()
{
    start();
    TfCatalog* w = f->open();
    f->moveTo(10);
    QTest::mouseClick(w->bArxiv, Qt::LeftButton);
    QVERIFY(f->messages().isEmpty());
    QCOMPARE(f->db.count("select count(*) from T_BOOKS_ARXIV where CODE_BOOK = 10 and NAME_BOOK = 'Физика' "
                         "and AMOUNT_COPIES = 3"),
             1);
    // The lists go along with the book, row for row: two authors, one heading, three numbers, one
    // subject and two series.
    QCOMPARE(f->db.count("select count(*) from T_AUTORS_BOOK_ARXIV where CODE_BOOK = 10"), 2);
    QCOMPARE(f->db.count("select count(*) from T_BETW_HEADING_ARXIV where CODE_BOOK = 10"), 1);
    QCOMPARE(f->db.count("select count(*) from T_BETW_INV_NUMBER_ARXIV where CODE_BOOK = 10"), 3);
    QCOMPARE(f->db.count("select count(*) from T_BETW_PREDMET_ARXIV where CODE_BOOK = 10"), 1);
    QCOMPARE(f->db.count("select count(*) from T_BETW_SERIES_ARXIV where CODE_BOOK = 10"), 2);

    QTest::mouseClick(w->bArxiv, Qt::LeftButton);
    // The first click gave no message, so this single one belongs to the second.
    QCOMPARE(f->messages(), QStringList{kAlready});
    QCOMPARE(f->db.count("select count(*) from T_BOOKS_ARXIV"), 1);
    // The book stays in the catalogue with its lists.
    QCOMPARE(f->db.count("select count(*) from T_BOOKS where CODE_BOOK = 10"), 1);
    QCOMPARE(f->db.count("select count(*) from T_AUTORS_BOOK where CODE_BOOK = 10"), 2);
    QCOMPARE(f->currentCode(), 10);
}

void CardRegisterTest::archiveOfABookWithoutLists()
{
    start();
    TfCatalog* w = f->open();
    f->moveTo(20);
    QTest::mouseClick(w->bArxiv, Qt::LeftButton);
    QCOMPARE(f->db.count("select count(*) from T_BOOKS_ARXIV where CODE_BOOK = 20"), 1);
    // Book 20 has one inventory number and no rows in the other lists, so an empty list must not
    // stop the archiving.
    QCOMPARE(f->db.count("select count(*) from T_BETW_INV_NUMBER_ARXIV where CODE_BOOK = 20"), 1);
    for (const char* list : {"T_AUTORS_BOOK_ARXIV", "T_BETW_HEADING_ARXIV", "T_BETW_SERIES_ARXIV",
                             "T_BETW_PREDMET_ARXIV"})
        QCOMPARE(f->db.count(QStringLiteral("select count(*) from %1").arg(list)), 0);
}

void CardRegisterTest::archiveFailingMidwayWritesNothing()
{
    // The archive refuses subjects: the fifth statement fails.
    start({QStringLiteral("create exception E_NO_SUBJECTS 'no subjects in the archive'"),
           QStringLiteral("create trigger T_NO_SUBJECTS for T_BETW_PREDMET_ARXIV before insert as "
                          "begin exception E_NO_SUBJECTS; end")});
    TfCatalog* w = f->open();
    f->moveTo(10);
    QTest::mouseClick(w->bArxiv, Qt::LeftButton);
    QCOMPARE(f->errors().size(), 1);
    // value(0) gives an empty string when the list is empty, so a missing error fails the check
    // without an index assertion.
    QVERIFY2(f->errors().value(0).contains(QStringLiteral("no subjects")), qPrintable(f->errors().value(0)));
    // These tables are filled before the subjects fail; zero rows in them proves that the whole
    // archiving is undone as one.
    for (const char* table : {"T_BOOKS_ARXIV", "T_AUTORS_BOOK_ARXIV", "T_BETW_HEADING_ARXIV",
                              "T_BETW_INV_NUMBER_ARXIV"})
        QCOMPARE(f->db.count(QStringLiteral("select count(*) from %1").arg(table)), 0);
    // So a later attempt is not refused as "already entered".
    QTest::mouseClick(w->bArxiv, Qt::LeftButton);
    // The trigger is still there and stops this attempt too; what counts is that kAlready is not
    // shown.
    QVERIFY(f->messages().isEmpty());
}

QTEST_MAIN(CardRegisterTest)
#include "tst_register.moc"
