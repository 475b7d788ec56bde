// Import and export on fresh catalogues: the real MARC 21 samples and
// hand-made RUSMARC records, reference entries found or created once,
// duplicates by ISBN, damaged records, records landing whole, the round trip
// import -> export -> import, the program's own connection, and the command line.

#include "CatalogueFixture.h"
#include "MarcText.h"
#include "TestDatabase.h"
#include "copycat/CatalogueStore.h"
#include "copycat/CodesByKey.h"
#include "copycat/DbkitSession.h"
#include "copycat/Exporter.h"
#include "copycat/Importer.h"
#include "data/Schema.h"
#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/Sql.h"
#include "dbkit/Transaction.h"
#include "marc/Codec.h"
#include "marc/Mapping.h"
#include "marc/RecordFile.h"

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

using namespace copycat;
using marc::Scheme;

namespace {

// Unpacks through the gzip program and returns the whole output. A failed run gives an empty or
// short array and no error, so callers have to check that records really came out.
QByteArray gunzip(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
    p.waitForFinished();
    return p.readAllStandardOutput();
}

// Unpacked once per process and kept, because several tests import the same samples.
QByteArray samples()
{
    static const QByteArray bytes = gunzip(QStringLiteral(MARC21_SAMPLES));
    return bytes;
}

QByteArray iso(const QList<QStringList>& records, Scheme scheme)
{
    marc::Codec codec;
    QByteArray out;
    // In MARC 21 the "a" at leader position 9 declares UTF-8. RUSMARC leaves that position blank
    // and states its character set in field 100, so the two leaders are not interchangeable.
    const QString leader = scheme == Scheme::Marc21 ? QStringLiteral("00000nam a2200000 a 4500")
                                                    : QStringLiteral("00000nam  2200000   450 ");
    for (const QStringList& lines : records)
        out += codec.toIso2709(marcRecord(lines, leader), scheme);
    return out;
}

// Two RUSMARC books sharing publisher, author and series.
QByteArray rusmarcBooks()
{
    // The first book carries nearly all the mapped fields, the second few. Queries elsewhere rely
    // on that: the first alone has an index, an author sign and an editor. One ISBN is written
    // with 13 digits, the other with 10.
    return iso({{"001 RU-1", "010   $a978-5-02-013850-6", "100   $a20050101d2005    k  y0rusy50      ca",
                 "200 1 $aИстория России$eучебник для вузов", "205   $a2-е изд.", "210   $aМосква$cНаука$d2005",
                 "215   $a256 с.", "225 2 $aУчебники для вузов", "300   $aБиблиогр.: с. 250",
                 "330   $aКурс истории от древности до наших дней.", "606 0 $aИстория", "675   $a94(470)",
                 "686   $a63.3(2)$bИ20", "700  1$aИванов$bИ. И.", "701  1$aПетров$bП. П.",
                 "702  1$aСидоров$bС. С.$4340", "856 4 $uhttp://example.org/1"},
                {"001 RU-2", "010   $a5-02-013851-7", "200 1 $aИстория Европы", "210   $aМосква$cНаука$d2006",
                 "225 2 $aУчебники для вузов", "700  1$aИванов$bИ. И."}},
               Scheme::Rusmarc);
}

// A fresh catalogue (a copy of the process's template; built with
// `extraScripts` after the schema when there are some) and a connection of
// its own, whose writes a test makes durable with exec() as it goes.
class Catalogue {
public:
    explicit Catalogue(const QStringList& extraScripts = {})
    {
        // Without extra scripts the fixture's ready copy serves. Extra scripts change the schema,
        // so such a catalogue is built from the scripts, and this class then has to drop it
        // itself.
        if (extraScripts.isEmpty()) {
            m_fixture = std::make_unique<CatalogueFixture>();
            name = m_fixture->name;
        } else {
            name = TestDatabase::create(QStringLiteral("copycat"), data::schemaScripts() + extraScripts);
        }
    }
    ~Catalogue()
    {
        // The connection has to go before the database can be dropped. With a fixture there is
        // nothing to drop here.
        m_session.reset();
        if (!m_fixture)
            TestDatabase::drop(name);
    }
    // Connects on first use, so it also reconnects after detach(). Do not keep the returned
    // reference across a detach().
    dbkit::Session& db()
    {
        if (m_fixture)
            return m_fixture->db();
        if (!m_session)
            m_session = std::make_unique<dbkit::Session>(name, TestDatabase::options());
        return *m_session;
    }
    // For a test that starts the admin tool: the embedded engine lets one
    // process at a time attach.
    void detach()
    {
        if (m_fixture)
            m_fixture->detach();
        m_session.reset();
    }

    ImportReport import(const QByteArray& bytes, ImportOptions options)
    {
        // Session and importer are new for each call. What a second import knows about the first
        // it can have learned only from the database, which is what the duplicate tests depend on.
        DbkitSession session(db().database());
        Importer importer(session, options);
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        return importer.run(buffer);
    }
    QByteArray exportAll(marc::Format format, Scheme scheme)
    {
        DbkitSession session(db().database());
        CatalogueStore store(session);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // Takes the books in the order allCodes() gives. Tests that compare exports by position
        // rely on that order being the order of import.
        exportBooks(session, store.allCodes(), buffer, format, scheme);
        return buffer.data();
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {})
    {
        return db().scalar(sql, params);
    }
    // Runs a write and makes it durable.
    void exec(const QString& sql, const QVariantList& params = {})
    {
        db().exec(sql, params);
        // The commit is needed because other connections, such as an importer on its own database
        // object, cannot see uncommitted rows.
        db().commit();
    }
    // Every book as the catalogue holds it, in a comparable form.
    QStringList dump()
    {
        DbkitSession session(db().database());
        CatalogueStore store(session);
        QStringList books;
        for (int code : store.allCodes()) {
            // Codes are left out on purpose: the same book has different codes in two catalogues.
            // Read dereferences its result, so each code listed must still have a book.
            marc::BookDescription b = store.read(code)->book;
            QStringList authors;
            for (const marc::Person& p : b.authors)
                authors << p.name + QLatin1Char('/') + p.category;
            // Authors, headings, series and ISBNs are sorted because two catalogues may return
            // them in different orders. A book with authors B and A then gives the same line as
            // one with A and B.
            authors.sort();
            b.headings.sort();
            b.series.sort();
            b.isbns.sort();
            books << QStringList{b.title, authors.join(QLatin1Char(';')), b.publisher, QString::number(b.year),
                                 b.edition, QString::number(b.pages), b.series.join(QLatin1Char(';')),
                                 b.headings.join(QLatin1Char(';')), b.index, b.paddingIndex, b.sign, b.summary, b.note,
                                 b.isbns.join(QLatin1Char(';')), b.controlNumber}
                         .join(QLatin1Char('|'));
        }
        // The lines are sorted too, so the comparison does not depend on the order in which the
        // books were stored.
        books.sort();
        return books;
    }

