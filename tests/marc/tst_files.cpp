// Record files: the real MARC 21 samples (MARC-8) and MARCXML, hand-made
// RUSMARC records in UTF-8 and Windows-1251, charset guesses that must be
// refused, damaged and truncated records, and writing records back.

#include "MarcText.h"
#include "marc/Iso2709.h"
#include "marc/Mapping.h"
#include "marc/RecordFile.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryFile>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

using namespace marc;

// Feeds ISO 2709 and MARCXML bytes, built by hand or taken from sample files, to RecordReader and
// compares the records, warnings and refusals with what each case expects. Most cases go through
// readAll, which turns a byte array into a list of items, and then through toBook or a direct
// comparison of fields. The writing tests run the other way: records go through RecordWriter into
// memory, are read again, and in the export tests are also judged by external command line tools.
// Tests share no state; each table row carries its own bytes, and refused records stay in the item
// list with their number and problem.
Q_DECLARE_METATYPE(marc::Scheme)
Q_DECLARE_METATYPE(marc::Charset)

namespace {

QList<ReadItem> readAll(const QByteArray& bytes, Format format, Scheme scheme, Charset charset = Charset::Auto)
{
    QBuffer buffer;
    // The data goes in before open(), because QBuffer ignores setData() once it is open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    RecordReader reader(buffer, format, scheme, charset);
    QList<ReadItem> items;
    ReadItem item;
    while (reader.next(item))
        items << item;
    return items;
}

// Unpacks through the gzip program, which must be on the PATH. If it can't start, the result is
// empty rather than an error; the callers notice because they require items from the file.
QByteArray gunzip(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
    p.waitForFinished();
    return p.readAllStandardOutput();
}

// Encodes ASCII and Russian letters only. Any other character, « or é for instance, becomes '?',
// so test texts for this charset must keep to those letters, and a byte with no character behind
// it has to be appended raw.
QByteArray cp1251(const QString& text)
{
    // Qt 6.4 has no Windows-1251 codec of its own; the table is short.
    QByteArray out;
    // The block А to я is contiguous in both charsets: А is 0x410 and gives 0xC0, я is 0x44F and
    // gives 0xC0 + 0x3F = 0xFF. Ё and ё lie outside the block and need their own branches.
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x80)
            out += char(u);
        else if (u >= 0x410 && u <= 0x44F)
            out += char(0xC0 + (u - 0x410));
        else if (u == 0x401)
            out += char(0xA8);
        else if (u == 0x451)
            out += char(0xB8);
        else
            out += '?';
    }
    return out;
}

// Exactly 24 bytes. Position 9 is blank, so the leader declares no charset and the reader has to
// look at field 100. The zeros at 0-4 and 12-16 are overwritten by isoRecord.
const char* kUnimarcLeader = "00000nam  2200000   450 ";

// A small RUSMARC record: 100 declares `g0`, the text fields in `encode`.
QByteArray rusmarc(const QByteArray& g0, const std::function<QByteArray(const QString&)>& encode)
{
    // The text before g0 is 26 characters long, which puts the charset codes at positions 26-29,
    // where UNIMARC keeps them. "50" is padded to "50  " and "0189" fills all four; a longer value
    // would push the rest along.
    QByteArray general = "20050101d2005    k  y0rusy" + g0.leftJustified(4, ' ') + "    ca";
    // The literals are split after \x1f because a hex escape takes every hex digit that follows:
    // "\x1fa" would be one escape, not a delimiter and the code a.
    QList<std::pair<QByteArray, QByteArray>> fields = {
        {"001", "RU-1"},
        {"010", "  \x1f" "a978-5-02-013850-9"},
        {"200", "1 \x1f" "a" + encode(QStringLiteral("История России")) + "\x1f" "e" + encode(QStringLiteral("учебник"))},
        {"210", "  \x1f" "a" + encode(QStringLiteral("Москва")) + "\x1f" "c" + encode(QStringLiteral("Наука")) + "\x1f" "d2005"},
        {"700", " 1\x1f" "a" + encode(QStringLiteral("Иванов")) + "\x1f" "b" + encode(QStringLiteral("И. И."))},
    };
    // A null g0 leaves field 100 out altogether, while an empty one that isn't null would still
    // produce the field with blank charset codes. The rows without a 100 therefore pass
    // QByteArray().
    if (!g0.isNull())
        fields.insert(1, {"100", "  \x1f" "a" + general});
    return isoRecord(kUnimarcLeader, fields);
}

// A free function with the same signature as cp1251, so that either can be handed to rusmarc as
// the encoder.
QByteArray utf8(const QString& s)
{
    return s.toUtf8();
}

} // namespace

