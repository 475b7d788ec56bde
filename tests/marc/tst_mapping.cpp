// The mapping between MARC records and catalogue records, field by field for
// both schemes, and back: a catalogue record written as MARC reads back the
// same, and a record imported earlier keeps what the catalogue does not hold.

#include "MarcText.h"
#include "marc/Isbn.h"
#include "marc/Mapping.h"

#include <QtTest>

using namespace marc;

// Scheme is a column type in several data tables below, and QtTest stores and fetches cells by
// meta type.
Q_DECLARE_METATYPE(marc::Scheme)

namespace {

// Turns one named field of a book into text, so that a single string column can hold the expected
// value of fields of different types. An absent number comes out as "0", not as an empty string,
// and the rows for missing data rely on that.
QString part(const BookDescription& b, const QString& name)
{
    if (name == QLatin1String("title")) return b.title;
    // Each person becomes name|category and persons are joined by semicolons in list order, so a
    // row checks the category and the order along with the name.
    if (name == QLatin1String("authors")) {
        QStringList list;
        for (const Person& p : b.authors)
            list << p.name + QLatin1Char('|') + p.category;
        return list.join(QLatin1Char(';'));
    }
    if (name == QLatin1String("publisher")) return b.publisher;
    if (name == QLatin1String("year")) return QString::number(b.year);
    if (name == QLatin1String("edition")) return b.edition;
    if (name == QLatin1String("pages")) return QString::number(b.pages);
    if (name == QLatin1String("series")) return b.series.join(QLatin1Char(';'));
    if (name == QLatin1String("headings")) return b.headings.join(QLatin1Char(';'));
    // The order is index, paddingIndex, sign. Empty ones keep their bars, so a record with only an
    // 084 gives "32.973||С50".
    if (name == QLatin1String("index")) return b.index + QLatin1Char('|') + b.paddingIndex + QLatin1Char('|') + b.sign;
    if (name == QLatin1String("summary")) return b.summary;
    if (name == QLatin1String("note")) return b.note;
    if (name == QLatin1String("isbns")) return b.isbns.join(QLatin1Char(';'));
    if (name == QLatin1String("control")) return b.controlNumber;
    // Four values in one string: volumes, copies, inventory numbers, subjects. Bars part the
    // values and semicolons the list entries, as in "т. 1-2|2|100-1;100-2|История;Право".
    if (name == QLatin1String("holdings"))
        return QStringList{b.volumes, QString::number(b.copies), b.inventoryNumbers.join(QLatin1Char(';')),
                           b.subjects.join(QLatin1Char(';'))}
            .join(QLatin1Char('|'));
    // No row expects "?", so a misspelt part name in a toBook row fails instead of passing against
    // an empty value.
    return QStringLiteral("?");
}

// A book with every field that part() knows filled in. The title, publisher and summary must stay
// within the widths that cutsAreReported() shows (199, 50 and 99 characters), or the round trip
// would compare a cut text with the full one.
BookDescription sampleBook()
{
    BookDescription b;
    b.title = QStringLiteral("История России : учебник для вузов");
    // Two plain authors and one person with another category, so writing must keep the role of
    // each as well as the name.
    b.authors = {{QStringLiteral("Иванов И. И."), kAuthorCategory},
                 {QStringLiteral("Петров П. П."), kAuthorCategory},
                 {QStringLiteral("Сидоров С. С."), QStringLiteral("редактор")}};
    b.publisher = QStringLiteral("Наука");
    b.year = 2005;
    b.edition = QStringLiteral("2-е изд., испр.");
    b.pages = 256;
    b.series = {QStringLiteral("Учебники для вузов")};
    b.headings = {QStringLiteral("История"), QStringLiteral("Россия")};
    // The BBK number stands in index and the UDC number in paddingIndex, the reverse of
    // indexesGoByKind(). The round trip demands that each returns to the column it came from.
    b.index = QStringLiteral("63.3(2)");
    b.paddingIndex = QStringLiteral("94(470)");
    b.sign = QStringLiteral("И20");
    b.summary = QStringLiteral("Курс истории от древности до наших дней.");
    b.note = QStringLiteral("Библиогр.: с. 250-255");
    b.isbns = {QStringLiteral("5020138509"), QStringLiteral("9785020138509")};
    b.controlNumber = QStringLiteral("RU-1234");
    b.volumes = QStringLiteral("т. 1: 256 с.; т. 2: 300 с.");
    b.copies = 3;
    b.inventoryNumbers = {QStringLiteral("123456"), QStringLiteral("123457")};
    b.subjects = {QStringLiteral("Отечественная история")};
    return b;
}

} // namespace