    // Back to an empty catalogue, so one database serves several cases.
    void clear()
    {
        // Books go before the lists they refer to, such as publishers, years and authors, so no
        // reference is broken on the way. Inventory numbers are not in the list; holdingsTravel()
        // deletes them itself.
        for (const char* table : {"T_BOOK_ISBN", "T_BOOK_MARC", "T_BOOKS", "T_PUBLISHING_HOUSE", "T_ISSUE", "T_YEAR",
                                  "T_AUTORS", "T_CATEGORY_AUT", "T_AUTORS_SIGN", "T_HEADING", "T_SERIES", "T_PREDMET"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
    }

    QString name;

private:
    // One of the two is in use at a time: the fixture for a plain catalogue, the session for one
    // built with extra scripts. A null m_fixture is how the other methods tell which.
    std::unique_ptr<CatalogueFixture> m_fixture;
    std::unique_ptr<dbkit::Session> m_session;
};

ImportOptions options(Scheme scheme, marc::Format format = marc::Format::Iso2709)
{
    ImportOptions o;
    o.scheme = scheme;
    o.format = format;
    return o;
}

} // namespace

class ExchangeTest : public QObject {
    Q_OBJECT
private slots:
    void importsTheSamples();
    void referenceEntriesAreFoundOrCreated();
    void duplicatesByIsbn();
    void damagedRecordsAreReportedAndSkipped();
    void aRefusedRecordLeavesNothing();
    void roundTrip_data();
    void roundTrip();
    void exportKeepsTheOriginal();
    void programConnection();
    void commandLine();
    void listEntriesMatchedIgnoringCase();
    void holdingsTravel_data();
    void holdingsTravel();
    void duplicatesByIdentity();
    void fingerprintsKeepEveryCode();
    void whatIsNoBookIsRefused();
    void cutsAreReportedAndKept();
    void cancelKeepsWhatLanded();
    void oneTransactionLandsWhole();
    void examplesThroughTheCatalogue_data();
    void examplesThroughTheCatalogue();
    void cleanupTestCase();

private:
    // Databases shared by the round-trip cases: creating one takes a while.
    Catalogue& source(Scheme scheme);
    // Index 0 is MARC 21 and index 1 is RUSMARC, as source() picks them.
    std::unique_ptr<Catalogue> m_sources[2];
    // Used by roundTrip() and examplesThroughTheCatalogue(), whichever runs first creating it.
    // Each clears it before importing, because it still holds the books of the previous case.
    std::unique_ptr<Catalogue> m_target;
};

Catalogue& ExchangeTest::source(Scheme scheme)
{
    // A reference to the slot and not a copy, so the catalogue made below stays in the member for
    // the next case.
    std::unique_ptr<Catalogue>& c = m_sources[scheme == Scheme::Marc21 ? 0 : 1];
    if (!c) {
        c = std::make_unique<Catalogue>();
        const ImportReport r = c->import(scheme == Scheme::Marc21 ? samples() : rusmarcBooks(), options(scheme));
        // qFatal() and not QVERIFY: the test macros return without a value, which a function
        // returning a reference cannot do. Stopping here also keeps a half-filled source from
        // being compared as if it were whole.
        if (r.refused != 0 || r.imported == 0)
            qFatal("source catalogue not imported");
    }
    return *c;
}

void ExchangeTest::cleanupTestCase()
{
    // Drops the shared databases after the last test, before the test object itself is destroyed.
    m_sources[0].reset();
    m_sources[1].reset();
    m_target.reset();
}

void ExchangeTest::importsTheSamples()
{
    Catalogue c;
    const ImportReport r = c.import(samples(), options(Scheme::Marc21));
    QCOMPARE(r.refused, 0);
    QCOMPARE(r.imported, r.records);
    // Guards the two checks above: if the samples could not be unpacked, 0 refused and 0 of 0
    // imported would pass as well.
    QVERIFY(r.imported > 20);
    // The ISBN is stored as bare digits without hyphens. The code found through it then leads to
    // the other tables, so one well-known book is followed through publisher, year, author and
    // original record.
    const int code = c.scalar("select CODE_BOOK from T_BOOK_ISBN where ISBN = '0879832355'").toInt();
    QCOMPARE(c.scalar("select NAME_BOOK from T_BOOKS where CODE_BOOK = ?", {code}).toString(),
             QStringLiteral("Four psalms : XXIII, XXXVI, LII, CXXI"));
    QCOMPARE(c.scalar("select p.PUBLISHING_HOUSE from T_BOOKS b join T_PUBLISHING_HOUSE p "
                      "on p.CODE_PUBLISHING = b.CODE_PUBLISHING where b.CODE_BOOK = ?", {code}).toString(),
             QStringLiteral("Keats Pub."));
    // YEAR is quoted because it is a keyword of the SQL dialect as well as a column name.
    QCOMPARE(c.scalar("select y.\"YEAR\" from T_BOOKS b join T_YEAR y on y.CODE_YEAR = b.CODE_YEAR "
                      "where b.CODE_BOOK = ?", {code}).toInt(), 1980);
    QCOMPARE(c.scalar("select a.AUTOR || '/' || k.CATEGORY_AUT from T_AUTORS_BOOK ab join T_AUTORS a on "
                      "a.CODE_AUTOR = ab.CODE_AUTOR join T_CATEGORY_AUT k on k.CODE_CATEGORY_AUT = ab.CODE_CATEGORY_AUT "
                      "where ab.CODE_BOOK = ?", {code}).toString(),
             QStringLiteral("Smith, George Adam/автор"));
    QCOMPARE(c.scalar("select CONTROL_NUMBER from T_BOOK_MARC where CODE_BOOK = ?", {code}).toString(),
             QStringLiteral("80082329"));
    // The new books take codes the catalogue hands out, as a typed card would.
    QCOMPARE(c.scalar("select count(*) from T_BOOKS").toInt(), r.imported);
    // The report names one code per imported book, which callers use to find the new books again.
    QCOMPARE(r.codes.size(), r.imported);
}

void ExchangeTest::referenceEntriesAreFoundOrCreated()
{
    Catalogue c;
    // Entered in capitals while the records say "Наука". The count of one publisher afterwards
    // shows that list entries are matched without regard to case.
    c.exec("insert into T_PUBLISHING_HOUSE (PUBLISHING_HOUSE) values ('НАУКА')");
    c.exec("insert into T_CATEGORY_AUT (CATEGORY_AUT) values ('автор')");
    c.exec("insert into T_YEAR (\"YEAR\") values (2005)");
    QCOMPARE(c.import(rusmarcBooks(), options(Scheme::Rusmarc)).imported, 2);
    QCOMPARE(c.scalar("select count(*) from T_PUBLISHING_HOUSE").toInt(), 1);
    // 2005 was there already and 2006 comes from the second book, so two rows mean that the first
    // was found and not entered again.
    QCOMPARE(c.scalar("select count(*) from T_YEAR").toInt(), 2);
    QCOMPARE(c.scalar("select count(*) from T_AUTORS where AUTOR = 'Иванов И. И.'").toInt(), 1);
    // One author row but two links: the shared author is entered once and each of the two books
    // points to him.
    QCOMPARE(c.scalar("select count(*) from T_AUTORS_BOOK ab join T_AUTORS a on a.CODE_AUTOR = ab.CODE_AUTOR "
                      "where a.AUTOR = 'Иванов И. И.'").toInt(), 2);
    // "автор" was entered beforehand; "редактор" is created from the $4340 of the first book's
    // third person.
    QCOMPARE(c.scalar("select count(*) from T_CATEGORY_AUT").toInt(), 2);  // автор, редактор
    QCOMPARE(c.scalar("select count(*) from T_SERIES").toInt(), 1);
    QCOMPARE(c.scalar("select count(*) from T_BETW_SERIES").toInt(), 2);
    // No WHERE is needed, because the inner join leaves just the book that has an author sign, and
    // the second one has none.
    QCOMPARE(c.scalar("select s.AUTORS_SIGN from T_BOOKS b join T_AUTORS_SIGN s on s.CODE_AUTORS_SIGN = "
                      "b.CODE_AUTOR_SIGN").toString(), QStringLiteral("И20"));
    // Field 675 fills INDE_ and the $a of 686 fills PADDING_INDEX, while the $b of 686 became the
    // author sign tested above.
    QCOMPARE(c.scalar("select INDE_ || ' ' || PADDING_INDEX from T_BOOKS where INDE_ is not null").toString(),
             QStringLiteral("94(470) 63.3(2)"));
}

void ExchangeTest::duplicatesByIsbn()
{
    Catalogue c;
    QCOMPARE(c.import(rusmarcBooks(), options(Scheme::Rusmarc)).imported, 2);
    // The same books, one of them by the other form of its ISBN.
    const QByteArray again = iso({{"200 1 $aИстория России (другое издание)", "010   $a5-02-013850-9"},
                                  {"200 1 $aИстория Европы", "010   $a978-5-02-013851-3"},
                                  {"200 1 $aБез ISBN"}},
                                 Scheme::Rusmarc);
    // An ISBN-13 and its ISBN-10 count as one number. 978-5-02-013850-6 loses 978 and its check
    // digit, leaving 502013850, whose ISBN-10 check digit is 9: hence 5-02-013850-9. The changed
    // title of the first record does not make it a new book.
    ImportReport r = c.import(again, options(Scheme::Rusmarc));
    QCOMPARE(r.duplicates, 2);
    // The record without an ISBN is the one that lands. A missing number must not match other
    // books that lack one.
    QCOMPARE(r.imported, 1);
    QVERIFY2(r.problems.value(0).startsWith(QStringLiteral("Запись 1 ")), qPrintable(r.problems.value(0)));
    // The message gives the number as the incoming record had it, 10 digits, but without the
    // hyphens.
    QVERIFY(r.problems.value(0).contains(QStringLiteral("5020138509")));

    ImportOptions o = options(Scheme::Rusmarc);
    o.allowDuplicates = true;
    r = c.import(again, o);
    QCOMPARE(r.imported, 3);
    // Two from the first import, one from the second and three from the last make six.
    QCOMPARE(c.scalar("select count(*) from T_BOOKS").toInt(), 6);
}

void ExchangeTest::damagedRecordsAreReportedAndSkipped()
{
    Catalogue c;
    const QByteArray books = rusmarcBooks();
    // The byte 0x1D ends an ISO 2709 record, so this is the length of the first record with its
    // terminator and also the offset at which the next one starts.
    const qsizetype first = books.indexOf('\x1d') + 1;
    QByteArray damaged = books.left(first);
    // The directory follows the 24-byte leader, and an entry is a 3-character tag, a 4-digit
    // length and a 5-digit start. Offset 27 is thus the first field's length, which now claims
    // 9999 bytes and runs far past the record.
    damaged.replace(24 + 3, 4, "9999");
    // Good, damaged, good, cut off half-way. The third record must still be read after the damaged
    // one, which shows that the reader finds the next record's start again.
    const QByteArray file = books.left(first) + damaged + books.mid(first) + books.left(first / 2);
    const ImportReport r = c.import(file, options(Scheme::Rusmarc));
    QCOMPARE(r.records, 4);
    QCOMPARE(r.imported, 2);
    QCOMPARE(r.refused, 2);
    QCOMPARE(r.problems.size(), 2);
    // The reported offset counts from the start of the file: the second record begins at first,
    // and its faulty directory entry lies 24 bytes further on.
    QVERIFY2(r.problems[0].startsWith(QStringLiteral("Запись 2 (байт %1)").arg(first + 24)), qPrintable(r.problems[0]));
    QVERIFY2(r.problems[1].startsWith(QStringLiteral("Запись 4 ")), qPrintable(r.problems[1]));
    QVERIFY(r.problems[1].contains(QStringLiteral("оборвана")));
}

void ExchangeTest::aRefusedRecordLeavesNothing()
{
    // A rule of this catalogue refuses one author: the book that names him
    // fails after its publisher and book row were written, in the middle of
    // the records that land together.
    Catalogue c({QStringLiteral("ALTER TABLE T_AUTORS ADD CONSTRAINT T_AUTORS_TEST CHECK (AUTOR <> 'Отказ О. О.');")});
    // The refused book and the one after it name the same new publisher. The undone record had
    // just created that entry, so the third must create it again instead of using a remembered
    // code whose row is gone.
    const QByteArray file = iso({{"200 1 $aНулевая", "210   $cСтарое издательство$d1998", "700  1$aПетров$bП. П."},
                                 {"200 1 $aПервая", "210   $cНовое издательство$d1999", "700  1$aОтказ$bО. О."},
                                 {"200 1 $aВторая", "210   $cНовое издательство$d1999", "700  1$aИванов$bИ. И."}},
                                Scheme::Rusmarc);
    const ImportReport r = c.import(file, options(Scheme::Rusmarc));
    QCOMPARE(r.refused, 1);
    QCOMPARE(r.imported, 2);
    QVERIFY(r.problems.value(0).startsWith(QStringLiteral("Запись 2 ")));
    // The database's own message, with the constraint's name, has to reach the report so the user
    // can tell which rule refused the record.
    QVERIFY(r.problems.value(0).contains(QStringLiteral("T_AUTORS_TEST")));
    QCOMPARE(c.scalar("select count(*) from T_BOOKS").toInt(), 2);
    // The names are ordered inside the derived table, since list() itself promises no order. The
    // result shows that the records on both sides of the refused one stayed, in sequence.
    QCOMPARE(c.scalar("select list(NAME_BOOK, ',') from (select NAME_BOOK from T_BOOKS order by CODE_BOOK)").toString(),
             QStringLiteral("Нулевая,Вторая"));
    // "Старое издательство" and "Новое издательство", the latter entered by the third record.
    QCOMPARE(c.scalar("select count(*) from T_PUBLISHING_HOUSE").toInt(), 2);
    // The inner join counts only books whose publisher row exists, so a dangling code would make
    // this less than 2.
    QCOMPARE(c.scalar("select count(*) from T_BOOKS b join T_PUBLISHING_HOUSE p on p.CODE_PUBLISHING = "
                      "b.CODE_PUBLISHING").toInt(), 2);
    QCOMPARE(c.scalar("select count(*) from T_BOOK_MARC").toInt(), 2);
    QCOMPARE(c.scalar("select count(*) from T_AUTORS").toInt(), 2);
    QCOMPARE(r.codes.size(), 2);
}

void ExchangeTest::roundTrip_data()
{
    QTest::addColumn<Scheme>("scheme");
    QTest::addColumn<marc::Format>("format");
    QTest::newRow("marc21 samples, iso2709") << Scheme::Marc21 << marc::Format::Iso2709;
    QTest::newRow("marc21 samples, marcxml") << Scheme::Marc21 << marc::Format::MarcXml;
    QTest::newRow("rusmarc, iso2709") << Scheme::Rusmarc << marc::Format::Iso2709;
    QTest::newRow("rusmarc, marcxml") << Scheme::Rusmarc << marc::Format::MarcXml;
}

void ExchangeTest::roundTrip()
{
    QFETCH(Scheme, scheme);
    QFETCH(marc::Format, format);
    Catalogue& first = source(scheme);
    const QByteArray exported = first.exportAll(format, scheme);
    if (!m_target)
        m_target = std::make_unique<Catalogue>();
    Catalogue& second = *m_target;
    // The target still holds the previous case's books, which would otherwise be taken for
    // duplicates of these.
    second.clear();
    const ImportReport r = second.import(exported, options(scheme, format));
    QCOMPARE(r.refused, 0);
    // Compares what the catalogue columns hold. The check after it compares the exported bytes, so
    // a loss in either place is caught separately.
    QCOMPARE(second.dump(), first.dump());
    // And once more from the second catalogue: the records themselves are stable.
    QCOMPARE(second.exportAll(format, scheme), exported);
}

void ExchangeTest::exportKeepsTheOriginal()
{
    Catalogue c;
    c.import(rusmarcBooks(), options(Scheme::Rusmarc));
    // Changes one column by hand, as an edited card would. The export then has to combine the
    // stored original with this one new value.
    c.exec("update T_BOOKS set NOTE = 'Новое примечание' where NAME_BOOK starting with 'История Р'");
    DbkitSession session(c.db().database());
    const int code = c.scalar("select CODE_BOOK from T_BOOKS where NAME_BOOK starting with 'История Р'").toInt();
    // The dereference needs the book to have a record in this scheme; the code was looked up just
    // before, so it exists.
    const marc::Record r = *bookRecord(session, code, Scheme::Rusmarc);
    // The link in 856 has no column behind it here and can come only from the kept original
    // record, while the 300 after it must show the edited note.
    QCOMPARE(r.first("856")->value(QLatin1Char('u')), QStringLiteral("http://example.org/1"));
    QCOMPARE(r.first("300")->value(QLatin1Char('a')), QStringLiteral("Новое примечание"));
    // Hyphens as in the original. The catalogue keeps the number without them, so a 010 rewritten
    // from the columns would have lost them.
    QCOMPARE(r.first("010")->value(QLatin1Char('a')), QStringLiteral("978-5-02-013850-6"));
    // In the other scheme the record is written from the catalogue alone.
    const marc::Record m = *bookRecord(session, code, Scheme::Marc21);
    // MARC 21 puts the punctuation that introduces the next part at the end of the subfield before
    // it, so $a ends in " :" because a subtitle follows.
    QCOMPARE(m.first("245")->value(QLatin1Char('a')), QStringLiteral("История России :"));
    QCOMPARE(m.first("020")->value(QLatin1Char('a')), QStringLiteral("9785020138506"));
    QCOMPARE(m.first("001")->data, QStringLiteral("RU-1"));
}

void ExchangeTest::programConnection()
{
    Catalogue c;
    dbkit::Database database;
    TestDatabase::connect(database, c.name);
    dbkit::Transaction transaction(&database);
    // The program keeps a transaction open all the time it runs. The import must work beside it
    // and commit on its own, not wait for this one to end.
    transaction.start();
    DbkitSession session(database);
    Importer importer(session, options(Scheme::Rusmarc));
    QBuffer buffer;
    buffer.setData(rusmarcBooks());
    buffer.open(QIODevice::ReadOnly);
    const ImportReport r = importer.run(buffer);
    QCOMPARE(r.imported, 2);
    // Durable at once: another attachment sees the books while ours is open.
    QCOMPARE(c.scalar("select count(*) from T_BOOKS").toInt(), 2);
    QCOMPARE(c.scalar("select count(*) from T_BOOK_ISBN").toInt(), 2);
    // Read through the program's own session, so the new books are visible to it as well, original
    // record included.
    QCOMPARE(bookRecord(session, r.codes[0], Scheme::Rusmarc)->first("856")->value(QLatin1Char('u')),
             QStringLiteral("http://example.org/1"));
    transaction.commit();
}

void ExchangeTest::commandLine()
{
    QTemporaryDir dir;
    Catalogue c;
    const QString in = dir.filePath(QStringLiteral("in.mrc"));
    const QString out = dir.filePath(QStringLiteral("out.xml"));
    QFile file(in);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A good record, then one in Windows-1251 though its 100 says UTF-8.
    QByteArray bad = isoRecord("00000nam  2200000   450 ",
                               {{"100", "  \x1f" "a20050101d2005    k  y0rusy50      ca"}, {"200", "1 \x1f" "a\xc8\xf1\xf2\xee\xf0\xe8\xff"}});
    // Cuts the file of two books down to the first, with its terminator, and puts the bad record
    // behind it. That makes the bad one record 2 in the message below.
    file.write(rusmarcBooks().left(rusmarcBooks().indexOf('\x1d') + 1) + bad);
    file.close();
    // The tool runs as a process of its own, so this process has to let go of the database first.
    // It must not be queried again before the last admin call.
    c.detach();

    auto admin = [&](const QStringList& args, QString* err = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The password goes through the environment, so it does not appear among the arguments.
        // The function returns the exit code, and the tool's error output if asked for.
        env.insert(QStringLiteral("ISC_PASSWORD"), TestDatabase::password());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(SHELFWISE_ADMIN_BINARY), args);
        p.waitForFinished(60000);
        if (err)
            *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitCode();
    };
    QString err;
    // Exit code 2 stands for an import that ran but refused something: the good record is in the
    // catalogue, as the export further down shows. Code 1 below is an import that was turned down.
    QCOMPARE(admin({"import", c.name, in, "--scheme", "rusmarc"}, &err), 2);
    QVERIFY2(err.startsWith(QStringLiteral("Запись 2 (байт")), qPrintable(err));
    QVERIFY(err.contains(QStringLiteral("cp1251")));
    QCOMPARE(admin({"import", c.name, in, "--charset", "koi8"}, &err), 1);
    QCOMPARE(admin({"export", c.name, out, "--scheme", "rusmarc"}), 0);
    QFile xml(out);
    QVERIFY(xml.open(QIODevice::ReadOnly));
    QVERIFY(xml.readAll().contains("История России"));
}

namespace {

// Items without a record, that is those the reader could not make sense of, are passed over.
// Callers compare the size of the list, so a record lost this way still shows.
QList<marc::Record> readRecords(const QByteArray& bytes, marc::Format format, Scheme scheme)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    marc::RecordReader reader(buffer, format, scheme);
    QList<marc::Record> records;
    marc::ReadItem item;
    while (reader.next(item))
        if (item.record)
            records << *item.record;
    return records;
}

// Some example files are packed and some are plain; the ending decides.
QByteArray readFile(const QString& path)
{
    if (path.endsWith(QLatin1String(".gz")))
        return gunzip(path);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// yaz-marcdump's complaints about a file (none for a sound one), and
// xmllint's for MARCXML.
QString outsideComplaints(const QByteArray& bytes, marc::Format format)
{
    // The tools are given a path, so the bytes go to a temporary file that disappears with this
    // directory on return.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    auto run = [&](const QString& program, const QStringList& args) {
        QProcess p;
        // Complaints arrive on standard error. Merging the channels brings them into the one text
        // that is returned.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        p.waitForFinished(30000);
        const QString out = QString::fromUtf8(p.readAll()).trimmed();
        // Output from a run that ended with 0 is returned as well, because a tool can complain and
        // still succeed. An empty result therefore means exit code 0 and not a word said.
        return p.exitCode() == 0 ? out : QStringLiteral("%1 exit %2: %3").arg(program).arg(p.exitCode()).arg(out);
    };
    // MARCXML has to pass twice: xmllint for well-formed XML, yaz-marcdump for the records in it.
    // Both are told to print no content, so whatever remains is a complaint.
    if (format == marc::Format::MarcXml)
        return run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path}) +
               run(QStringLiteral("yaz-marcdump"), {QStringLiteral("-n"), QStringLiteral("-i"), QStringLiteral("marcxml"), path});
    return run(QStringLiteral("yaz-marcdump"), {QStringLiteral("-n"), path});
}

} // namespace