// QtTest pairs each slot with the one of the same name ending in _data: the latter fills the
// table, then the test runs once per row. Renaming one of a pair means renaming both.
class FilesTest : public QObject {
    Q_OBJECT
private slots:
    void marc21Samples();
    void marcXmlSample();
    void charsets_data();
    void charsets();
    void damagedRecordsAreSkipped_data();
    void damagedRecordsAreSkipped();
    void writeAndReadBack_data();
    void writeAndReadBack();
    void badBytesAreMarked_data();
    void badBytesAreMarked();
    void marcXmlRecordsStandAlone();
    void exportsAreValidRecords_data();
    void exportsAreValidRecords();
    void examplesRoundTrip_data();
    void examplesRoundTrip();
};

void FilesTest::marc21Samples()
{
    // No charset is named here, so the Marc8 expected below has to come from the reader's own
    // decision about each record.
    const QList<ReadItem> items = readAll(gunzip(QStringLiteral(MARC21_SAMPLES)), Format::Iso2709, Scheme::Marc21);
    // A lower bound, not the exact count; it catches a sample that was not unpacked or a reader
    // that stops early.
    QVERIFY(items.size() > 20);
    bool found = false;
    for (const ReadItem& item : items) {
        // The first refused record ends the test and is reported with its number and problem. The
        // check also has to come before *item.record is dereferenced.
        QVERIFY2(item.record, qPrintable(QStringLiteral("%1: %2").arg(item.number).arg(item.problem)));
        QCOMPARE(item.charset, Charset::Marc8);
        const BookDescription b = toBook(*item.record, Scheme::Marc21);
        if (b.controlNumber == QLatin1String("80082329")) {
            found = true;
            QCOMPARE(b.title, QStringLiteral("Four psalms : XXIII, XXXVI, LII, CXXI"));
            QCOMPARE(b.isbns, QStringList{"0879832355"});
            QCOMPARE(b.publisher, QStringLiteral("Keats Pub."));
            QCOMPARE(b.year, 1980);
            QCOMPARE(b.authors.value(0).name, QStringLiteral("Smith, George Adam"));
        }
    }
    // Without this flag the detailed checks would be skipped silently if the record with that
    // control number were lost or its number misread.
    QVERIFY(found);
}

void FilesTest::marcXmlSample()
{
    QFile file(QStringLiteral(MARCXML_SAMPLE));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<ReadItem> items = readAll(file.readAll(), Format::MarcXml, Scheme::Marc21);
    QCOMPARE(items.size(), 1);
    QVERIFY(items[0].record);
    const BookDescription b = toBook(*items[0].record, Scheme::Marc21);
    // Only the start of the title is pinned down; the message shows the whole of it on failure.
    QVERIFY2(b.title.startsWith(QLatin1String("Arithmetic")), qPrintable(b.title));
    QCOMPARE(b.authors.value(0).name, QStringLiteral("Sandburg, Carl"));
}