// QtTest pairs the slots by name: X_data() fills the table and X() runs once for each of its rows.
// Renaming one of a pair without the other cuts the test off from its data.
class MappingTest : public QObject {
    Q_OBJECT
private slots:
    void toBook_data();
    void toBook();
    void roundTrip_data();
    void roundTrip();
    void originalKeepsWhatTheCatalogueDoesNotHold();
    void listEntriesMatchedIgnoringCaseAreNoEdit_data();
    void listEntriesMatchedIgnoringCaseAreNoEdit();
    void editsKeepWhatTheCatalogueDoesNotHold_data();
    void editsKeepWhatTheCatalogueDoesNotHold();
    void indexesGoByKind_data();
    void indexesGoByKind();
    void cutsAreReported();
    void notBibliographic_data();
    void notBibliographic();
    void isbnForms_data();
    void isbnForms();
};

// Each row gives a scheme, the MARC fields as text, the part to look at and its expected text. A
// field line is the tag, a space, two indicators and then $-coded subfields; control fields such
// as 001 and 008 have their value straight after the tag.
void MappingTest::toBook_data()
{
    QTest::addColumn<Scheme>("scheme");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("expected");
    const Scheme m = Scheme::Marc21, u = Scheme::Rusmarc;

    // The closing " :" and " /" go from the subfields, then $a and $b are joined with " : ". The
    // statement of responsibility in $c is no part of the title.
    QTest::newRow("245 a b, ISBD dropped") << m << QStringList{"245 10$aComputer processing :$bthe proceedings of a workshop /$cby X."}
                                           << "title" << "Computer processing : the proceedings of a workshop";
    QTest::newRow("245 final period") << m << QStringList{"245 14$aThe religious teachers of Greece.$cEdited by A."}
                                      << "title" << "The religious teachers of Greece";
    // A part number and a part name are joined with ". ", after the period of $a and the comma of
    // $n have been taken off.
    QTest::newRow("245 n p") << m << QStringList{"245 00$aCollected works.$nVol. 2,$pLetters."} << "title"
                             << "Collected works. Vol. 2. Letters";
    // 250 characters come back as 199, the width of the title column.
    QTest::newRow("245 cut to the column") << m << QStringList{"245 00$a" + QString(250, QLatin1Char('x'))} << "title"
                                           << QString(199, QLatin1Char('x'));
    QTest::newRow("no 245") << m << QStringList{"100 1 $aSmith, John."} << "title" << "";
    // Titles of honour and dates in $c and $d do not reach the name. The closing comma goes, and
    // so does the period after a full forename, but the period after an initial stays.
    QTest::newRow("100 and 700s") << m
                                  << QStringList{"100 1 $aSmith, George Adam,$cSir,$d1856-1942.", "700 1 $aBruce, F. F.",
                                                 "700 1 $aKirsch, Russell."}
                                  << "authors" << "Smith, George Adam|автор;Bruce, F. F.|автор;Kirsch, Russell|автор";
    // The role may come as a word in $e or a code in $4. "editor" and "trl" get categories of
    // their own, while "joint author" counts as an ordinary author.
    QTest::newRow("700 relators") << m
                                  << QStringList{"700 1 $aFreedman, David Noel,$eeditor.", "700 1 $aHoerauf, Eugene A.,$ejoint author.",
                                                 "700 1 $aNeou, Vivian.$4trl"}
                                  << "authors" << "Freedman, David Noel|редактор;Hoerauf, Eugene A.|автор;Neou, Vivian|переводчик";
    // The main entry is often repeated among the added entries; the same person must be listed
    // once.
    QTest::newRow("repeated person once") << m << QStringList{"100 1 $aSmith, John.", "700 1 $aSmith, John."} << "authors"
                                          << "Smith, John|автор";
    QTest::newRow("260 publisher") << m << QStringList{"260 0 $aNew York :$bSociety of Nuclear Medicine,$c[c1974]"}
                                   << "publisher" << "Society of Nuclear Medicine";
    QTest::newRow("260 year") << m << QStringList{"260 0 $aNew York :$bSociety of Nuclear Medicine,$c[c1974]"} << "year" << "1974";
    // The second indicator of 264 tells the function: 1 is publication, 0 production. The
    // publisher comes from the former, though it stands second here.
    QTest::newRow("264 publication") << m << QStringList{"264  0$bProducer,$c2001", "264  1$bPenguin Books,$c2010."}
                                     << "publisher" << "Penguin Books";
    // With no $c in 260 the year comes from 008, where the first date fills positions 7 to 10:
    // after "760609" and "s" follows 1974.
    QTest::newRow("year from 008") << m << QStringList{"008 760609s1974    nyua     b    10110 eng  ", "260   $bX"} << "year" << "1974";
    // Only the comma goes. Unlike the final period of a title, the one here belongs to the
    // abbreviation and must stay.
    QTest::newRow("abbreviation kept") << m << QStringList{"260   $bKeats Pub.,$cc1980."} << "publisher" << "Keats Pub.";
    QTest::newRow("250") << m << QStringList{"250   $a2nd ed."} << "edition" << "2nd ed.";
    // The number before the page word counts, so the roman-numbered pages are left out and "xiv,
    // 345 p." gives 345.
    QTest::newRow("300") << m << QStringList{"300   $axiv, 345 p. :$bill. ;$c24 cm."} << "pages" << "345";
    QTest::newRow("300 pages word") << m << QStringList{"300   $a1 online resource (256 pages)"} << "pages" << "256";
    // Of several sequences the one next to "p." is taken, not the first number and not the sum:
    // 120, neither 8 nor 128.
    QTest::newRow("300 bracketed") << m << QStringList{"300   $a[8], 120 p."} << "pages" << "120";
    // Volumes, discs, minutes and hours are no page counts.
    QTest::newRow("300 one volume") << m << QStringList{"300   $a1 v."} << "pages" << "0";
    // Neither number is a page count: 8 counts volumes and 10 counts books, so the result is 0.
    QTest::newRow("300 volumes in books") << m << QStringList{"300   $a8 v. in 10 books"} << "pages" << "0";
    QTest::newRow("300 videodisc") << m << QStringList{"300   $a1 videodisc (113 min.)"} << "pages" << "0";
    QTest::newRow("300 hours") << m << QStringList{"300   $a1 sound cassette (3 h)"} << "pages" << "0";
    // Volumes, copies and subjects come from $3, $t and the repeated $x of 852; each 876 adds one
    // inventory number.
    QTest::newRow("852 876 holdings") << m << QStringList{"852   $3т. 1-2$t2$xИстория$xПраво", "876   $a100-1", "876   $a100-2"}
                                      << "holdings" << "т. 1-2|2|100-1;100-2|История;Право";
    // The 490s come before the 440 although the 440 stands first in the record. "Lecture notes"
    // occurs in both and is listed once, without its " ;" and volume number.
    QTest::newRow("490 and 440") << m << QStringList{"440  0$aLecture notes ;$v12", "490 0 $aComputing series", "490 0 $aLecture notes"}
                                 << "series" << "Computing series;Lecture notes";
    // Each 650 gives one heading, made from $a alone. The subdivisions in $x are dropped here,
    // which is why writing back over an original has to keep them.
    QTest::newRow("650 repeated") << m << QStringList{"650  0$aRadioisotope scanning$xData processing$xCongresses.", "650  0$aScintillation cameras."}
                                  << "headings" << "Radioisotope scanning;Scintillation cameras";
    // With both present, UDC from 080 goes to index and BBK from 084 to paddingIndex; the shelf
    // sign is $b of 084.
    QTest::newRow("080 084 sign") << m << QStringList{"080   $a004.4", "084   $a32.973$bС50$2rubbk"} << "index" << "004.4|32.973|С50";
    // A lone 084 moves up into index and leaves paddingIndex empty. From then on index holds a BBK
    // number, a case indexesGoByKind() checks when writing.
    QTest::newRow("084 only") << m << QStringList{"084   $a32.973$bС50"} << "index" << "32.973||С50";
    QTest::newRow("520 cut") << m << QStringList{"520   $a" + QString(120, QLatin1Char('a'))} << "summary" << QString(99, QLatin1Char('a'));
    QTest::newRow("500 first") << m << QStringList{"500   $aIncludes index.", "500   $aSecond note."} << "note" << "Includes index.";
    // Hyphens, the qualifier and the price are dropped, and both numbers are kept in record order.
    QTest::newRow("020 qualified") << m << QStringList{"020   $a0-87983-235-5 (pbk.) :$c$4.95", "020   $a9780879832358"} << "isbns"
                                   << "0879832355;9780879832358";
    // A number in $z is marked invalid in MARC and is not read, and an $a that holds only a
    // qualifier must not leave an empty entry.
    QTest::newRow("020 without ISBN") << m << QStringList{"020   $z(invalid)", "020   $apbk."} << "isbns" << "";
    QTest::newRow("001") << m << QStringList{"001 73090924 //r82"} << "control" << "73090924 //r82";
    QTest::newRow("nothing") << m << QStringList{} << "pages" << "0";

    QTest::newRow("200 a e") << u << QStringList{"200 1 $aИстория России$eучебник для вузов$fИ. И. Иванов"} << "title"
                             << "История России : учебник для вузов";
    // Surname and initials sit in $a and $b and are joined with a space. 700 and 701 are authors;
    // for 702 the code in $4 decides, 340 giving an editor and 730, in the next row, a translator.
    QTest::newRow("700 701 702") << u
                                 << QStringList{"700  1$aИванов$bИ. И.", "701  1$aПетров$bП. П.", "701  1$aКузнецов$bК. К.",
                                                "702  1$aСидоров$bС. С.$4340"}
                                 << "authors" << "Иванов И. И.|автор;Петров П. П.|автор;Кузнецов К. К.|автор;Сидоров С. С.|редактор";
    QTest::newRow("702 translator") << u << QStringList{"702  1$aСмит$bД.$4730"} << "authors" << "Смит Д.|переводчик";
    QTest::newRow("210 publisher") << u << QStringList{"210   $aМосква$cНаука$d2005"} << "publisher" << "Наука";
    QTest::newRow("210 year") << u << QStringList{"210   $aМосква$cНаука$d2005"} << "year" << "2005";
    // The fallback when 210 has no date: $a of field 100 opens with the eight-digit entry date and
    // a type letter, then comes the year, here 2004.
    QTest::newRow("year from 100") << u << QStringList{"100   $a20050101d2004    k  y0rusy50      ca"} << "year" << "2004";
    QTest::newRow("205") << u << QStringList{"205   $a2-е изд., испр."} << "edition" << "2-е изд., испр.";
    QTest::newRow("215") << u << QStringList{"215   $a256 с.$cил."} << "pages" << "256";
    // Leaves are accepted as the page count as they stand, so 48 leaves stay 48 and are not
    // doubled.
    QTest::newRow("215 leaves") << u << QStringList{"215   $a48 л."} << "pages" << "48";
    QTest::newRow("215 volumes") << u << QStringList{"215   $a3 т."} << "pages" << "0";
    // The copy data is spread over two 899 fields and has to be gathered into one book: volumes,
    // copies and subject from the first, the inventory number from the second.
    QTest::newRow("899 holdings") << u << QStringList{"899   $vт. 1$t1$sФизика", "899   $p555"} << "holdings"
                                  << "т. 1|1|555|Физика";
    QTest::newRow("225 repeated") << u << QStringList{"225 2 $aУчебники для вузов", "225 2 $aИстория"} << "series"
                                  << "Учебники для вузов;История";
    QTest::newRow("606 repeated") << u << QStringList{"606 0 $aИстория$xУчебные издания", "606 0 $aРоссия"} << "headings"
                                  << "История;Россия";
    QTest::newRow("675 686 sign") << u << QStringList{"675   $a94(470)", "686   $a63.3(2)$bИ20$2rubbk"} << "index" << "94(470)|63.3(2)|И20";
    QTest::newRow("330") << u << QStringList{"330   $aКурс истории."} << "summary" << "Курс истории.";
    QTest::newRow("300 note") << u << QStringList{"300   $aБиблиогр.: с. 250-255"} << "note" << "Библиогр.: с. 250-255";
    // The tag 300 means different things in the two schemes: extent in MARC 21, a general note in
    // Rusmarc. Here it must not yield pages even though the text looks like a page count.
    QTest::newRow("300 is no page count") << u << QStringList{"300   $a256 с."} << "pages" << "0";
    QTest::newRow("010") << u << QStringList{"010   $a978-5-02-013850-9$bв пер.$d300 р."} << "isbns" << "9785020138509";
    QTest::newRow("001 rusmarc") << u << QStringList{"001 RU\\NLR\\bibl\\123"} << "control" << "RU\\NLR\\bibl\\123";
    // A record with none of the fields asked for gives an empty list, not one blank person.
    QTest::newRow("nothing rusmarc") << u << QStringList{"801  0$aRU"} << "authors" << "";
}