void ExchangeTest::listEntriesMatchedIgnoringCase()
{
    // The catalogue holds the publisher, author and heading in capitals; the
    // record that matched them in small letters is no edited record.
    Catalogue c;
    // The entries differ from the record in case alone: "АСТ" against "аст", "Булгаков" against
    // "БУЛГАКОВ", and the heading the other way round. Punctuation at the end of the record's
    // subfields must not prevent the match either.
    c.exec("insert into T_PUBLISHING_HOUSE (PUBLISHING_HOUSE) values ('АСТ')");
    c.exec("insert into T_AUTORS (AUTOR) values ('Булгаков, М. А.')");
    c.exec("insert into T_HEADING (HEADING) values ('РУССКАЯ ЛИТЕРАТУРА')");
    const QByteArray file = iso({{"001 B-1", "100 1 $aБУЛГАКОВ, М. А.,$d1891-1940", "245 10$aМастер и Маргарита",
                                  "260   $6880-01$aСанкт-Петербург :$bаст,$c2001", "260   $aМосква",
                                  "650  4$aрусская литература$xСатира", "880   $6260-01$aSankt-Peterburg"}},
                                Scheme::Marc21);
    QCOMPARE(c.import(file, options(Scheme::Marc21)).imported, 1);
    QCOMPARE(c.scalar("select count(*) from T_PUBLISHING_HOUSE").toInt(), 1);
    const QList<marc::Record> in = readRecords(file, marc::Format::Iso2709, Scheme::Marc21);
    const QList<marc::Record> out = readRecords(c.exportAll(marc::Format::Iso2709, Scheme::Marc21), marc::Format::Iso2709,
                                                Scheme::Marc21);
    QCOMPARE(out.size(), 1);
    // Whole fields are compared. Had the list's spelling counted as an edit, 100, 260 and 650
    // would have been rewritten from the catalogue, and the second 260 and the linked 880 would be
    // at risk.
    QCOMPARE(out[0].fields, in[0].fields);
}

