// Two and five data modules on one catalogue, as workstations on one
// server: each finds what another entered, an edit is never silently lost,
// and a book enters the registers, the archive and the basket once.

#include "DataModuleFixture.h"
#include "dbkit/Error.h"
#include "dbkit/Refusal.h"

#include <QtTest>

#include <memory>

namespace {

// The numbers in the cases come from these rows: three books, of which book 1 has two copies and
// two inventory numbers, book 2 six copies and one number, and book 3 no number at all.
const QStringList kSeed = {
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, AMOUNT_COPIES) values (1, 'Алгебра', 2)",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, AMOUNT_COPIES) values (2, 'Физика', 6)",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, AMOUNT_COPIES) values (3, 'Химия', 1)",
    "insert into T_BETW_INV_NUMBER values (1, 'И-1')",
    "insert into T_BETW_INV_NUMBER values (1, 'И-2')",
    "insert into T_BETW_INV_NUMBER values (2, 'И-3')",
};

// A workstation: a data module started on the fixture's catalogue.
std::unique_ptr<TDM_frm> desk(DataModuleFixture& f)
{
    auto dm = std::make_unique<TDM_frm>();
    dm->programDir = f.programDir;
    // Answers any user name with the catalogue's own password. The fixture is captured by
    // reference and must outlive the module, so the cases declare it before their desks, which are
    // then destroyed first.
    dm->login = [&f](const QString&, const QString&) -> std::optional<QString> {
        return f.catalogue.options.password;
    };
    // The directory and the login are set beforehand, because this call starts the module.
    dm->DataModuleCreate();
    return dm;
}

// Also moves the desk's cursor: when the book is found, the edit() or remove() that follows acts
// on it. False means the desk's list does not hold the book.
bool onBook(TDM_frm& dm, int code)
{
    return dm.tBooks->locate(QStringLiteral("CODE_BOOK"), code);
}

// Turns an expected refusal into a text to compare. An action that succeeds gives "<no error>", so
// a missing refusal fails the comparison instead of passing unnoticed.
QString messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const dbkit::Error& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

// Each case builds its own catalogue and starts its desks before anything is changed, so a desk
// works from what it read earlier while another one writes. The cases then check both sides: what
// the late desk is told, and what the database holds, counted through the fixture.
class TstWorkstations : public QObject {
    Q_OBJECT
private slots:
    void a_new_book_is_found_at_every_desk()
    {
        DataModuleFixture f(kSeed);
        std::vector<std::unique_ptr<TDM_frm>> desks;
        // All five lists are opened before the new book exists, so the others can only learn of it
        // by asking the server.
        for (int i = 0; i < 5; ++i)
            desks.push_back(desk(f));
        TDM_frm& a = *desks[0];
        a.tBooks->append();  // the new book is posted at once with its code
        a.tBooks->edit();
        a.tBooks->field("NAME_BOOK")->setValue(QStringLiteral("Щукин. Зоология"));
        a.tBooks->post();
        for (size_t i = 1; i < desks.size(); ++i) {
            TDM_frm& b = *desks[i];
            // Typed in capitals while the title was entered as "Щукин", so the search must ignore
            // case in Cyrillic too.
            b.quickFind(0, QStringLiteral("ЩУКИН"));
            QCOMPARE(b.qBooks_Find->recordCount(), 1);
            // The list still dates from the start of the desk; reopening brings the three seeded
            // books and the new one. Only then can locateFound() move to the row that quickFind()
            // found.
            b.reopenBookList(b.tBooks);
            QCOMPARE(b.tBooks->recordCount(), 4);
            QVERIFY(b.locateFound());
            QCOMPARE(b.tBooks->fieldValue("NAME_BOOK").toString(), QStringLiteral("Щукин. Зоология"));
        }
    }