// The rows fix an order of authority: a charset named by the caller overrides what the record
// declares, and Auto goes by the declaration. Whichever applies, the bytes must fit it. A mismatch
// is refused; the reader doesn't fall back on another charset that would fit.
void FilesTest::charsets_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Scheme>("scheme");
    QTest::addColumn<Charset>("requested");
    QTest::addColumn<QString>("title");  // empty: the record must be refused
    // toBook joins $a and $e with " : ", so one string checks that both subfields were decoded.
    const QString title = QStringLiteral("История России : учебник");
    const Scheme u = Scheme::Rusmarc, m = Scheme::Marc21;

    QTest::newRow("100 says utf-8") << rusmarc("50", utf8) << u << Charset::Auto << title;
    QTest::newRow("100 says cp1251") << rusmarc("89", cp1251) << u << Charset::Auto << title;
    // "0189" fills both pairs of code positions. The Cyrillic text must be read by the second
    // pair, 89, although 01 comes first.
    QTest::newRow("100 says latin and cp1251") << rusmarc("0189", cp1251) << u << Charset::Auto << title;
    QTest::newRow("100 says latin and cp1251, bytes utf-8") << rusmarc("0189", utf8) << u << Charset::Auto << QString();
    QTest::newRow("100 says utf-8, bytes cp1251") << rusmarc("50", cp1251) << u << Charset::Auto << QString();
    QTest::newRow("100 says cp1251, bytes utf-8") << rusmarc("89", utf8) << u << Charset::Auto << QString();
    QTest::newRow("no 100, utf-8") << rusmarc(QByteArray(), utf8) << u << Charset::Auto << title;
    // With nothing declared, UTF-8 is accepted in the row above but cp1251 is not guessed here;
    // the same bytes are read in the next row once the caller names the charset.
    QTest::newRow("no 100, cp1251") << rusmarc(QByteArray(), cp1251) << u << Charset::Auto << QString();
    QTest::newRow("no 100, cp1251 named") << rusmarc(QByteArray(), cp1251) << u << Charset::Cp1251 << title;
    QTest::newRow("cp1251 named, bytes utf-8") << rusmarc("50", utf8) << u << Charset::Cp1251 << QString();
    QTest::newRow("marc-8 named, bytes utf-8") << rusmarc("50", utf8) << u << Charset::Marc8 << QString();
    // Here field 100 is right and the caller is wrong. The record is still refused, since the
    // declaration is not consulted as a second chance.
    QTest::newRow("utf-8 named, bytes cp1251") << rusmarc("89", cp1251) << u << Charset::Utf8 << QString();

    // MARC-8 puts a combining mark before its letter: 0xE2, the acute, then e becomes é. The
    // literal is split so that the e isn't taken as a third hex digit of the escape.
    const QByteArray marc8 = isoRecord("00000nam  2200000 a 4500", {{"245", "10\x1f" "aCaf\xe2" "e society"}});
    QTest::newRow("marc-8 diacritics") << marc8 << m << Charset::Auto << QStringLiteral("Café society");
    const QByteArray utf8Marc = isoRecord("00000nam a2200000 a 4500", {{"245", "10\x1f" "a" + utf8(QStringLiteral("Café society"))}});
    QTest::newRow("leader a, utf-8") << utf8Marc << m << Charset::Auto << QStringLiteral("Café society");
    QByteArray blankLeader = utf8Marc;
    // The record starts with its leader, so index 9 is the leader's charset position. Overwriting
    // one byte keeps the lengths and the directory correct, which leaves the charset as the only
    // thing wrong.
    blankLeader[9] = ' ';
    // In MARC 21 a blank at position 9 means MARC-8. UTF-8 bytes under that claim are refused
    // rather than turned into wrong letters; naming UTF-8, as in the next row, lets the same bytes
    // through.
    QTest::newRow("leader blank, bytes utf-8") << blankLeader << m << Charset::Auto << QString();
    QTest::newRow("leader blank, utf-8 named") << blankLeader << m << Charset::Utf8 << QStringLiteral("Café society");
    // Наука in cp1251 begins 0xCD 0xE0. In UTF-8 0xCD must be followed by a continuation byte and
    // 0xE0 is none, so the declared charset doesn't fit.
    const QByteArray cyrMarc = isoRecord("00000nam a2200000 a 4500", {{"245", "10\x1f" "a" + cp1251(QStringLiteral("Наука"))}});
    QTest::newRow("leader a, bytes cp1251") << cyrMarc << m << Charset::Auto << QString();
    QByteArray cyrBlank = cyrMarc;
    cyrBlank[9] = ' ';
    QTest::newRow("leader blank, bytes cp1251") << cyrBlank << m << Charset::Auto << QString();
}

void FilesTest::charsets()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Scheme, scheme);
    QFETCH(Charset, requested);
    QFETCH(QString, title);
    const QList<ReadItem> items = readAll(bytes, Format::Iso2709, scheme, requested);
    QCOMPARE(items.size(), 1);
    if (title.isEmpty()) {
        // The message may be evaluated even when the check passes, hence the test for a record
        // before toText dereferences it. On failure it shows what was wrongly accepted.
        QVERIFY2(!items[0].record, qPrintable(items[0].record ? toText(*items[0].record) : QString()));
        QVERIFY(!items[0].problem.isEmpty());
        return;
    }
    QVERIFY2(items[0].record, qPrintable(items[0].problem));
    const BookDescription b = toBook(*items[0].record, scheme);
    QCOMPARE(b.title, title);
    // Author, publisher and ISBN are written only by rusmarc; the MARC 21 rows hold nothing but
    // field 245. The expected values also show the ISBN losing its hyphens and $a and $b of the
    // author joined by a space.
    if (scheme == Scheme::Rusmarc) {
        QCOMPARE(b.authors.value(0).name, QStringLiteral("Иванов И. И."));
        QCOMPARE(b.publisher, QStringLiteral("Наука"));
        QCOMPARE(b.isbns, QStringList{"9785020138509"});
    }
}