void ExchangeTest::holdingsTravel_data()
{
    QTest::addColumn<Scheme>("scheme");
    QTest::addColumn<marc::Format>("format");
    QTest::newRow("marc21 iso2709") << Scheme::Marc21 << marc::Format::Iso2709;
    QTest::newRow("marc21 marcxml") << Scheme::Marc21 << marc::Format::MarcXml;
    QTest::newRow("rusmarc iso2709") << Scheme::Rusmarc << marc::Format::Iso2709;
}

void ExchangeTest::holdingsTravel()
{
    // Volumes, copies, inventory numbers and subjects go out in the local
    // holdings field and come back into a fresh catalogue.
    QFETCH(Scheme, scheme);
    QFETCH(marc::Format, format);
    Catalogue first;
    // The books always come in as RUSMARC, whatever scheme is tested. For the MARC 21 rows the
    // export thus has to write records of the other scheme.
    QCOMPARE(first.import(rusmarcBooks(), options(Scheme::Rusmarc)).imported, 2);
    const int code = first.scalar("select CODE_BOOK from T_BOOKS where NAME_BOOK starting with 'История Р'").toInt();
    first.exec(QStringLiteral("update T_BOOKS set AMOUNT_VOLUMES = 'т. 1-2', AMOUNT_COPIES = 3 where CODE_BOOK = %1").arg(code));
    first.exec(QStringLiteral("insert into T_BETW_INV_NUMBER (CODE_BOOK, INV_NUMBER) values (%1, '10001')").arg(code));
    first.exec(QStringLiteral("insert into T_BETW_INV_NUMBER (CODE_BOOK, INV_NUMBER) values (%1, '10002')").arg(code));
    first.exec("insert into T_PREDMET (PREDMET) values ('Отечественная история')");
    // The subject list holds just the row inserted above, so selecting without a condition links
    // the book to that one subject.
    first.exec(QStringLiteral("insert into T_BETW_PREDMET (CODE_BOOK, CODE_PREDMET) select %1, CODE_PREDMET from T_PREDMET").arg(code));
    const QByteArray exported = first.exportAll(format, scheme);
    // An empty string means that outside programs accept the file, local holdings field included,
    // and not merely our own reader.
    QCOMPARE(outsideComplaints(exported, format), QString());

    Catalogue second;
    const ImportReport r = second.import(exported, options(scheme, format));
    QCOMPARE(r.imported, 2);
    // Only the first book was given copies, so the condition singles it out. The null columns of
    // the other would turn its whole concatenation into null.
    QCOMPARE(second.scalar("select AMOUNT_VOLUMES || '/' || AMOUNT_COPIES from T_BOOKS where AMOUNT_COPIES is not null").toString(),
             QStringLiteral("т. 1-2/3"));
    QCOMPARE(second.scalar("select list(INV_NUMBER, ',') from (select INV_NUMBER from T_BETW_INV_NUMBER order by 1)").toString(),
             QStringLiteral("10001,10002"));
    QCOMPARE(second.scalar("select p.PREDMET from T_BETW_PREDMET bp join T_PREDMET p on p.CODE_PREDMET = bp.CODE_PREDMET").toString(),
             QStringLiteral("Отечественная история"));
    // Numbers the catalogue already holds are left out, and said so.
    second.clear();
    // clear() does not name this table, so its rows are removed here. A number left behind would
    // make the next import report it as taken.
    second.exec("delete from T_BETW_INV_NUMBER");
    const ImportReport again = second.import(exported, options(scheme, format));
    QCOMPARE(again.imported, 2);
    // The lambda is called on the spot to set one option more. With duplicates allowed the books
    // land a second time, but inventory numbers stay unique: each is dropped with a note and the
    // book is kept.
    const ImportReport third = second.import(exported, [&] {
        ImportOptions o = options(scheme, format);
        o.allowDuplicates = true;
        return o;
    }());
    QCOMPARE(third.imported, 2);
    QVERIFY2(third.problems.join(QLatin1Char('\n')).contains(QStringLiteral("инвентарный номер 10001 уже есть в каталоге")),
             qPrintable(third.problems.join(QLatin1Char('\n'))));
}

