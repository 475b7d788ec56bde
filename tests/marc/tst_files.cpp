// Record files: the real MARC 21 samples (MARC-8) and MARCXML, hand-made
// RUSMARC records in UTF-8 and Windows-1251, charset guesses that must be
// refused, damaged and truncated records, and writing records back.

#include "MarcText.h"
#include "marc/Iso2709.h"
#include "marc/Mapping.h"
#include "marc/RecordFile.h"

#include <QBuffer>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

using namespace marc;

// Byte strings, either built by rusmarc() and isoRecord() or taken from the sample files, go
// through readAll() into a RecordReader, and the tests judge the ReadItems that come out. An
// accepted item carries a record, which toBook() turns into catalogue values for comparison; a
// refused one must carry a problem text instead. The table-driven tests take their bytes and
// expectations from the matching _data slot. The writing test sends records through RecordWriter
// into a buffer and reads them with the same helper.
Q_DECLARE_METATYPE(marc::Scheme)
Q_DECLARE_METATYPE(marc::Charset)

namespace {

// Refused records stay in the list beside the accepted ones, in reading order, so callers can
// count and number both. The buffer is declared before the reader that refers to it and so
// outlives it.
QList<ReadItem> readAll(const QByteArray& bytes, Format format, Scheme scheme, Charset charset = Charset::Auto)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    RecordReader reader(buffer, format, scheme, charset);
    QList<ReadItem> items;
    ReadItem item;
    while (reader.next(item))
        items << item;
    return items;
}

// Runs the external gzip. If it cannot be started the result is simply empty bytes, with no error
// raised here; the item count check in marc21Samples() stands against that.
QByteArray gunzip(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
    p.waitForFinished();
    return p.readAllStandardOutput();
}

QByteArray cp1251(const QString& text)
{
    // Qt 6.4 has no Windows-1251 codec of its own; the table is short.
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // The letters from А to я lie in one unbroken run in both Unicode and Windows-1251, so an
        // offset is enough: И is U+0418 and becomes 0xC0 + 8 = 0xC8. Ё and ё lie outside that run
        // and need their own cases. Other characters, such as é or «, turn into a question mark,
        // so test texts in this charset must keep to ASCII and Russian letters.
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

// Exactly 24 bytes. The zeros at 0-4 and 12-16 hold places for the record length and the data
// address, which isoRecord() overwrites.
const char* kUnimarcLeader = "00000nam  2200000   450 ";

// A small RUSMARC record: 100 declares `g0`, the text fields in `encode`.
QByteArray rusmarc(const QByteArray& g0, const std::function<QByteArray(const QString&)>& encode)
{
    // The text before g0 is 26 characters long, which puts the charset codes at positions 26-29 of
    // 100 $a. Padding to four keeps the tail in place: "50" becomes "50  ", while "0189" fills all
    // four.
    QByteArray general = "20050101d2005    k  y0rusy" + g0.leftJustified(4, ' ') + "    ca";
    // The literals are split after \x1f because a hex escape takes in every hex digit that
    // follows: "\x1fa978" would be read as one oversized character. Only the Cyrillic values go
    // through encode, as the ASCII ones have the same bytes in each charset used here.
    QList<std::pair<QByteArray, QByteArray>> fields = {
        {"001", "RU-1"},
        {"010", "  \x1f" "a978-5-02-013850-9"},
        {"200", "1 \x1f" "a" + encode(QStringLiteral("История России")) + "\x1f" "e" + encode(QStringLiteral("учебник"))},
        {"210", "  \x1f" "a" + encode(QStringLiteral("Москва")) + "\x1f" "c" + encode(QStringLiteral("Наука")) + "\x1f" "d2005"},
        {"700", " 1\x1f" "a" + encode(QStringLiteral("Иванов")) + "\x1f" "b" + encode(QStringLiteral("И. И."))},
    };
    // A null g0 leaves field 100 out altogether, while an empty but non-null one would still write
    // it with blank charset codes. Index 1 places 100 right after 001.
    if (!g0.isNull())
        fields.insert(1, {"100", "  \x1f" "a" + general});
    return isoRecord(kUnimarcLeader, fields);
}

// Has the same signature as cp1251(), so either can be handed to rusmarc() as its encoder.
QByteArray utf8(const QString& s)
{
    return s.toUtf8();
}

} // namespace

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
};