void MappingTest::toBook()
{
    QFETCH(Scheme, scheme);
    QFETCH(QStringList, lines);
    QFETCH(QString, part);
    QFETCH(QString, expected);
    // Both qualifiers are needed: the fetched variable part hides the function, and the slot
    // toBook() hides the function in marc.
    QCOMPARE(::part(marc::toBook(marcRecord(lines), scheme), part), expected);
}

// Three books for each scheme: one with everything, one with a title only, and one with an unusual
// set of persons and indexes.
void MappingTest::roundTrip_data()
{
    QTest::addColumn<Scheme>("scheme");
    QTest::addColumn<BookDescription>("book");
    for (Scheme s : {Scheme::Marc21, Scheme::Rusmarc}) {
        const char* name = s == Scheme::Marc21 ? "marc21" : "rusmarc";
        QTest::newRow(QByteArray(name).append(" full").constData()) << s << sampleBook();
        // Everything but the title stays at its default, so writing must not put in values that
        // read back as data.
        BookDescription bare;
        bare.title = QStringLiteral("Only a title");
        QTest::newRow(QByteArray(name).append(" bare").constData()) << s << bare;
        // The first person is a compiler and no author, so the first place in the list must not
        // turn the category into that of an author.
        BookDescription editorFirst = sampleBook();
        editorFirst.authors = {{QStringLiteral("Сидоров С. С."), QStringLiteral("составитель")},
                               {QStringLiteral("Иванов И. И."), kAuthorCategory}};
        // With both numbers gone the sign has no classification to go with, yet it must survive
        // the way through MARC.
        editorFirst.index.clear();
        editorFirst.paddingIndex.clear();
        QTest::newRow(QByteArray(name).append(" compiler first, sign alone").constData()) << s << editorFirst;
    }
}