void ExchangeTest::duplicatesByIdentity()
{
    Catalogue c;
    const ImportReport once = c.import(samples(), options(Scheme::Marc21));
    QCOMPARE(once.imported, once.records);
    // The same file again: every record is known by its control number.
    const ImportReport twice = c.import(samples(), options(Scheme::Marc21));
    QCOMPARE(twice.imported, 0);
    QCOMPARE(twice.duplicates, once.records);
    // The number is shown with its source in brackets, because the pair is the identity: number
    // 11224466 from another agency is a different record.
    QVERIFY2(twice.problems.value(0).contains(QStringLiteral("контрольный номер 11224466 (DLC)")),
             qPrintable(twice.problems.value(0)));

    const QByteArray other = iso({// the same number from another source is another record
                                  {"001 11224466", "003 XYZ", "245 10$aAnother book"},
                                  // no identity of its own: title, first author and year
                                  {"100 1 $aJack Collins", "245 10$aHow to program a computer",
                                   "008 910710c19910701nju           00010 eng  "},
                                  // the same title with another author
                                  {"100 1 $aJane Collins", "245 10$aHow to program a computer",
                                   "008 910710c19910701nju           00010 eng  "}},
                                 Scheme::Marc21);
    const ImportReport r = c.import(other, options(Scheme::Marc21));
    // The record from XYZ and the one by Jane Collins land. The second record has neither a
    // control number nor an ISBN, but its title, first author and year agree with a sample, so it
    // is the duplicate.
    QCOMPARE(r.imported, 2);
    QCOMPARE(r.duplicates, 1);
    QVERIFY2(r.problems.value(0).startsWith(QStringLiteral("Запись 2 ")), qPrintable(r.problems.value(0)));
    QVERIFY(r.problems.value(0).contains(QStringLiteral("заглавие, первый автор и год")));
}