// Each sample record must be accepted and recognised as MARC-8 with no charset named by the
// caller. One record, picked by its control number, is then checked value by value, and the flag
// makes the test fail if that record never turns up.
void FilesTest::marc21Samples()
{
    const QList<ReadItem> items = readAll(gunzip(QStringLiteral(MARC21_SAMPLES)), Format::Iso2709, Scheme::Marc21);
    QVERIFY(items.size() > 20);
    bool found = false;
    for (const ReadItem& item : items) {
        // QVERIFY2 leaves the function on failure, so the dereference below is reached only when
        // there is a record.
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
    QVERIFY(found);
}

// The count is checked first because the later lines index item 0.
void FilesTest::marcXmlSample()
{
    QFile file(QStringLiteral(MARCXML_SAMPLE));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<ReadItem> items = readAll(file.readAll(), Format::MarcXml, Scheme::Marc21);
    QCOMPARE(items.size(), 1);
    QVERIFY(items[0].record);
    const BookDescription b = toBook(*items[0].record, Scheme::Marc21);
    QVERIFY2(b.title.startsWith(QLatin1String("Arithmetic")), qPrintable(b.title));
    QCOMPARE(b.authors.value(0).name, QStringLiteral("Sandburg, Carl"));
}

void FilesTest::charsets_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Scheme>("scheme");
    QTest::addColumn<Charset>("requested");
    QTest::addColumn<QString>("title");  // empty: the record must be refused
    const QString title = QStringLiteral("История России : учебник");
    const Scheme u = Scheme::Rusmarc, m = Scheme::Marc21;

    // In these rows field 100 names the charset and the bytes either agree or contradict it.
    // Windows-1251 assigns a character to nearly every byte value, so UTF-8 read that way gives
    // wrong letters instead of a decoding error; such records must be refused all the same.
    QTest::newRow("100 says utf-8") << rusmarc("50", utf8) << u << Charset::Auto << title;
    QTest::newRow("100 says cp1251") << rusmarc("89", cp1251) << u << Charset::Auto << title;
    QTest::newRow("100 says latin and cp1251") << rusmarc("0189", cp1251) << u << Charset::Auto << title;
    QTest::newRow("100 says latin and cp1251, bytes utf-8") << rusmarc("0189", utf8) << u << Charset::Auto << QString();
    QTest::newRow("100 says utf-8, bytes cp1251") << rusmarc("50", cp1251) << u << Charset::Auto << QString();
    QTest::newRow("100 says cp1251, bytes utf-8") << rusmarc("89", utf8) << u << Charset::Auto << QString();
    // Without field 100, UTF-8 bytes are accepted on their own evidence, but Windows-1251 bytes
    // are refused until the caller names that charset.
    QTest::newRow("no 100, utf-8") << rusmarc(QByteArray(), utf8) << u << Charset::Auto << title;
    QTest::newRow("no 100, cp1251") << rusmarc(QByteArray(), cp1251) << u << Charset::Auto << QString();
    QTest::newRow("no 100, cp1251 named") << rusmarc(QByteArray(), cp1251) << u << Charset::Cp1251 << title;
    // A charset named by the caller outranks field 100, yet the bytes still have to fit it. Here
    // the record and its declaration agree on UTF-8, and naming Windows-1251 must lead to refusal,
    // not to a silent fallback.
    QTest::newRow("cp1251 named, bytes utf-8") << rusmarc("50", utf8) << u << Charset::Cp1251 << QString();
    QTest::newRow("marc-8 named, bytes utf-8") << rusmarc("50", utf8) << u << Charset::Marc8 << QString();
    QTest::newRow("utf-8 named, bytes cp1251") << rusmarc("89", cp1251) << u << Charset::Utf8 << QString();

    // MARC-8 puts the accent before its letter: 0xE2 followed by e must come out as é.
    const QByteArray marc8 = isoRecord("00000nam  2200000 a 4500", {{"245", "10\x1f" "aCaf\xe2" "e society"}});
    QTest::newRow("marc-8 diacritics") << marc8 << m << Charset::Auto << QStringLiteral("Café society");
    const QByteArray utf8Marc = isoRecord("00000nam a2200000 a 4500", {{"245", "10\x1f" "a" + utf8(QStringLiteral("Café society"))}});
    QTest::newRow("leader a, utf-8") << utf8Marc << m << Charset::Auto << QStringLiteral("Café society");
    // Leader position 9 holds "a" for UTF-8 and a blank for MARC-8. Changing that one byte in
    // place keeps the length and addresses valid, so only the charset declaration differs.
    QByteArray blankLeader = utf8Marc;
    blankLeader[9] = ' ';
    QTest::newRow("leader blank, bytes utf-8") << blankLeader << m << Charset::Auto << QString();
    QTest::newRow("leader blank, utf-8 named") << blankLeader << m << Charset::Utf8 << QStringLiteral("Café society");
    // Наука becomes CD E0 F3 EA E0, which is not valid UTF-8, so the "a" in the leader is
    // contradicted by the bytes.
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
    // Refusal still yields one item, with a problem text and no record. If a record is accepted by
    // mistake, the failure message prints it.
    if (title.isEmpty()) {
        QVERIFY2(!items[0].record, qPrintable(items[0].record ? toText(*items[0].record) : QString()));
        QVERIFY(!items[0].problem.isEmpty());
        return;
    }
    QVERIFY2(items[0].record, qPrintable(items[0].problem));
    const BookDescription b = toBook(*items[0].record, scheme);
    QCOMPARE(b.title, title);
    // Every RUSMARC row uses the record from rusmarc(), so its other values can be checked too;
    // the MARC 21 rows hold only a 245.
    if (scheme == Scheme::Rusmarc) {
        QCOMPARE(b.authors.value(0).name, QStringLiteral("Иванов И. И."));
        QCOMPARE(b.publisher, QStringLiteral("Наука"));
        QCOMPARE(b.isbns, QStringList{"9785020138509"});
    }
}