void FilesTest::damagedRecordsAreSkipped_data()
{
    const QByteArray good = rusmarc("50", utf8);
    QByteArray badDirectory = good;
    // The directory starts at 24 and an entry is a 3-byte tag, a 4-byte length and a 5-byte start.
    // This turns the length of field 001, "0005" for "RU-1" and its terminator, into something
    // that isn't a number.
    badDirectory.replace(24 + 3, 4, "99x9");
    QByteArray wrongLength = good;
    // Far less than the real length. A reader that trusted it would cut the record in the middle
    // and start the next one inside it.
    wrongLength.replace(0, 5, "00050");
    QByteArray noFieldEnd = good;
    // The last byte is the record terminator 0x1D, and the one before it is the 0x1E that closes
    // field 700. Only the latter is damaged, so the frame of the record stays whole.
    noFieldEnd[noFieldEnd.size() - 2] = 'x';

    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("damaged");  // numbers of the records refused
    QTest::addColumn<int>("good");
    // A refused record keeps its place in the numbering: the damaged one is number 2 and the good
    // one after it is number 3.
    QTest::newRow("directory") << good + badDirectory + good << QList<int>{2} << 2;
    // A leader that lies about the length, or a record without its
    // terminator, takes nothing of the next record: each is read by its frame.
    QByteArray lengthLies = good;
    lengthLies.replace(0, 5, "99999");
    const QByteArray noTerminator = good.chopped(1);
    QByteArray neither = noTerminator;
    neither.replace(0, 5, "99999");
    QTest::newRow("leader length") << good + wrongLength + good << QList<int>{} << 3;
    QTest::newRow("leader length 99999") << good + lengthLies + good << QList<int>{} << 3;
    QTest::newRow("leader length 99999 last") << good + lengthLies << QList<int>{} << 2;
    QTest::newRow("no terminator") << good + noTerminator + good << QList<int>{} << 3;
    // Both ways of finding the end are gone at once, and still neither of the two good records
    // behind it may be swallowed.
    QTest::newRow("no terminator, length lies") << good + neither + good + good << QList<int>{} << 4;
    QTest::newRow("no terminator last") << good + noTerminator << QList<int>{} << 2;
    QTest::newRow("field end") << noFieldEnd + good << QList<int>{1} << 1;
    QTest::newRow("truncated last") << good + good + good.left(good.size() / 2) << QList<int>{3} << 2;
    // Three bytes are less than a leader, yet they are reported as record 2 and not dropped as
    // trailing rubbish.
    QTest::newRow("truncated leader") << good + good.left(3) << QList<int>{2} << 1;
    // Line breaks between records and after the last one are skipped without becoming items,
    // unlike the seven bytes in the next row, which count as a refused record of their own.
    QTest::newRow("line breaks between") << good + "\r\n" + good + "\n" << QList<int>{} << 2;
    QTest::newRow("garbage between") << good + "garbage" + good << QList<int>{2} << 2;
}

void FilesTest::damagedRecordsAreSkipped()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, damaged);
    QFETCH(int, good);
    const QList<ReadItem> items = readAll(bytes, Format::Iso2709, Scheme::Rusmarc);
    QList<int> refused;
    int read = 0;
    // Starts below zero so that a first record at offset 0 passes. Offsets must then grow
    // strictly, across refused records too.
    qint64 lastOffset = -1;
    for (int i = 0; i < items.size(); ++i) {
        const ReadItem& item = items[i];
        QCOMPARE(item.number, i + 1);
        QVERIFY(item.offset > lastOffset);
        lastOffset = item.offset;
        if (item.record) {
            ++read;
            // Comparing the title, and not just counting, would show bytes taken over from a
            // neighbouring record.
            QCOMPARE(toBook(*item.record, Scheme::Rusmarc).title, QStringLiteral("История России : учебник"));
        } else {
            QVERIFY(!item.problem.isEmpty());
            refused << item.number;
        }
    }
    QCOMPARE(refused, damaged);
    QCOMPARE(read, good);
}

void FilesTest::writeAndReadBack_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<Scheme>("scheme");
    QTest::newRow("iso2709 marc21") << Format::Iso2709 << Scheme::Marc21;
    QTest::newRow("iso2709 rusmarc") << Format::Iso2709 << Scheme::Rusmarc;
    QTest::newRow("marcxml marc21") << Format::MarcXml << Scheme::Marc21;
    QTest::newRow("marcxml rusmarc") << Format::MarcXml << Scheme::Rusmarc;
}

void FilesTest::writeAndReadBack()
{
    QFETCH(Format, format);
    QFETCH(Scheme, scheme);
    BookDescription book;
    // Holds what each format finds awkward: & and < need escaping in XML, and « and Ё are outside
    // ASCII. The " : " makes the title one that is stored in parts and has to be joined again on
    // reading.
    book.title = QStringLiteral("Ёлки & <палки> : «сказки»");
    book.authors = {{QStringLiteral("Müller, Jürgen"), kAuthorCategory}};
    book.year = 1999;
    book.isbns = {QStringLiteral("080442957X")};
    QList<Record> records = {toRecord(book, scheme), toRecord(book, scheme)};
    // The second record loses its author fields, so the two differ and a mix-up between them would
    // show. Tag 100 goes only for MARC 21; in RUSMARC it is the general data field that declares
    // the charset.
    records[1].fields.removeIf([&](const Field& f) {
        return f.tag == QLatin1String("700") || (scheme == Scheme::Marc21 && f.tag == QLatin1String("100"));
    });

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the writer before the buffer is read, so whatever it writes at
        // its end is included in the bytes.
        RecordWriter writer(buffer, format, scheme);
        for (const Record& r : records)
            writer.write(r);
    }
    const QList<ReadItem> items = readAll(buffer.data(), format, scheme);
    QCOMPARE(items.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(items[i].record, qPrintable(items[i].problem));
        // Fields are compared but not leaders, since a leader carries lengths that depend on how
        // the record was written.
        QCOMPARE(items[i].record->fields, records[i].fields);
    }
    // Only the first record still has its author, so only that one can equal the whole book.
    QCOMPARE(toBook(*items[0].record, scheme), book);
}