// What an import keeps of the catalogue's control numbers: every code of a
// number, in the order written, however often the table has grown.
void ExchangeTest::fingerprintsKeepEveryCode()
{
    copycat::CodesByKey codes;
    std::map<std::uint64_t, std::vector<int>> expected;
    // Every tenth code goes under one of seven shared numbers and the other 4500 have one each.
    // For example 10, 80 and 150 leave 3 when divided by 7, so all three are held under
    // "shared-3".
    for (int code = 1; code <= 5000; ++code) {
        // Numbers held by one book, and a few held by many.
        const QString number = code % 10 == 0 ? QStringLiteral("shared-%1").arg(code % 7) : QStringLiteral("n%1").arg(code);
        const std::uint64_t key = copycat::CodesByKey::fingerprint(number);
        // Both containers are filled by fingerprint, in the same order. Two numbers that happened
        // to share a fingerprint would then be expected together too, and the test would not fail
        // by chance.
        codes.insert(key, code);
        expected[key].push_back(code);
    }
    // The size counts codes and not distinct numbers, so the shared ones count each time.
    QCOMPARE(codes.size(), std::size_t(5000));
    // Compares the lists in order, since the codes of a number have to come back as they were
    // inserted, even after the table has been enlarged and its entries moved.
    for (const auto& [key, list] : expected)
        QVERIFY(codes.codes(key) == list);
    QVERIFY(codes.codes(copycat::CodesByKey::fingerprint(QStringLiteral("n5001"))).empty());
    // A blank at the end makes another number, so trimming is up to whoever asks for the
    // fingerprint.
    QVERIFY(copycat::CodesByKey::fingerprint(QStringLiteral("n1")) != copycat::CodesByKey::fingerprint(QStringLiteral("n1 ")));
}