void FilesTest::damagedRecordsAreSkipped_data()
{
    const QByteArray good = rusmarc("50", utf8);
    // Offset 24 + 3 skips the leader and the first tag, so the four-digit length in the first
    // directory entry becomes a non-number.
    QByteArray badDirectory = good;
    badDirectory.replace(24 + 3, 4, "99x9");
    // With six fields the data begins at 24 + 6 * 12 + 1 = 97, so a stated length of 50 ends
    // inside the directory.
    QByteArray wrongLength = good;
    wrongLength.replace(0, 5, "00050");
    // The last byte is the record terminator; the one before it ends the last field.
    QByteArray noFieldEnd = good;
    noFieldEnd[noFieldEnd.size() - 2] = 'x';

    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("damaged");  // numbers of the records refused
    QTest::addColumn<int>("good");
    QTest::newRow("directory") << good + badDirectory + good << QList<int>{2} << 2;
    QTest::newRow("leader length") << good + wrongLength + good << QList<int>{2} << 2;
    QTest::newRow("field end") << noFieldEnd + good << QList<int>{1} << 1;
    QTest::newRow("truncated last") << good + good + good.left(good.size() / 2) << QList<int>{3} << 2;
    QTest::newRow("truncated leader") << good + good.left(3) << QList<int>{2} << 1;
    // Line breaks around records are passed over and produce no item of their own.
    QTest::newRow("line breaks between") << good + "\r\n" + good + "\n" << QList<int>{} << 2;
    // The garbage costs the record behind it as well: one refusal and one good record, not two.
    QTest::newRow("garbage between") << good + "garbage" + good << QList<int>{2} << 1;
}

void FilesTest::damagedRecordsAreSkipped()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, damaged);
    QFETCH(int, good);
    const QList<ReadItem> items = readAll(bytes, Format::Iso2709, Scheme::Rusmarc);
    QList<int> refused;
    int read = 0;
    qint64 lastOffset = -1;
    for (const ReadItem& item : items) {
        // Offsets must grow strictly, which shows that the reader moves on after damage. Starting
        // from -1 lets the first record sit at offset 0.
        QVERIFY(item.offset > lastOffset);
        lastOffset = item.offset;
        if (item.record) {
            ++read;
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
    // The ampersand and angle brackets need escaping in MARCXML, and the non-ASCII letters and
    // quotes exercise the charset written.
    book.title = QStringLiteral("Ёлки & <палки> : «сказки»");
    book.authors = {{QStringLiteral("Müller, Jürgen"), kAuthorCategory}};
    book.year = 1999;
    book.isbns = {QStringLiteral("080442957X")};
    QList<Record> records = {toRecord(book, scheme), toRecord(book, scheme)};
    // Tag 100 carries the charset declaration in RUSMARC and the main author in MARC 21. Without
    // it, the second RUSMARC record must be readable with nothing in 100 to name its charset.
    records[1].fields.removeIf([](const Field& f) { return f.tag == QLatin1String("700") || f.tag == QLatin1String("100"); });

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the writer before the buffer is read, so anything written on
        // destruction is already there.
        RecordWriter writer(buffer, format, scheme);
        for (const Record& r : records)
            writer.write(r);
    }
    const QList<ReadItem> items = readAll(buffer.data(), format, scheme);
    QCOMPARE(items.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(items[i].record, qPrintable(items[i].problem));
        // Only the fields are compared, not the leader.
        QCOMPARE(items[i].record->fields, records[i].fields);
    }
    // Only the first record can equal the book, since the second had fields removed.
    QCOMPARE(toBook(*items[0].record, scheme), book);
}

QTEST_GUILESS_MAIN(FilesTest)
#include "tst_files.moc"