// Writes the book as a new record, with no original to lean on, and reads it back. What is lost or
// changed on the way shows up as a difference.
void MappingTest::roundTrip()
{
    QFETCH(Scheme, scheme);
    QFETCH(BookDescription, book);
    const Record r = toRecord(book, scheme);
    BookDescription back = marc::toBook(r, scheme);
    // The order of a book's authors is not kept by the catalogue either.
    auto byName = [](const Person& a, const Person& b) { return a.name < b.name; };
    // Both lists are sorted by name before comparing, since a record groups persons by role and
    // may return them in another order.
    std::sort(back.authors.begin(), back.authors.end(), byName);
    std::sort(book.authors.begin(), book.authors.end(), byName);
    // Comparing part by part first makes a failure show the differing text. The comparison of
    // whole books after the loop covers what the list leaves out, such as the holdings.
    for (const char* name : {"title", "authors", "publisher", "year", "edition", "pages", "series", "headings",
                             "index", "summary", "note", "isbns", "control"})
        QCOMPARE(part(back, QLatin1String(name)), part(book, QLatin1String(name)));
    QCOMPARE(back, book);
    // Tags must not go down from one field to the next. Equal neighbours are allowed because
    // fields repeat.
    for (qsizetype i = 1; i < r.fields.size(); ++i)
        QVERIFY2(r.fields[i - 1].tag <= r.fields[i].tag, qPrintable(toText(r)));
}