void ExchangeTest::whatIsNoBookIsRefused()
{
    Catalogue c;
    // Name authorities: each refused with its number and why.
    const QByteArray names = gunzip(QStringLiteral(ZEBRA_EXAMPLES "/marcxml/collection-namemrc.xml.gz"));
    ImportReport r = c.import(names, options(Scheme::Marc21, marc::Format::MarcXml));
    // Without this an empty file would pass the next two checks with zeros on both sides.
    QVERIFY(r.records > 0);
    QCOMPARE(r.imported, 0);
    QCOMPARE(r.refused, r.records);
    QVERIFY2(r.problems.value(0).startsWith(QStringLiteral("Запись 1: не библиографическая запись (метка/06 «z»")),
             qPrintable(r.problems.value(0)));
    // MARC 21 read as RUSMARC: no title anywhere, so nothing is imported and
    // the report says the scheme looks wrong.
    r = c.import(samples(), options(Scheme::Rusmarc));
    QCOMPARE(r.imported, 0);
    QVERIFY2(r.fatal.contains(QStringLiteral("схема не та")), qPrintable(r.fatal));
    QCOMPARE(c.scalar("select count(*) from T_BOOKS").toInt(), 0);
    // One record without a title among books is refused alone.
    r = c.import(iso({{"245 10$aA"}, {"100 1 $aNobody"}, {"245 10$aC"}}, Scheme::Marc21), options(Scheme::Marc21));
    QCOMPARE(r.imported, 2);
    QVERIFY2(r.problems.value(0).startsWith(QStringLiteral("Запись 2: нет заглавия")), qPrintable(r.problems.value(0)));
}

void ExchangeTest::cutsAreReportedAndKept()
{
    Catalogue c;
    // The lengths lie beyond what the columns take: 230 characters against 199, and 10 + 120 = 130
    // against 99. The short first record must produce no message.
    const QString title = QString(230, QLatin1Char('t'));
    const QString summary = QStringLiteral("Аннотация ") + QString(120, QLatin1Char('a'));
    const ImportReport r = c.import(iso({{"245 10$aShort"}, {"245 10$a" + title, "520   $a" + summary}}, Scheme::Marc21),
                                    options(Scheme::Marc21));
    QCOMPARE(r.imported, 2);
    QCOMPARE(r.problems, (QStringList{QStringLiteral("Запись 2: заглавие сокращено до 199 знаков"),
                                      QStringLiteral("Запись 2: аннотация сокращена до 99 знаков")}));
    // Counted in characters, not bytes, as the limits in the messages are.
    QCOMPARE(c.scalar("select char_length(NAME_BOOK) from T_BOOKS where NAME_BOOK starting with 'ttt'").toInt(), 199);
    const QList<marc::Record> out = readRecords(c.exportAll(marc::Format::MarcXml, Scheme::Marc21), marc::Format::MarcXml,
                                                Scheme::Marc21);
    QCOMPARE(out.size(), 2);
    // The export returns the full title and summary from the kept original. A value that was
    // merely cut on the way in must not count as edited, or the short form would overwrite the
    // long one.
    QCOMPARE(out[1].first(QStringLiteral("245"))->value(QLatin1Char('a')), title);
    QCOMPARE(out[1].first(QStringLiteral("520"))->value(QLatin1Char('a')), summary);
}