// In contrast to charsets_data, single bad bytes in text that otherwise fits are marked with
// U+FFFD and reported in a warning, and the record is kept. The one refusal here is a wrongly
// named charset.
void FilesTest::badBytesAreMarked_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Scheme>("scheme");
    QTest::addColumn<Charset>("requested");
    QTest::addColumn<QString>("title");    // empty: the record must be refused
    QTest::addColumn<QString>("note");     // in a warning, or in the refusal
    QTest::addColumn<QString>("unadvised"); // advice the refusal must not give
    const QString fffd(QChar(QChar::ReplacementCharacter));
    const Scheme u = Scheme::Rusmarc, m = Scheme::Marc21;
    // Takes a g0 of exactly two characters: with the six blanks after it, field 100 gets the same
    // 36 positions as in rusmarc.
    auto rus = [](const QByteArray& g0, const QByteArray& title) {
        return isoRecord(kUnimarcLeader, {{"100", "  \x1f" "a20050101d2005    k  y0rusy" + g0 + "      ca"},
                                          {"200", "1 \x1f" "a" + title}});
    };
    QTest::newRow("cp1251, undefined byte") << rus("89", cp1251(QStringLiteral("Привет ")) + "\x98 undefined") << u
                                            << Charset::Auto << QStringLiteral("Привет %1 undefined").arg(fffd)
                                            << QStringLiteral("поле 200") << QString();
    // 0xC3 opens a two-byte sequence but a space follows. The one byte becomes U+FFFD, while the
    // space and the word after it survive.
    QTest::newRow("utf-8, stray byte") << rus("50", utf8(QStringLiteral("Привет ")) + "\xc3 " + utf8(QStringLiteral("мир")))
                                       << u << Charset::Auto << QStringLiteral("Привет %1 мир").arg(fffd)
                                       << QStringLiteral("поле 200") << QString();
    // The byte after the second 0x1F should be a subfield code but isn't ASCII. The field is kept
    // and its text, "!", is joined to the subfield before, giving "Привет!".
    const QByteArray strayCode = isoRecord("00000nam a2200000 a 4500",
                                           {{"245", "10\x1f" "a" + utf8(QStringLiteral("Привет")) + "\x1f\xc3" "!"}});
    QTest::newRow("utf-8, stray subfield code") << strayCode << m << Charset::Auto << QStringLiteral("Привет!")
                                                << QStringLiteral("поле 245: код подполя 0xC3") << QString();
    // The same bytes with cp1251 named by the caller. The refusal has to point to UTF-8 and must
    // not recommend the very charset that has just failed.
    QTest::newRow("utf-8 read as cp1251") << strayCode << m << Charset::Cp1251 << QString()
                                          << QStringLiteral("UTF-8") << QStringLiteral("кодировку cp1251");
    // ESC $ 1 switches MARC-8 to its three-byte East Asian set, and nothing switches back. Three
    // bytes 0x7F are no character there and "cd" is too short for one; the expected title has a
    // single U+FFFD for all of it.
    QTest::newRow("marc-8, broken escape") << isoRecord("00000nam  2200000 a 4500", {{"245", "10\x1f" "aab\x1b$1\x7f\x7f\x7f" "cd"}})
                                           << m << Charset::Auto << QStringLiteral("ab") + fffd << QStringLiteral("поле 245")
                                           << QString();
    // ESC ( N selects basic Cyrillic, where Latin capitals stand for small Russian letters, so
    // PRIWET reads as "привет"; ESC ( B returns to ASCII.
    QByteArray caret = isoRecord("00000nam  2200000 a 4500", {{"245", "10\x1f" "a\x1b(NPRIWET\x1b(B"}});
    // Some files print a blank as '^'. It must be treated like a blank, which means MARC-8, and
    // not as an unknown charset.
    caret[9] = '^';
    QTest::newRow("leader/09 ^, marc-8 bytes") << caret << m << Charset::Auto << QStringLiteral("привет") << QString()
                                               << QString();
    QByteArray diacritic = isoRecord("00000nam  2200000 a 4500", {{"245", "10\x1f" "aCaf\xe2" "e"}});
    diacritic[9] = '^';
    QTest::newRow("leader/09 ^, marc-8 diacritic") << diacritic << m << Charset::Auto << QStringLiteral("Café")
                                                   << QString() << QString();
}