// Passes the imported record as the third argument of toRecord(). An unedited book must give
// exactly that record; an edited one may change only what the edit touches.
void MappingTest::originalKeepsWhatTheCatalogueDoesNotHold()
{
    const Record original = marcRecord({"001 80082329", "020   $a0879832355 (pbk.) :$c$4.95",
                                        "100 1 $aSmith, George Adam,$cSir,$d1856-1942.",
                                        "245 10$aFour psalms :$bXXIII, XXXVI, LII, CXXI /$cinterpreted by George Adam Smith.",
                                        "260 0 $aNew Canaan, Conn. :$bKeats Pub.,$cc1980.", "856 4 $uhttp://example.org/x"});
    BookDescription book = marc::toBook(original, Scheme::Marc21);
    // The whole records are compared, so the price in 020, the dates in 100, the punctuation and
    // the 856 link all have to survive, though the book holds none of them.
    QCOMPARE(toRecord(book, Scheme::Marc21, &original), original);

    book.publisher = QStringLiteral("Keats Publishing");
    const Record edited = toRecord(book, Scheme::Marc21, &original);
    QCOMPARE(edited.first("245")->value(QLatin1Char('c')), QStringLiteral("interpreted by George Adam Smith."));
    QCOMPARE(edited.first("100")->values(QLatin1Char('d')), QStringList{"1856-1942."});
    QVERIFY(edited.first("856"));
    // The publisher is replaced inside the existing 260 rather than written as a second one.
    QCOMPARE(edited.all("260").size(), 1);
    // The comma is not in the book's value. It is put back because $c with the date still follows
    // $b.
    QCOMPARE(edited.first("260")->value(QLatin1Char('b')), QStringLiteral("Keats Publishing,"));
    QCOMPARE(marc::toBook(edited, Scheme::Marc21), book);
}

