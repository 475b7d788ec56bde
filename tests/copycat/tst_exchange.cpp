// Import and export on fresh catalogues: the real MARC 21 samples and
// hand-made RUSMARC records, reference entries found or created once,
// duplicates by ISBN, damaged records, records landing whole, the round trip
// import -> export -> import, the program's own connection, and the command line.

#include "MarcText.h"
#include "TestDatabase.h"
#include "copycat/CatalogueStore.h"
#include "copycat/DbkitSession.h"
#include "copycat/Exporter.h"
#include "copycat/Importer.h"
#include "copycat/QtSqlSession.h"
#include "data/Schema.h"
#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/Transaction.h"
#include "marc/Codec.h"
#include "marc/Mapping.h"

#include <QBuffer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace copycat;
using marc::Scheme;

namespace {

// Has gzip write the unpacked file to standard output. If it fails, the result is empty and
// nothing is reported here, so callers have to check that records really arrived.
QByteArray gunzip(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
    p.waitForFinished();
    return p.readAllStandardOutput();
}

QByteArray samples()
{
    // Unpacked once per process; later calls share the bytes.
    static const QByteArray bytes = gunzip(QStringLiteral(MARC21_SAMPLES));
    return bytes;
}

QByteArray iso(const QList<QStringList>& records, Scheme scheme)
{
    marc::Codec codec;
    QByteArray out;
    // The two formats use the leader differently. In MARC 21 the "a" at position 9 says that the
    // record is in Unicode, while RUSMARC states its character sets in field 100.
    const QString leader = scheme == Scheme::Marc21 ? QStringLiteral("00000nam a2200000 a 4500")
                                                    : QStringLiteral("00000nam  2200000   450 ");
    for (const QStringList& lines : records)
        out += codec.toIso2709(marcRecord(lines, leader), scheme);
    return out;
}

// Two RUSMARC books sharing publisher, author and series.
QByteArray rusmarcBooks()
{
    // The first book fills nearly every field the mapping knows. The second is sparse, and its
    // ISBN has ten digits instead of thirteen, so both forms take part in the tests.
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

class Catalogue {
public:
    // Each object has a database of its own, with the extra scripts run after the schema. Qt keeps
    // connection names in one list for the whole process, so a random name lets several catalogues
    // be open together.
    explicit Catalogue(const QStringList& extraScripts = {})
        : name(TestDatabase::create(QStringLiteral("copycat"), data::schemaScripts() + extraScripts))
        , connection(QUuid::createUuid().toString(QUuid::Id128))
    {
        data::openConnection(name, TestDatabase::options(), connection);
    }
    ~Catalogue()
    {
        // The order matters: close, remove the connection, then drop the database. The
        // QSqlDatabase here is a temporary that is gone at the end of the statement; a handle
        // still alive would make removeDatabase() warn that the connection is in use.
        QSqlDatabase::database(connection).close();
        QSqlDatabase::removeDatabase(connection);
        TestDatabase::drop(name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(connection); }

    ImportReport import(const QByteArray& bytes, ImportOptions options)
    {
        // Session and importer are new for each call, so whatever an importer remembers ends with
        // its run and a later import has to rely on what the database holds.
        QtSqlSession session(db());
        Importer importer(session, options);
        QBuffer buffer;
        // Has to come before open(), because QBuffer ignores setData() while it is open.
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        return importer.run(buffer);
    }
    QByteArray exportAll(marc::Format format, Scheme scheme)
    {
        QtSqlSession session(db());
        CatalogueStore store(session);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        exportBooks(session, store.allCodes(), buffer, format, scheme);
        return buffer.data();
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q(db());
        q.prepare(sql);
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, params[i]);
        // A failed query or an empty result gives a warning and an invalid QVariant, which reads
        // as 0 or as empty text. The comparison in the calling test then fails, unless it expects
        // just that.
        if (!q.exec() || !q.next())
            qWarning() << sql << q.lastError().text();
        return q.value(0);
    }
    // Every book as the catalogue holds it, in a comparable form.
    QStringList dump()
    {
        QtSqlSession session(db());
        CatalogueStore store(session);
        QStringList books;
        for (int code : store.allCodes()) {
            // A copy, because the lists in it are sorted below. Book codes are left out of the
            // text since they may differ between two databases holding the same books, and sorting
            // removes differences in the order of authors, headings, series and ISBNs.
            marc::BookDescription b = store.read(code)->book;
            QStringList authors;
            for (const marc::Person& p : b.authors)
                authors << p.name + QLatin1Char('/') + p.category;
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
        // Sorted as text, so the order in which the books were added doesn't count either.
        books.sort();
        return books;
    }

    // Back to an empty catalogue, so one database serves several cases.
    void clear()
    {
        QSqlQuery q(db());
        // The order matters: the rows about a book go first, then the books, then the publishers,
        // years, authors and other entries that books refer to by code.
        for (const char* table : {"T_BOOK_ISBN", "T_BOOK_MARC", "T_BOOKS", "T_PUBLISHING_HOUSE", "T_ISSUE", "T_YEAR",
                                  "T_AUTORS", "T_CATEGORY_AUT", "T_AUTORS_SIGN", "T_HEADING", "T_SERIES"})
            QVERIFY2(q.exec(QStringLiteral("delete from %1").arg(QLatin1String(table))), qPrintable(q.lastError().text()));
    }

    QString name;
    QString connection;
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
    void cleanupTestCase();

private:
    // Databases shared by the round-trip cases: creating one takes a while.
    Catalogue& source(Scheme scheme);
    // Slot 0 is for MARC 21 and slot 1 for RUSMARC, as source() picks them.
    std::unique_ptr<Catalogue> m_sources[2];
    std::unique_ptr<Catalogue> m_target;
};

Catalogue& ExchangeTest::source(Scheme scheme)
{
    // A reference to the slot itself, so the catalogue made below stays there for later cases.
    std::unique_ptr<Catalogue>& c = m_sources[scheme == Scheme::Marc21 ? 0 : 1];
    if (!c) {
        c = std::make_unique<Catalogue>();
        const ImportReport r = c->import(scheme == Scheme::Marc21 ? samples() : rusmarcBooks(), options(scheme));
        // A function that returns a reference can't use QVERIFY, which leaves by a plain return.
        // Going on with an empty source would also let the round trip compare nothing with
        // nothing, so the whole run stops here.
        if (r.refused != 0 || r.imported == 0)
            qFatal("source catalogue not imported");
    }
    return *c;
}

void ExchangeTest::cleanupTestCase()
{
    // Destroying a catalogue closes its connection and drops its database. A slot that no case has
    // filled is left as it is.
    m_sources[0].reset();
    m_sources[1].reset();
    m_target.reset();
}

void ExchangeTest::importsTheSamples()
{
    Catalogue c;
    const ImportReport r = c.import(samples(), options(Scheme::Marc21));
    QCOMPARE(r.refused, 0);
    // Every record read was imported, so none was set aside as a duplicate either.
    QCOMPARE(r.imported, r.records);
    // Without this the test would accept an empty sample file, where 0 equals 0 above.
    QVERIFY(r.imported > 20);
    // The ISBN is looked up without hyphens, as the table keeps it. If it isn't found the code
    // becomes 0 and the comparisons below fail.
    const int code = c.scalar("select CODE_BOOK from T_BOOK_ISBN where ISBN = '0879832355'").toInt();
    QCOMPARE(c.scalar("select NAME_BOOK from T_BOOKS where CODE_BOOK = ?", {code}).toString(),
             QStringLiteral("Four psalms : XXIII, XXXVI, LII, CXXI"));
    QCOMPARE(c.scalar("select p.PUBLISHING_HOUSE from T_BOOKS b join T_PUBLISHING_HOUSE p "
                      "on p.CODE_PUBLISHING = b.CODE_PUBLISHING where b.CODE_BOOK = ?", {code}).toString(),
             QStringLiteral("Keats Pub."));
    QCOMPARE(c.scalar("select y.\"YEAR\" from T_BOOKS b join T_YEAR y on y.CODE_YEAR = b.CODE_YEAR "
                      "where b.CODE_BOOK = ?", {code}).toInt(), 1980);
    // The category is the catalogue's own Russian word even though the record is MARC 21. The
    // query would return a first row only if author, category and book are really linked.
    QCOMPARE(c.scalar("select a.AUTOR || '/' || k.CATEGORY_AUT from T_AUTORS_BOOK ab join T_AUTORS a on "
                      "a.CODE_AUTOR = ab.CODE_AUTOR join T_CATEGORY_AUT k on k.CODE_CATEGORY_AUT = ab.CODE_CATEGORY_AUT "
                      "where ab.CODE_BOOK = ?", {code}).toString(),
             QStringLiteral("Smith, George Adam/автор"));
    QCOMPARE(c.scalar("select CONTROL_NUMBER from T_BOOK_MARC where CODE_BOOK = ?", {code}).toString(),
             QStringLiteral("80082329"));
    // The new books take codes the catalogue hands out, as a typed card would.
    QCOMPARE(c.scalar("select count(*) from T_BOOKS").toInt(), r.imported);
    // One code for each imported book.
    QCOMPARE(r.codes.size(), r.imported);
}

void ExchangeTest::referenceEntriesAreFoundOrCreated()
{
    Catalogue c;
    QSqlQuery q(c.db());
    // In capitals, while the records say "Наука". The count of one publisher below shows that an
    // entry is found regardless of case.
    QVERIFY(q.exec("insert into T_PUBLISHING_HOUSE (PUBLISHING_HOUSE) values ('НАУКА')"));
    QVERIFY(q.exec("insert into T_CATEGORY_AUT (CATEGORY_AUT) values ('автор')"));
    QVERIFY(q.exec("insert into T_YEAR (\"YEAR\") values (2005)"));
    QCOMPARE(c.import(rusmarcBooks(), options(Scheme::Rusmarc)).imported, 2);
    QCOMPARE(c.scalar("select count(*) from T_PUBLISHING_HOUSE").toInt(), 1);
    // 2005 was there already and 2006 is created for the second book.
    QCOMPARE(c.scalar("select count(*) from T_YEAR").toInt(), 2);
    // Both books name this author: one entry, two links.
    QCOMPARE(c.scalar("select count(*) from T_AUTORS where AUTOR = 'Иванов И. И.'").toInt(), 1);
    QCOMPARE(c.scalar("select count(*) from T_AUTORS_BOOK ab join T_AUTORS a on a.CODE_AUTOR = ab.CODE_AUTOR "
                      "where a.AUTOR = 'Иванов И. И.'").toInt(), 2);
    QCOMPARE(c.scalar("select count(*) from T_CATEGORY_AUT").toInt(), 2);  // автор, редактор
    QCOMPARE(c.scalar("select count(*) from T_SERIES").toInt(), 1);
    QCOMPARE(c.scalar("select count(*) from T_BETW_SERIES").toInt(), 2);
    // Only the first book has a sign, taken from subfield b of its field 686, so the query gives
    // one row.
    QCOMPARE(c.scalar("select s.AUTORS_SIGN from T_BOOKS b join T_AUTORS_SIGN s on s.CODE_AUTORS_SIGN = "
                      "b.CODE_AUTOR_SIGN").toString(), QStringLiteral("И20"));
    // The main index comes from field 675 and the additional one from subfield a of field 686.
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
    // Record 1 has 5-02-013850-9 where the catalogue knows 978-5-02-013850-6. Both contain the
    // nine digits 502013850 and differ only in prefix and check digit, so they are one book.
    // Record 2 is the same case the other way round. Record 3 has no ISBN and is therefore
    // imported.
    ImportReport r = c.import(again, options(Scheme::Rusmarc));
    QCOMPARE(r.duplicates, 2);
    QCOMPARE(r.imported, 1);
    QVERIFY2(r.problems.value(0).startsWith(QStringLiteral("Запись 1 ")), qPrintable(r.problems.value(0)));
    // The message quotes the ISBN in the form the new record gave, without hyphens.
    QVERIFY(r.problems.value(0).contains(QStringLiteral("5020138509")));

    ImportOptions o = options(Scheme::Rusmarc);
    o.allowDuplicates = true;
    r = c.import(again, o);
    QCOMPARE(r.imported, 3);
    // 2 from the first import, 1 from the second and 3 from the third. "Без ISBN" is now there
    // twice, since an equal title doesn't make a duplicate.
    QCOMPARE(c.scalar("select count(*) from T_BOOKS").toInt(), 6);
}

void ExchangeTest::damagedRecordsAreReportedAndSkipped()
{
    Catalogue c;
    const QByteArray books = rusmarcBooks();
    // Each ISO 2709 record ends in the byte 0x1D, so this is the length of the first record and
    // also the offset at which the next one starts.
    const qsizetype first = books.indexOf('\x1d') + 1;
    QByteArray damaged = books.left(first);
    // The leader takes 24 bytes and a directory entry begins with a 3-byte tag, so this overwrites
    // the 4-digit field length of the first entry. 9999 reaches far beyond the record. The size
    // and the end byte stay as they were, so reading can go on with the next record.
    damaged.replace(24 + 3, 4, "9999");
    // Four records: a good one, the damaged copy, the second good one, and half a record without
    // an end. The good ones on either side show that damage costs only the record it is in.
    const QByteArray file = books.left(first) + damaged + books.mid(first) + books.left(first / 2);
    const ImportReport r = c.import(file, options(Scheme::Rusmarc));
    QCOMPARE(r.records, 4);
    QCOMPARE(r.imported, 2);
    QCOMPARE(r.refused, 2);
    QCOMPARE(r.problems.size(), 2);
    // The position counts from the start of the file: the damaged copy begins at offset first, and
    // its directory 24 bytes later.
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
    // The third book has the same publisher as the refused second one. That publisher's row is
    // undone together with the second book, so the importer must create it anew and not use a code
    // it remembers from the refused record.
    const QByteArray file = iso({{"200 1 $aНулевая", "210   $cСтарое издательство$d1998", "700  1$aПетров$bП. П."},
                                 {"200 1 $aПервая", "210   $cНовое издательство$d1999", "700  1$aОтказ$bО. О."},
                                 {"200 1 $aВторая", "210   $cНовое издательство$d1999", "700  1$aИванов$bИ. И."}},
                                Scheme::Rusmarc);
    const ImportReport r = c.import(file, options(Scheme::Rusmarc));
    QCOMPARE(r.refused, 1);
    QCOMPARE(r.imported, 2);
    QVERIFY(r.problems.value(0).startsWith(QStringLiteral("Запись 2 ")));
    QVERIFY(r.problems.value(0).contains(QStringLiteral("T_AUTORS_TEST")));
    QCOMPARE(c.scalar("select count(*) from T_BOOKS").toInt(), 2);
    // Ordered by code, the titles also show that the two good books were added in the order of the
    // file.
    QCOMPARE(c.scalar("select list(NAME_BOOK, ',') from (select NAME_BOOK from T_BOOKS order by CODE_BOOK)").toString(),
             QStringLiteral("Нулевая,Вторая"));
    QCOMPARE(c.scalar("select count(*) from T_PUBLISHING_HOUSE").toInt(), 2);
    // The join drops a book whose publisher code leads nowhere, so 2 means that both links are
    // valid.
    QCOMPARE(c.scalar("select count(*) from T_BOOKS b join T_PUBLISHING_HOUSE p on p.CODE_PUBLISHING = "
                      "b.CODE_PUBLISHING").toInt(), 2);
    QCOMPARE(c.scalar("select count(*) from T_BOOK_MARC").toInt(), 2);
    QCOMPARE(c.scalar("select count(*) from T_AUTORS").toInt(), 2);
    QCOMPARE(r.codes.size(), 2);
}

void ExchangeTest::roundTrip_data()
{
    // Each row pairs a scheme with a format. Rows with the same scheme share one source catalogue,
    // which is filled only once.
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
    // The target is made on first use and emptied before each case, because the books of the
    // previous one would otherwise be counted as duplicates or appear in the dump.
    if (!m_target)
        m_target = std::make_unique<Catalogue>();
    Catalogue& second = *m_target;
    second.clear();
    const ImportReport r = second.import(exported, options(scheme, format));
    QCOMPARE(r.refused, 0);
    // Compares the books as the catalogue holds them, so a value lost in export or in import shows
    // up here even when the record itself looks complete.
    QCOMPARE(second.dump(), first.dump());
    // And once more from the second catalogue: the records themselves are stable.
    QCOMPARE(second.exportAll(format, scheme), exported);
}

void ExchangeTest::exportKeepsTheOriginal()
{
    Catalogue c;
    c.import(rusmarcBooks(), options(Scheme::Rusmarc));
    QSqlQuery q(c.db());
    // Only the catalogue row changes, not the record kept from the import. The prefix up to "Р" is
    // needed to tell this book from "История Европы".
    QVERIFY(q.exec("update T_BOOKS set NOTE = 'Новое примечание' where NAME_BOOK starting with 'История Р'"));
    QtSqlSession session(c.db());
    const int code = c.scalar("select CODE_BOOK from T_BOOKS where NAME_BOOK starting with 'История Р'").toInt();
    const marc::Record r = *bookRecord(session, code, Scheme::Rusmarc);
    // The link is still the one from the imported record, while the note in field 300 is the
    // edited one: a record in its own scheme is the kept original brought up to date with the
    // catalogue.
    QCOMPARE(r.first("856")->value(QLatin1Char('u')), QStringLiteral("http://example.org/1"));
    QCOMPARE(r.first("300")->value(QLatin1Char('a')), QStringLiteral("Новое примечание"));
    // The hyphens survive as well, although the catalogue searches ISBNs without them.
    QCOMPARE(r.first("010")->value(QLatin1Char('a')), QStringLiteral("978-5-02-013850-6"));
    // In the other scheme the record is written from the catalogue alone.
    const marc::Record m = *bookRecord(session, code, Scheme::Marc21);
    // The " :" is the punctuation that MARC 21 puts in the title before a subtitle. RUSMARC keeps
    // the parts in separate subfields without it.
    QCOMPARE(m.first("245")->value(QLatin1Char('a')), QStringLiteral("История России :"));
    QCOMPARE(m.first("020")->value(QLatin1Char('a')), QStringLiteral("9785020138506"));
    // The control number goes along into the other scheme.
    QCOMPARE(m.first("001")->data, QStringLiteral("RU-1"));
}

void ExchangeTest::programConnection()
{
    Catalogue c;
    dbkit::Database database;
    TestDatabase::connect(database, c.name);
    // Started before the import, as a transaction the caller owns. The importer has to make its
    // books durable on its own while this one stays open, and must leave it in a state that can
    // still be committed at the end.
    dbkit::Transaction transaction(&database);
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
    // Read through the importing session, so that connection sees the finished books too.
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
    // The title bytes of the second record are "История" in Windows-1251 and not valid UTF-8: 0xC8
    // would have to be followed by a continuation byte, but 0xF1 is none. The first record is cut
    // out at its end byte.
    file.write(rusmarcBooks().left(rusmarcBooks().indexOf('\x1d') + 1) + bad);
    file.close();
    // Closes this test's own connection before the program works on the database.
    // QSqlDatabase::database() opens it again when it is next asked for, as the destructor of the
    // catalogue does.
    QSqlDatabase::database(c.connection).close();

    auto admin = [&](const QStringList& args, QString* err = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The password goes through the environment, where the Firebird client looks for it, and
        // so doesn't appear among the arguments.
        env.insert(QStringLiteral("ISC_PASSWORD"), TestDatabase::password());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(SHELFWISE_ADMIN_BINARY), args);
        p.waitForFinished(60000);
        if (err)
            *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitCode();
    };
    QString err;
    // Exit code 2 means that the run was completed but a record was refused; the good one before
    // it is imported.
    QCOMPARE(admin({"import", c.name, in, "--scheme", "rusmarc"}, &err), 2);
    QVERIFY2(err.startsWith(QStringLiteral("Запись 2 (байт")), qPrintable(err));
    // The message names the encoding that the bytes seem to be in.
    QVERIFY(err.contains(QStringLiteral("cp1251")));
    // Code 1 differs from 2 so that a script can tell a failed call from a file with some bad
    // records.
    QCOMPARE(admin({"import", c.name, in, "--charset", "koi8"}, &err), 1);
    QCOMPARE(admin({"export", c.name, out, "--scheme", "rusmarc"}), 0);
    QFile xml(out);
    QVERIFY(xml.open(QIODevice::ReadOnly));
    // The title of the imported record, matched as bytes in the exported file.
    QVERIFY(xml.readAll().contains("История России"));
}

QTEST_GUILESS_MAIN(ExchangeTest)
#include "tst_exchange.moc"