void FilesTest::badBytesAreMarked()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Scheme, scheme);
    QFETCH(Charset, requested);
    QFETCH(QString, title);
    QFETCH(QString, note);
    QFETCH(QString, unadvised);
    const QList<ReadItem> items = readAll(bytes, Format::Iso2709, scheme, requested);
    QCOMPARE(items.size(), 1);
    if (title.isEmpty()) {
        QVERIFY(!items[0].record);
        // A refusal row must fill in both note and unadvised. An empty note would match any
        // problem, and an empty unadvised is contained in every string, so the next check would
        // fail.
        QVERIFY2(items[0].problem.contains(note), qPrintable(items[0].problem));
        QVERIFY2(!items[0].problem.contains(unadvised), qPrintable(items[0].problem));
        return;
    }
    QVERIFY2(items[0].record, qPrintable(items[0].problem));
    QCOMPARE(toBook(*items[0].record, scheme).title, title);
    // Rows with an empty note don't look at the warnings at all; they neither require nor forbid
    // them.
    QVERIFY2(note.isEmpty() || items[0].warnings.join(QLatin1Char('\n')).contains(note),
             qPrintable(items[0].warnings.join(QLatin1Char('\n'))));
}

void FilesTest::marcXmlRecordsStandAlone()
{
    // Record 2 holds a byte that is no UTF-8, record 3 is broken XML: each is
    // reported under its own number and the records after them are read.
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<marc:collection xmlns:marc=\"http://www.loc.gov/MARC21/slim\">\n"
        "<marc:record><marc:leader>00000nam a2200000 a 4500</marc:leader>"
        "<marc:datafield tag=\"245\" ind1=\"1\" ind2=\"0\"><marc:subfield code=\"a\">One</marc:subfield></marc:datafield>"
        "</marc:record>\n"
        "<marc:record><marc:leader>00000nam a2200000 a 4500</marc:leader>"
        "<marc:datafield tag=\"245\" ind1=\"1\" ind2=\"0\"><marc:subfield code=\"a\">T\xc3wo</marc:subfield></marc:datafield>"
        "</marc:record>\n"
        "<marc:record><marc:leader>00000nam a2200000 a 4500</marc:leader>"
        "<marc:datafield tag=\"245\" ind1=\"1\" ind2=\"0\"><marc:subfield code=\"a\">Three</marc:datafield>"
        "</marc:record>\n"
        "<marc:record><marc:leader>00000nam a2200000 a 4500</marc:leader>"
        "<marc:datafield tag=\"245\" ind1=\"1\" ind2=\"0\"><marc:subfield code=\"a\">Four</marc:subfield></marc:datafield>"
        "</marc:record>\n</marc:collection>\n";
    const QList<ReadItem> items = readAll(xml, Format::MarcXml, Scheme::Marc21);
    // Four items although the third isn't well-formed: the reader must find the next record by
    // itself, since an XML parser can't continue past such an error.
    QCOMPARE(items.size(), 4);
    QStringList titles;
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(items[i].number, i + 1);
        // A refused record leaves "-" in the list, so one comparison checks both the titles and
        // which record failed.
        titles << (items[i].record ? toBook(*items[i].record, Scheme::Marc21).title : QStringLiteral("-"));
    }
    QCOMPARE(titles, (QStringList{"One", QStringLiteral("T%1wo").arg(QChar(QChar::ReplacementCharacter)), "-", "Four"}));
    QVERIFY(items[1].warnings.join(QLatin1Char(' ')).contains(QStringLiteral("поле 245")));
    QVERIFY(!items[2].problem.isEmpty());
    QCOMPARE(items[3].offset, 6);  // the line it starts on
}