// In each row held equals what the record gives except for letter case, so that nothing but case
// can make the writer see an edit.
void MappingTest::listEntriesMatchedIgnoringCaseAreNoEdit_data()
{
    QTest::addColumn<Scheme>("scheme");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("what");  // the part the catalogue holds in another letter case
    QTest::addColumn<QString>("held");
    const Scheme m = Scheme::Marc21;
    QTest::newRow("author") << m << QStringList{"100 1 $aБУЛГАКОВ, М. А.,$d1891-1940", "245 10$aМастер и Маргарита"}
                            << "author" << "Булгаков, М. А.";
    QTest::newRow("publisher") << m << QStringList{"245 10$aX", "260   $aСанкт-Петербург :$bаст,$c2001"} << "publisher" << "АСТ";
    QTest::newRow("heading") << m << QStringList{"245 10$aX", "650  4$aрусская литература$xСатира"} << "heading"
                             << "Русская литература";
    // Here the 260 is tied to an 880 in another script through $6, and a second 260 has a place
    // but no publisher. Rewriting either would break the link or lose the place.
    QTest::newRow("linked 260s") << m
                                 << QStringList{"245 10$aX", "260   $6880-01$aМосква :$bнаука,$c1999",
                                                "880   $6260-01$aMoskva :$bNauka,$c1999", "260   $aЛенинград"}
                                 << "publisher" << "НАУКА";
    QTest::newRow("rusmarc series") << Scheme::Rusmarc << QStringList{"200 1 $aX", "225 1 $aбиблиотека поэта$v12"}
                                    << "series" << "Библиотека поэта";
}

void MappingTest::listEntriesMatchedIgnoringCaseAreNoEdit()
{
    // The catalogue found each list entry under another spelling of the same
    // name: the record comes back as it came.
    QFETCH(Scheme, scheme);
    QFETCH(QStringList, lines);
    QFETCH(QString, what);
    QFETCH(QString, held);
    const Record original = marcRecord(lines);
    BookDescription book = marc::toBook(original, scheme);
    // Puts the catalogue's spelling in place of the one read. The list branches use entry 0, so
    // the lines of a row must yield at least one such entry, and any name not tested for ends up
    // in series.
    if (what == QLatin1String("author"))
        book.authors[0].name = held;
    else if (what == QLatin1String("publisher"))
        book.publisher = held;
    else if (what == QLatin1String("heading"))
        book.headings[0] = held;
    else
        book.series[0] = held;
    QCOMPARE(toRecord(book, scheme, &original), original);
}

// Each row names one edit, which the test turns into a change of the book. Entries in present and
// absent must match a whole subfield, closing punctuation included.
void MappingTest::editsKeepWhatTheCatalogueDoesNotHold_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("present");  // "tag$code value" the edited record still has
    QTest::addColumn<QStringList>("absent");
    // Only $b of the first 260 changes, from "аст," to "Азбука,". Its $6 link, the linked 880 and
    // the second 260 have to stay.
    QTest::newRow("publisher") << "publisher"
                               << QStringList{"260$6 880-01", "260$a Санкт-Петербург :", "260$b Азбука,", "260$c 2001",
                                              "260$a Москва", "880$a Sankt-Peterburg"}
                               << QStringList{"260$b аст,"};
    QTest::newRow("year") << "year" << QStringList{"260$a Санкт-Петербург :", "260$b аст,", "260$c 2002"} << QStringList{};
    // The single title string is split again at " : " into $a and $b, and $c, which the book does
    // not hold, is kept.
    QTest::newRow("title") << "title" << QStringList{"245$a Мастер :", "245$b роман", "245$c М. Булгаков"}
                           << QStringList{"245$a Мастер и Маргарита"};
    // The new person gets a 700 of their own. The dates of the main author and the role of the
    // person already in 700 must not be disturbed.
    QTest::newRow("author added") << "author added"
                                  << QStringList{"100$d 1891-1940", "700$a Петров, П. П.", "700$e ill."} << QStringList{};
    // The heading removed takes its own 650 with it, while the other keeps the subdivision that
    // the book never saw.
    QTest::newRow("heading removed") << "heading removed" << QStringList{"650$x Сатира"}
                                     << QStringList{"650$a Фантастика"};
    // $a is written anew as a whole, "470 с. :" becoming "480 p.", while illustrations and size
    // stay.
    QTest::newRow("pages") << "pages" << QStringList{"300$a 480 p.", "300$b ил. ;", "300$c 21 см"} << QStringList{};
    // The number already there keeps its binding note, and the new one goes into a subfield of its
    // own.
    QTest::newRow("isbn added") << "isbn added" << QStringList{"020$a 5-17-000000-0 (в пер.)", "020$a 9785170000000"}
                                << QStringList{};
}