    void one_book_edited_at_two_desks()
    {
        DataModuleFixture f(kSeed);
        auto a = desk(f), b = desk(f);
        // Both desks must stand on the book before the first edit, so that desk b holds the values
        // from before the change.
        QVERIFY(onBook(*a, 1) && onBook(*b, 1));
        a->tBooks->edit();
        a->tBooks->field("NAME_BOOK")->setValue(QStringLiteral("Алгебра, 2-е изд."));
        a->tBooks->post();

        b->tBooks->edit();
        b->tBooks->field("AMOUNT_COPIES")->setValue(3);
        // Desk b changed a different field, yet its post is refused: the whole row counts, not the
        // single column.
        QCOMPARE(messageOf([&] { b->tBooks->post(); }), dbkit::kChangedElsewhere);
        // The refusal leaves b with the row as it is now stored, so the second attempt builds on
        // a's title and the final row carries both changes.
        QCOMPARE(b->tBooks->fieldValue("NAME_BOOK").toString(), QStringLiteral("Алгебра, 2-е изд."));
        b->tBooks->edit();
        b->tBooks->field("AMOUNT_COPIES")->setValue(3);
        b->tBooks->post();
        QCOMPARE(f.count("select count(*) from T_BOOKS where NAME_BOOK = 'Алгебра, 2-е изд.' "
                         "and AMOUNT_COPIES = 3"), 1);

        // Different books at the two desks: both land.
        QVERIFY(onBook(*a, 2) && onBook(*b, 3));
        a->tBooks->edit();
        a->tBooks->field("AMOUNT_COPIES")->setValue(7);
        b->tBooks->edit();
        b->tBooks->field("AMOUNT_COPIES")->setValue(2);
        a->tBooks->post();
        b->tBooks->post();
        // 7 copies from desk a and 2 from desk b; a lost edit would give 8 or 10.
        QCOMPARE(f.count("select sum(AMOUNT_COPIES) from T_BOOKS where CODE_BOOK in (2, 3)"), 9);
    }

    // Book 1 has two numbered copies and gets a row for each; book 2 with its six copies gets a
    // single row.
    void a_book_enters_the_registers_once_data()
    {
        QTest::addColumn<int>("book");
        QTest::addColumn<int>("rows");
        QTest::newRow("inventory book") << 1 << 2;
        QTest::newRow("registration book") << 2 << 1;
    }
    void a_book_enters_the_registers_once()
    {
        QFETCH(int, book);
        QFETCH(int, rows);
        DataModuleFixture f(kSeed);
        auto a = desk(f), b = desk(f);
        // Repeats AMOUNT_COPIES of the seeded book.
        const int copies = book == 1 ? 2 : 6;
        // Both desks pressed at once: both checks pass, the database lets one in.
        QCOMPARE(a->checkRegisterEntry(book, copies), TDM_frm::RegisterCheck::Ready);
        QCOMPARE(b->checkRegisterEntry(book, copies), TDM_frm::RegisterCheck::Ready);
        QVERIFY(a->enterIntoRegisters(book, copies));
        // The late desk gets false and no exception, and the count below shows that its attempt
        // left no rows behind.
        QVERIFY(!b->enterIntoRegisters(book, copies));
        QCOMPARE(f.count(QStringLiteral("select count(*) from INVENT_BOOK where CODE_BOOK = %1").arg(book)), rows);
        // Pressed later, the check itself sees the entry.
        QCOMPARE(b->checkRegisterEntry(book, copies), TDM_frm::RegisterCheck::AlreadyEntered);
    }

    void a_book_enters_the_archive_once()
    {
        DataModuleFixture f(kSeed);
        auto a = desk(f), b = desk(f);
        // Both desks look before either copies, so b's later attempt rests on an answer that is
        // out of date by then.
        QVERIFY(!a->inArchive(1) && !b->inArchive(1));
        QVERIFY(a->copyToArchive(1));
        QVERIFY(!b->copyToArchive(1));
        QCOMPARE(f.count("select count(*) from T_BOOKS_ARXIV where CODE_BOOK = 1"), 1);
        // The inventory numbers go along with the book, and the refused second copy must not
        // double them.
        QCOMPARE(f.count("select count(*) from T_BETW_INV_NUMBER_ARXIV where CODE_BOOK = 1"), 2);
        QVERIFY(b->inArchive(1));
    }

    void deleting_a_book_another_desk_moved_to_the_basket()
    {
        DataModuleFixture f(kSeed);
        auto a = desk(f), b = desk(f);
        QVERIFY(onBook(*a, 1) && onBook(*b, 1));
        a->tBooks->remove();
        QCOMPARE(messageOf([&] { b->tBooks->remove(); }), dbkit::kDeletedElsewhere);
        // After the refusal the book is gone from b's list too, so the user is not left on a
        // deleted row.
        QVERIFY(!onBook(*b, 1));
        QCOMPARE(f.count("select count(*) from T_BOOKS_BASK where CODE_BOOK = 1"), 1);
        // Both inventory numbers followed the book, once each, although two desks tried to delete
        // it.
        QCOMPARE(f.count("select count(*) from T_BETW_INV_NUMBER_BASK where CODE_BOOK = 1"), 2);
        QCOMPARE(f.count("select count(*) from T_BOOKS"), 2);
    }
};

// An error escaping a case is printed, not only counted.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TstWorkstations t;
    try {
        // Qt Test's result is the exit code; an error that escapes gives 1, so the run counts as
        // failed either way.
        return QTest::qExec(&t, argc, argv);
    } catch (const dbkit::Error& e) {
        qWarning("ERR %s", qPrintable(e.message()));
        return 1;
    }
}
#include "tst_workstations.moc"