namespace {

// What a reader we did not write says of a file: yaz-marcdump's complaints
// (nothing for a sound file) and xmllint's for MARCXML.
QString outsideComplaints(const QByteArray& bytes, Format format)
{
    QTemporaryFile file;
    // Any non-empty result counts as a complaint, so a failure of the helper itself also fails the
    // test instead of passing as a sound file.
    if (!file.open())
        return QStringLiteral("no temporary file");
    file.write(bytes);
    // Another process opens the file by name, so the bytes have to leave Qt's buffer first. The
    // file is removed when this function returns.
    file.flush();
    QString complaints;
    auto run = [&](const QString& program, const QStringList& args) {
        QProcess p;
        // Complaints may come on standard error, so both channels are merged into the one that is
        // read.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        // Also false when the program could not be started, so a tool that isn't installed makes
        // the tests fail rather than skip the check.
        if (!p.waitForFinished(30000))
            return QStringLiteral("%1 did not finish").arg(program);
        const QString out = QString::fromUtf8(p.readAll()).trimmed();
        // Output is a complaint even with exit code 0, and a non-zero exit is one even without
        // output.
        return p.exitCode() == 0 ? out : QStringLiteral("%1 exit %2: %3").arg(program).arg(p.exitCode()).arg(out);
    };
    if (format == Format::MarcXml) {
        complaints += run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file.fileName()});
        complaints += run(QStringLiteral("yaz-marcdump"), {QStringLiteral("-n"), QStringLiteral("-i"), QStringLiteral("marcxml"), file.fileName()});
    } else {
        // -n suppresses the normal dump, so what remains are the tool's remarks about the record.
        complaints += run(QStringLiteral("yaz-marcdump"), {QStringLiteral("-n"), file.fileName()});
    }
    return complaints;
}

QByteArray written(const QList<Record>& records, Format format, Scheme scheme)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        RecordWriter writer(buffer, format, scheme);
        for (const Record& r : records)
            writer.write(r);
    }
    // Read only after the block above has destroyed the writer, so that its output is complete.
    return buffer.data();
}

} // namespace

void FilesTest::exportsAreValidRecords_data()
{
    QTest::addColumn<QByteArray>("bytes");  // one MARC 21 record in MARC-8 or UTF-8
    QTest::addColumn<QStringList>("expected");  // its fields as they must come back
    // A non-ASCII indicator: the field stays, the indicator is blank.
    QTest::newRow("indicator 0xB2") << isoRecord("00000nam  2200000 a 4500",
                                                  {{"082", "0\xb2\x1f" "a616.07"}, {"245", "10\x1f" "aTitle"}})
                                    << QStringList{"082 0 $a616.07", "245 10$aTitle"};
    // In UTF-8 é is two bytes, so three bytes stand before the first delimiter instead of two. The
    // indicators must come out as "0" and one blank, not shifted into the subfield.
    QTest::newRow("indicator é in utf-8") << isoRecord("00000nam a2200000 a 4500",
                                                        {{"082", "0" + utf8(QStringLiteral("é")) + "\x1f" "a616.07"},
                                                         {"260", "  \x1f" "aParis"}})
                                          << QStringList{"082 0 $a616.07", "260   $aParis"};
    // A lone 0xC3 as subfield code joins its text to the subfield before.
    QTest::newRow("code 0xC3") << isoRecord("00000nam a2200000 a 4500", {{"245", "10\x1f" "aTitle\x1f\xc3" "x"}})
                               << QStringList{"245 10$aTitlex"};
    // Leader 10-11 "32": three indicator positions promised, two written.
    QTest::newRow("leader 32") << isoRecord("00000nam a3200000 a 450 ", {{"245", "10\x1f" "aTitle"}, {"260", "  \x1f" "bPub"}})
                               << QStringList{"245 10$aTitle", "260   $bPub"};
    // Control characters turn into blanks as indicators and vanish from text. An unusable code on
    // the first subfield becomes $a, since there is no earlier subfield to join the text to.
    QTest::newRow("control characters") << isoRecord("00000nam a2200000 a 4500",
                                                     {{"245", "\x01\x02\x1f" "aTi\x07tle"}, {"500", "  \x1f\x05" "note"}})
                                         << QStringList{"245   $aTitle", "500   $anote"};
    // 650 has indicators but no subfield, and the last field has a blank tag. Both are dropped,
    // and the title before them stays.
    QTest::newRow("empty field, blank tag") << isoRecord("00000nam a2200000 a 4500",
                                                         {{"245", "10\x1f" "aTitle"}, {"650", " 0"}, {"   ", "  \x1f" "ax"}})
                                            << QStringList{"245 10$aTitle"};
    // Tags and leader codes the MARCXML schema refuses.
    QTest::newRow("tags 000 and aB1, leader ^") << isoRecord("00000n^m a2200000 ^ 4500",
                                                             {{"000", "x"}, {"aB1", "  \x1f" "ax"}, {"245", "10\x1f" "aTitle"}})
                                                << QStringList{"245 10$aTitle"};
}