void MappingTest::editsKeepWhatTheCatalogueDoesNotHold()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    // One record serves all edits. It has the things an edit could damage: repeated 260 and 650
    // fields, a linked 880, and subfields with no place in the book.
    const Record original = marcRecord({"020   $a5-17-000000-0 (в пер.)", "100 1 $aБулгаков, М. А.,$d1891-1940",
                                        "245 10$aМастер и Маргарита :$bроман /$cМ. Булгаков", "250   $a2-е изд.",
                                        "260   $6880-01$aСанкт-Петербург :$bаст,$c2001", "260   $aМосква",
                                        "300   $a470 с. :$bил. ;$c21 см", "650  4$aРусская литература$xСатира",
                                        "650  4$aФантастика", "700 1 $aИванов, И. И.,$eill.",
                                        "880   $6260-01$aSankt-Peterburg"});
    BookDescription book = marc::toBook(original, Scheme::Marc21);
    // Exactly one field of the book is changed per row. The last branch takes any other name as
    // the ISBN edit, so a new row needs a branch before it.
    if (edit == QLatin1String("publisher"))
        book.publisher = QStringLiteral("Азбука");
    else if (edit == QLatin1String("year"))
        book.year = 2002;
    else if (edit == QLatin1String("title"))
        book.title = QStringLiteral("Мастер : роман");
    else if (edit == QLatin1String("author added"))
        book.authors << Person{QStringLiteral("Петров, П. П."), QStringLiteral("автор")};
    else if (edit == QLatin1String("heading removed"))
        book.headings.removeAll(QStringLiteral("Фантастика"));
    else if (edit == QLatin1String("pages"))
        book.pages = 480;
    else
        book.isbns << QStringLiteral("9785170000000");
    const Record edited = toRecord(book, Scheme::Marc21, &original);
    // Flattens the record to one line per subfield, for example "260$c 2002". Indicators and the
    // order of fields are lost, so this test does not check them.
    QStringList lines;
    for (const Field& f : edited.fields)
        for (const Subfield& x : f.subfields)
            lines << QStringLiteral("%1$%2 %3").arg(f.tag, x.code, x.value);
    for (const QString& line : present)
        QVERIFY2(lines.contains(line), qPrintable(line + QLatin1String(" missing in\n") + toText(edited)));
    for (const QString& line : absent)
        QVERIFY2(!lines.contains(line), qPrintable(line + QLatin1String(" still in\n") + toText(edited)));
    // Keeping the old data must not hide the edit: the edited record has to read back as the
    // edited book.
    QCOMPARE(marc::toBook(edited, Scheme::Marc21), book);
    // A person added to the list must not become a second main entry, as 100 may occur only once
    // in a record.
    QCOMPARE(edited.all(QStringLiteral("100")).size(), 1);
}

// The same book is expected under different tags: 080 and 084 in MARC 21, 675 and 686 in Rusmarc.
// The BBK field names its source in $2 and also carries the sign in $b.
void MappingTest::indexesGoByKind_data()
{
    QTest::addColumn<Scheme>("scheme");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("marc21") << Scheme::Marc21 << QStringList{"080   $a94(470)", "084   $a63.3(2)$bИ20$2rubbk"};
    QTest::newRow("rusmarc") << Scheme::Rusmarc << QStringList{"675   $a94(470)", "686   $a63.3(2)$bИ20$2rubbk"};
}

void MappingTest::indexesGoByKind()
{
    // UDC as UDC, BBK as BBK with its source; read back to the same columns.
    QFETCH(Scheme, scheme);
    QFETCH(QStringList, expected);
    BookDescription book;
    book.title = QStringLiteral("X");
    book.index = QStringLiteral("94(470)");
    book.paddingIndex = QStringLiteral("63.3(2)");
    book.sign = QStringLiteral("И20");
    const Record r = toRecord(book, scheme);
    // Collects the index tags of both schemes, so a field written under the other scheme's tag
    // would show up as an extra one.
    QList<Field> indexes;
    for (const Field& f : r.fields)
        if (f.tag == QLatin1String("080") || f.tag == QLatin1String("084") || f.tag == QLatin1String("675") ||
            f.tag == QLatin1String("686"))
            indexes << f;
    // Whole fields are compared in order, so indicators and subfield codes count as well as the
    // numbers.
    QCOMPARE(indexes, marcRecord(expected).fields);
    QCOMPARE(part(marc::toBook(r, scheme), QStringLiteral("index")), QStringLiteral("94(470)|63.3(2)|И20"));
    // A BBK the source had as its only index stays BBK when edited.
    const Record bbkOnly = marcRecord({"245 10$aX", "084   $a63.3(2)$2rubbk"});
    // The lone 084 is read into index, the column that otherwise goes out as UDC. The original has
    // to tell the writer that this number is BBK.
    BookDescription edited = marc::toBook(bbkOnly, Scheme::Marc21);
    edited.title = QStringLiteral("Y");
    edited.sign = QStringLiteral("И20");
    // The edited title and sign make the record differ from its source, but no 080 may appear for
    // a number that was never UDC.
    QCOMPARE(toRecord(edited, Scheme::Marc21, &bbkOnly).all(QStringLiteral("080")).size(), 0);
}