void ExchangeTest::cancelKeepsWhatLanded()
{
    // The window's path: the program's connection in bulk mode, stopped
    // after 150 of 250 records. Those stay, whole, the report says how many,
    // and the index packed at the end finds them.
    Catalogue c;
    QList<QStringList> records;
    // Seven authors take turns over 250 books, so most books link to an author who is already in
    // the list.
    for (int i = 0; i < 250; ++i)
        records << QStringList{QStringLiteral("001 C-%1").arg(i), QStringLiteral("245 10$aКнига %1").arg(i),
                               QStringLiteral("100 1 $aАвтор %1").arg(i % 7)};
    dbkit::Database database;
    TestDatabase::connect(database, c.name);
    dbkit::Transaction transaction(&database);
    transaction.start();
    ImportReport r;
    {
        DbkitSession session(database, DbkitSession::Mode::Bulk);
        Importer importer(session, options(Scheme::Marc21));
        int seen = 0;
        // Returns true for the first 149 calls and false at the 150th. With progress reported once
        // per record after it is dealt with, 150 books have landed when the import stops.
        importer.onProgress = [&](qint64, qint64) { return ++seen < 150; };
        QBuffer buffer;
        buffer.setData(iso(records, Scheme::Marc21));
        buffer.open(QIODevice::ReadOnly);
        // The report is declared outside the block because session and importer end here. What
        // follows is checked after the bulk session has closed.
        r = importer.run(buffer);
    }
    QVERIFY(r.cancelled);
    QCOMPARE(r.imported, 150);
    QVERIFY2(r.summary().contains(QStringLiteral("импорт прерван, внесённые записи остались в каталоге (150)")),
             qPrintable(r.summary()));
    // Durable for another attachment while ours is open, each with its author.
    QCOMPARE(c.scalar("select count(*) from T_BOOKS").toInt(), 150);
    // One author per book, so equal counts mean that no book was left without its links when the
    // import stopped.
    QCOMPARE(c.scalar("select count(*) from T_AUTORS_BOOK").toInt(), 150);
    QCOMPARE(c.scalar("select count(*) from T_FIND_NEW").toInt(), 0);
    // Numbers start at 0, so "Книга 149" is the last book that landed. Finding it proves that the
    // index covers the records up to the very point of the stop.
    QCOMPARE(c.scalar("select count(*) from FIND_BOOKS(0, 'КНИГА 149')").toInt(), 1);
    transaction.commit();
}

void ExchangeTest::oneTransactionLandsWhole()
{
    // The admin tool's import: its own connection, the records, the packed
    // index and the statistics in one commit. Unfinished, nothing stays.
    Catalogue c;
    // Runs the same three additions with or without the final commit. Connection, session and
    // store live inside it, so an unfinished load ends by closing the connection with its work
    // uncommitted.
    auto load = [&](bool finish) {
        dbkit::Session tool(c.name, TestDatabase::options());
        DbkitSession session(tool.database(), DbkitSession::Mode::OneTransaction);
        CatalogueStore store(session);
        for (int i = 0; i < 3; ++i) {
            marc::BookDescription book;
            book.title = QStringLiteral("Сборник %1").arg(i);
            book.authors = {{QStringLiteral("Автор %1").arg(i), QString()}};
            // The order per record is begin, add, commit, keep. In this mode commitRecord()
            // settles the record within the open transaction without making it visible outside,
            // and keepRecord() follows once that has succeeded.
            session.beginRecord();
            store.add(book, {}, Scheme::Marc21);
            session.commitRecord();
            store.keepRecord();
        }
        // Another attachment sees none of it before the commit.
        QCOMPARE(c.scalar("select count(*) from T_BOOKS").toInt(), 0);
        if (finish)
            session.finish();
    };
    // The unfinished load goes first. The later count of 3 and not 6 then shows again that it left
    // nothing behind.
    load(false);
    QCOMPARE(c.scalar("select count(*) from T_BOOKS").toInt(), 0);
    QCOMPARE(c.scalar("select count(*) from T_AUTORS").toInt(), 0);
    load(true);
    QCOMPARE(c.scalar("select count(*) from T_BOOKS").toInt(), 3);
    QCOMPARE(c.scalar("select count(*) from T_AUTORS_BOOK").toInt(), 3);
    // The index triggers stood aside; the packed index finds the books.
    QCOMPARE(c.scalar("select count(*) from T_FIND_NEW").toInt(), 0);
    // Asked in capitals for a title stored in mixed case, and through the search procedure, so the
    // packed index itself has to answer.
    QCOMPARE(c.scalar("select count(*) from FIND_BOOKS(0, 'СБОРНИК 2')").toInt(), 1);
}

void ExchangeTest::examplesThroughTheCatalogue_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<marc::Format>("format");
    for (const char* f : {"marcxml/collection-2.xml.gz", "marcxml/collection-opera-43.xml.gz",
                          "marcxml/collection-sandburg-1.xml"})
        QTest::newRow(f) << QStringLiteral(ZEBRA_EXAMPLES "/") + QLatin1String(f) << marc::Format::MarcXml;
    QTest::newRow("marc21/sample-marc.gz") << QStringLiteral(ZEBRA_EXAMPLES "/marc21/sample-marc.gz") << marc::Format::Iso2709;
}

void ExchangeTest::examplesThroughTheCatalogue()
{
    // Zebra's example records into a catalogue and out again, unedited: sound
    // for yaz-marcdump and xmllint, and the same data fields as came in.
    QFETCH(QString, file);
    QFETCH(marc::Format, format);
    if (!m_target)
        m_target = std::make_unique<Catalogue>();
    Catalogue& c = *m_target;
    // roundTrip() and the previous example file use the same catalogue, and their books would be
    // counted as duplicates.
    c.clear();
    const QByteArray bytes = readFile(file);
    const ImportReport r = c.import(bytes, options(Scheme::Marc21, format));
    QCOMPARE(r.refused, 0);
    const QList<marc::Record> in = readRecords(bytes, format, Scheme::Marc21);
    // Every record read must be accounted for, either landed or known already. The example files
    // may repeat a book, so duplicates are no failure here.
    QCOMPARE(r.imported + r.duplicates, int(in.size()));
    // Both formats are written from the same import, so the data also has to survive a change of
    // format: a file that came as MARCXML goes out as ISO 2709 too.
    for (marc::Format out : {marc::Format::Iso2709, marc::Format::MarcXml}) {
        const QByteArray exported = c.exportAll(out, Scheme::Marc21);
        QCOMPARE(outsideComplaints(exported, out), QString());
        const QList<marc::Record> back = readRecords(exported, out, Scheme::Marc21);
        QCOMPARE(back.size(), r.imported);
        // Records are compared by position. A skipped duplicate would shift those after it, so the
        // comparison is made only when none was skipped; the count is checked either way.
        if (r.duplicates == 0)
            for (int i = 0; i < back.size(); ++i)
                QCOMPARE(back[i].fields, in[i].fields);
    }
}

// The import and export code under test needs no windows, so the test runs without a display,
// unlike the card window tests.
QTEST_GUILESS_MAIN(ExchangeTest)
#include "tst_exchange.moc"