void FilesTest::exportsAreValidRecords()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    const QList<ReadItem> items = readAll(bytes, Format::Iso2709, Scheme::Marc21);
    QCOMPARE(items.size(), 1);
    QVERIFY2(items[0].record, qPrintable(items[0].problem));
    // Every row changes something in the record, and the reader must not do so without a warning.
    QVERIFY(!items[0].warnings.isEmpty());
    // marcRecord gives this a default leader, so only its fields are used for comparing.
    const Record expectedRecord = marcRecord(expected);
    QCOMPARE(items[0].record->fields, expectedRecord.fields);
    for (Format format : {Format::Iso2709, Format::MarcXml}) {
        const QByteArray out = written({*items[0].record}, format, Scheme::Marc21);
        QCOMPARE(outsideComplaints(out, format), QString());
        const QList<ReadItem> back = readAll(out, format, Scheme::Marc21);
        QCOMPARE(back.size(), 1);
        QVERIFY2(back[0].record, qPrintable(back[0].problem));
        QCOMPARE(back[0].record->fields, expectedRecord.fields);
        // The writer must put fixed values here whatever the input said: the "leader 32" row came
        // in with "32" at position 10 and "450 " at the end.
        QCOMPARE(back[0].record->leader.mid(10, 2), QStringLiteral("22"));
        QCOMPARE(back[0].record->leader.mid(20, 4), QStringLiteral("4500"));
    }
}

void FilesTest::examplesRoundTrip_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Format>("format");
    const QDir examples(QStringLiteral(ZEBRA_EXAMPLES));
    QTest::newRow("marc21/sample-marc.gz") << examples.filePath(QStringLiteral("marc21/sample-marc.gz")) << Format::Iso2709;
    const QStringList xml = QDir(examples.filePath(QStringLiteral("marcxml")))
                                .entryList({QStringLiteral("collection-*.xml"), QStringLiteral("collection-*.xml.gz")});
    // A wrong path gives an empty list, not an error. Without this check the table would shrink to
    // the one MARC 21 row and still pass.
    QVERIFY(xml.size() >= 5);
    for (const QString& f : xml)
        QTest::newRow(qPrintable(QStringLiteral("marcxml/") + f)) << examples.filePath(QStringLiteral("marcxml/") + f)
                                                                  << Format::MarcXml;
}

void FilesTest::examplesRoundTrip()
{
    // Every record of the MARC files Zebra ships, read and written again in
    // both formats: sound for yaz-marcdump and xmllint, and the records that
    // came in UTF-8 (MARCXML) give back the same data fields, as yaz reads them.
    QFETCH(QString, path);
    QFETCH(Format, format);
    QByteArray bytes;
    if (path.endsWith(QLatin1String(".gz"))) {
        // From here on bytes holds the unpacked file, which the comparison with yaz at the end
        // uses again.
        bytes = gunzip(path);
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
    }
    const QList<ReadItem> items = readAll(bytes, format, Scheme::Marc21);
    QVERIFY(!items.isEmpty());
    QList<Record> records;
    for (const ReadItem& item : items) {
        // These files are expected to be sound throughout, so one refused record fails the row.
        QVERIFY2(item.record, qPrintable(QStringLiteral("%1: %2").arg(item.number).arg(item.problem)));
        records << *item.record;
    }
    for (Format out : {Format::Iso2709, Format::MarcXml}) {
        const QByteArray file = written(records, out, Scheme::Marc21);
        QCOMPARE(outsideComplaints(file, out), QString());
        const QList<ReadItem> back = readAll(file, out, Scheme::Marc21);
        // The counts are compared first, because the loop below indexes both lists by the same
        // position.
        QCOMPARE(back.size(), records.size());
        if (format == Format::MarcXml)
            for (int i = 0; i < back.size(); ++i)
                QCOMPARE(back[i].record->fields, records[i].fields);
    }
    if (format == Format::MarcXml) {
        // Data fields as yaz reads the file that came in and the one we wrote.
        auto dataLines = [](const QByteArray& marc, bool xml) {
            QTemporaryFile f;
            f.open();
            f.write(marc);
            // Flushed for the same reason as in outsideComplaints: yaz-marcdump reads the file by
            // its name.
            f.flush();
            QProcess p;
            QStringList args;
            if (xml)
                args << QStringLiteral("-i") << QStringLiteral("marcxml");
            p.start(QStringLiteral("yaz-marcdump"), args << f.fileName());
            p.waitForFinished(30000);
            QStringList lines;
            // Keeps lines that begin with a three-character tag of 010 or above and a space. That
            // drops the leader line, which has no space at position 3, and the control fields 001
            // to 009; the size check guards at(3).
            for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
                if (l.size() > 4 && l.at(3) == QLatin1Char(' ') && l.left(3) >= QLatin1String("010"))
                    lines << l;
            return lines;
        };
        // The written side is ISO 2709 and the original is MARCXML, hence the different flags.
        // Reading both with the same outside tool catches an error that our reader and writer make
        // alike and that would cancel out in a round trip.
        QCOMPARE(dataLines(written(records, Format::Iso2709, Scheme::Marc21), false), dataLines(bytes, true));
    }
}

// Nothing here needs a window, so the tests run on a core application without a display.
QTEST_GUILESS_MAIN(FilesTest)
#include "tst_files.moc"