// toBook() adds a message to its third argument for each text it shortens. Three texts here are
// too long, by 51, 10 and 21 characters, and the heading fits, so it must cause no message.
void MappingTest::cutsAreReported()
{
    const Record r = marcRecord({"245 10$a" + QString(250, QLatin1Char('t')), "260   $b" + QString(60, QLatin1Char('p')),
                                 "520   $a" + QString(120, QLatin1Char('s')), "650  4$aShort"});
    QStringList cuts;
    const BookDescription b = marc::toBook(r, Scheme::Marc21, &cuts);
    QCOMPARE(b.title.size(), kTitleWidth);
    // The list is compared exactly: one message per cut, in the order title, publisher, summary,
    // each with the width kept.
    QCOMPARE(cuts, (QStringList{QStringLiteral("заглавие сокращено до 199 знаков"),
                                QStringLiteral("издательство сокращено до 50 знаков"),
                                QStringLiteral("аннотация сокращена до 99 знаков")}));
    // What was cut is no edit: the full text comes back on export.
    QCOMPARE(toRecord(b, Scheme::Marc21, &r), r);
}

// The kind of record is the letter at position 6 of the leader, counted from 0: "00000nam" gives
// a. The letters a and c are accepted here; z, x and w stand for authority, holdings and
// classification data and are refused.
void MappingTest::notBibliographic_data()
{
    QTest::addColumn<Scheme>("scheme");
    QTest::addColumn<QString>("leader");
    QTest::addColumn<bool>("refused");
    QTest::newRow("marc21 book") << Scheme::Marc21 << "00000nam a2200000 a 4500" << false;
    QTest::newRow("marc21 score") << Scheme::Marc21 << "00000ncm a2200000 a 4500" << false;
    QTest::newRow("marc21 name authority") << Scheme::Marc21 << "00000nz  a2200000n  4500" << true;
    QTest::newRow("marc21 holdings") << Scheme::Marc21 << "00000nx  a2200000   4500" << true;
    QTest::newRow("marc21 classification") << Scheme::Marc21 << "00000nw  a2200000n  4500" << true;
    QTest::newRow("unimarc book") << Scheme::Rusmarc << "00000nam  2200000   450 " << false;
    QTest::newRow("unimarc authority") << Scheme::Rusmarc << "00000cx  a2200000   450 " << true;
}

void MappingTest::notBibliographic()
{
    QFETCH(Scheme, scheme);
    QFETCH(QString, leader);
    QFETCH(bool, refused);
    // The function returns a text, empty when the record is acceptable. Only whether there is one
    // is checked, not its wording.
    QCOMPARE(!marc::notBibliographic(marcRecord({"245 10$aX"}, leader), scheme).isEmpty(), refused);
}

// The forms to search by: the number as typed, cleaned, comes first, then the other length if
// there is one.
void MappingTest::isbnForms_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("forms");
    // The 13-digit form needs a new check digit. For 978087983235, weights 1 and 3 in turn sum to
    // 127, and 3 brings that to 130, so the number ends in 3 where the short one ends in 5.
    QTest::newRow("isbn-10 hyphens") << "0-87983-235-5" << QStringList{"0879832355", "9780879832353"};
    QTest::newRow("isbn-13") << "978-0-87983-235-3" << QStringList{"9780879832353", "0879832355"};
    // A check value of 10 is written X and a small x is raised. It exists only in the short form;
    // the long one ends in a digit.
    QTest::newRow("X check digit") << "0-8044-2957-x" << QStringList{"080442957X", "9780804429573"};
    // Only numbers with the prefix 978 have a ten-digit twin, so a single form is returned.
    QTest::newRow("979 has no isbn-10") << "979-10-90636-07-1" << QStringList{"9791090636071"};
    QTest::newRow("qualified") << "0879832355 (pbk.)" << QStringList{"0879832355", "9780879832353"};
    // Input that is no ISBN is still usable for a search: the hyphens go and the digits come back
    // as the only form.
    QTest::newRow("not an isbn") << "12-34" << QStringList{"1234"};
}

void MappingTest::isbnForms()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, forms);
    QCOMPARE(isbn::searchForms(typed), forms);
}

// Runs with a core application only, so the test needs no display.
QTEST_GUILESS_MAIN(MappingTest)
#include "tst_mapping.moc"
