/*
 * Translates between a MARC record, in MARC 21 or RUSMARC, and the catalogue's flat book
 * description. Reading goes from tags to members, stripping ISBD punctuation and cutting values to
 * the catalogue's widths, with the cuts reported through a per-thread list. Writing works from a
 * table of parts, each tying a set of tags to a comparison and a writer. When an original record
 * is given, it is first read back into a description; parts that compare equal keep their fields,
 * and changed ones are edited in place or rewritten. So a reader, its part table and the in-place
 * editor must agree on tags, subfields and normalisation.
 */
#include "marc/Mapping.h"

#include "marc/Isbn.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace marc {

QString schemeName(Scheme scheme)
{
    return scheme == Scheme::Marc21 ? QStringLiteral("marc21") : QStringLiteral("rusmarc");
}

namespace {
// Strips trailing separators, and with `period` also a final full stop that ends a long enough
// word. Marks inside the text stay, so "Physics : a course /" becomes "Physics : a course".
QString withoutMarks(const QString& text, bool period)
{
    QString s = text.simplified();
    // Runs until a pass removes nothing. "Congresses. ;" first loses the semicolon and the space,
    // which exposes the period; that goes too, and the next pass finds the length unchanged and
    // returns.
    for (;;) {
        const int before = s.size();
        while (!s.isEmpty() && QStringLiteral("/:;=,").contains(s.back()))
            s = s.chopped(1).trimmed();
        // A period after a word ("Congresses.") is ISBD's; after an initial or
        // a short abbreviation ("R.", "Jr.", "Pub.") it belongs to the text.
        if (period && s.endsWith(QLatin1Char('.'))) {
            // Counts the run of letters just before the period. "Congresses." gives 10 and loses
            // it; "Pub." gives 3 and "1." gives 0, so both keep it.
            int start = s.size() - 1;
            while (start > 0 && s.at(start - 1).isLetter())
                --start;
            const int letters = s.size() - 1 - start;
            // A run of four or more letters must also end in lower case, so an acronym such as
            // "USSR." keeps its period. The length test comes first and guarantees that the index
            // size - 2 exists.
            if (letters > 3 && s.at(s.size() - 2).isLower())
                s = s.chopped(1).trimmed();
        }
        if (s.size() == before)
            return s;
    }
}
} // namespace

// The form in which names, titles and list entries are stored and compared. Values that must keep
// a final period, such as the edition, call withoutMarks() with false instead.
QString withoutPunctuation(const QString& text)
{
    return withoutMarks(text, true);
}

int yearOf(const QString& text)
{
    // The lookarounds reject four digits cut out of a longer number: "c1998." gives 1998, while
    // "19985" gives nothing. The first match wins, and 0 stands for no year throughout the
    // mapping.
    static const QRegularExpression re(QStringLiteral("(?<!\\d)([12]\\d{3})(?!\\d)"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

int pagesOf(const QString& text)
{
    // Only a number followed by a page word counts: volumes, discs, minutes
    // and hours are not pages.
    static const QRegularExpression re(
        QStringLiteral("(\\d+)\\]?\\s*(?:pp?\\.|pages?(?!\\p{L})|p(?!\\p{L})|с\\.|с(?!\\p{L})|стр(?!\\p{L})|л\\.)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    int best = 0;
    // The largest count wins rather than the first or the sum: "16 p., 345 p." gives 345. Text
    // with no page word gives 0, which the writers treat as no page count.
    for (auto it = re.globalMatch(text); it.hasNext();)
        best = std::max(best, it.next().captured(1).toInt());
    return best;
}

namespace {

// Where toBook() reports what it had to cut to the catalogue's widths.
thread_local QStringList* tCuts = nullptr;

// `what` is the report line: "%1" the width, or "%1" the start of the value
// and "%2" the width.
QString cut(const QString& text, int width, const char* what)
{
    // Widths are counted in QString's UTF-16 units, and text exactly as long as the width is not a
    // cut. Both exits trim, so the result can be shorter than the width.
    if (text.size() <= width)
        return text.trimmed();
    if (tCuts) {
        // Whether "%2" occurs picks the form. For kEditionCut the width fills %1; for kSeriesCut
        // up to 30 characters of the value and an ellipsis fill %1, and the width fills %2.
        const QString line = QString::fromUtf8(what);
        *tCuts << (line.contains(QLatin1String("%2")) ? line.arg(text.left(30).trimmed() + QChar(0x2026)).arg(width)
                                                      : line.arg(width));
    }
    return text.left(width).trimmed();
}

const char* const kPublisherCut = "издательство сокращено до %1 знаков";
const char* const kEditionCut = "сведения об издании сокращены до %1 знаков";
const char* const kSignCut = "авторский знак сокращён до %1 знаков";
const char* const kSeriesCut = "серия «%1» сокращена до %2 знаков";
const char* const kHeadingCut = "рубрика «%1» сокращена до %2 знаков";
const char* const kVolumesCut = "сведения о томах сокращены до %1 знаков";
const char* const kInventoryCut = "инвентарный номер «%1» сокращён до %2 знаков";
const char* const kSubjectCut = "предмет «%1» сокращён до %2 знаков";

// --- authors' roles

struct Role {
    const char* category;
    const char* marc21Code;
    const char* unimarcCode;
    const char* term;
};

const Role kRoles[] = {
    {"автор", "aut", "070", "author"},
    {"редактор", "edt", "340", "editor"},
    {"составитель", "com", "220", "compiler"},
    {"переводчик", "trl", "730", "translator"},
    {"иллюстратор", "ill", "440", "illustrator"},
};

// Relator terms as MARC 21 catalogues write them in $e, English and Russian.
const std::pair<const char*, const char*> kTerms[] = {
    {"author", "автор"}, {"joint author", "автор"}, {"автор", "автор"},
    {"editor", "редактор"}, {"ed", "редактор"}, {"ред", "редактор"}, {"редактор", "редактор"},
    {"compiler", "составитель"}, {"comp", "составитель"}, {"сост", "составитель"},
    {"составитель", "составитель"},
    {"translator", "переводчик"}, {"tr", "переводчик"}, {"пер", "переводчик"}, {"переводчик", "переводчик"},
    {"illustrator", "иллюстратор"}, {"ill", "иллюстратор"}, {"ил", "иллюстратор"},
    {"иллюстратор", "иллюстратор"},
};

// Null means the category has no code. The MARC 21 writer then puts the category's own text in $e,
// and the RUSMARC writer leaves out $4.
const Role* roleOf(const QString& category)
{
    for (const Role& r : kRoles)
        if (category == QString::fromUtf8(r.category))
            return &r;
    return nullptr;
}

// Coded roles in $4 are tried before written terms in $e, and a field with neither, or with
// unknown ones, counts as an author. For example $4 "340" in RUSMARC and $4 "edt" in MARC 21 both
// give "редактор".
QString categoryOf(const Field& f, Scheme scheme)
{
    for (const QString& code : f.values(QLatin1Char('4'))) {
        for (const Role& r : kRoles)
            if (code.trimmed() == QLatin1String(scheme == Scheme::Marc21 ? r.marc21Code : r.unimarcCode))
                return QString::fromUtf8(r.category);
    }
    for (QString term : f.values(QLatin1Char('e'))) {
        // withoutPunctuation() keeps the period of a short abbreviation, so it is chopped here:
        // "Ed.," becomes "ed." and then "ed", which kTerms maps to "редактор".
        term = withoutPunctuation(term).toLower();
        if (term.endsWith(QLatin1Char('.')))
            term.chop(1);
        for (const auto& [word, category] : kTerms)
            if (term == QString::fromUtf8(word))
                return QString::fromUtf8(category);
    }
    return kAuthorCategory;
}

// Duplicates are looked for after the cut, so the stored form of the name is what counts. An empty
// name adds nobody.
void addPerson(BookDescription& b, const QString& name, const QString& category)
{
    const Person p{cut(name, kReferenceWidth, "имя автора «%1» сокращено до %2 знаков"), category};
    if (!p.name.isEmpty() && !b.authors.contains(p))
        b.authors << p;
}

// Cleans, cuts and only then looks for a duplicate: "Algebra." and "Algebra" make one entry. The
// comparison is case-sensitive, and the order of first appearance is kept.
void addUnique(QStringList& list, const QString& value, int width, const char* what)
{
    const QString v = cut(withoutPunctuation(value), width, what);
    if (!v.isEmpty() && !list.contains(v))
        list << v;
}

// Unlike addUnique(), this leaves punctuation alone, because a trailing mark may be part of the
// number: "12/" stays "12/".
void addInventory(BookDescription& b, const QString& number)
{
    const QString n = cut(number.trimmed(), kInventoryWidth, kInventoryCut);
    if (!n.isEmpty() && !b.inventoryNumbers.contains(n))
        b.inventoryNumbers << n;
}

// --- the parts of a record, each with the tags that hold it

struct Part {
    QStringList tags;
    // toRecord() hands it two descriptions that have been through listKeys(), not the raw book.
    std::function<bool(const BookDescription&, const BookDescription&)> same;
    // Appends fields to a record that starts empty. The third argument matters to the index
    // writers alone; it may be null, as it is for a new record.
    std::function<void(const BookDescription&, Record&, const Record* original)> write;
};

// Lists the catalogue keeps in no particular order compare as sets.
template <typename T>
bool same(const QList<T>& a, const QList<T>& b)
{
    // With the sizes equal, looking in one direction is enough as long as neither list repeats an
    // entry. A book whose headings were merely reordered thus counts as unchanged.
    if (a.size() != b.size())
        return false;
    for (const T& x : a)
        if (!b.contains(x))
            return false;
    return true;
}

// Plain members land here. For two lists the QList overload above is the more specialised one, so
// overload resolution prefers it.
template <typename T>
bool same(const T& a, const T& b)
{
    return a == b;
}

// Builds the comparison of a part from pointers to members: it holds when all the members named
// are equal. For the indexes this means that a change of the sign alone makes the whole part count
// as changed.
template <typename... M>
auto sameMembers(M... members)
{
    return [=](const BookDescription& a, const BookDescription& b) { return (same(a.*members, b.*members) && ...); };
}

// The two indexes: UDC (MARC 21 080, RUSMARC 675) and BBK (084 and 686,
// "$2 rubbk"), the author sign going with the BBK. INDE_ is written as UDC and
// PADDING_INDEX as BBK, which is also the order they are read in, unless the
// record the book came with had the value under the other tag.
void writeIndexes(const BookDescription& d, Record& r, const Record* original, const QString& udcTag,
                  const QString& bbkTag)
{
    // Compares the cleaned $a, the same form the reader stored. Without an original the answer is
    // false, which leaves both values under their usual tags.
    auto heldAs = [&](const QString& value, const QString& tag) {
        if (!original)
            return false;
        for (const Field* f : original->all(tag))
            if (withoutPunctuation(f->value(QLatin1Char('a'))) == value)
                return true;
        return false;
    };
    QStringList udc, bbk;
    // Moves a value only when the original had it under the other tag and not under its usual one.
    // A MARC 21 record with a single 084 is read into `index`, since that is the first value
    // found; this test sends it back to 084 instead of 080.
    if (!d.index.isEmpty())
        (heldAs(d.index, bbkTag) && !heldAs(d.index, udcTag) ? bbk : udc) << d.index;
    // The mirror case: of two 080 fields the second is read into `paddingIndex`, and it returns to
    // 080.
    if (!d.paddingIndex.isEmpty())
        (heldAs(d.paddingIndex, udcTag) && !heldAs(d.paddingIndex, bbkTag) ? udc : bbk) << d.paddingIndex;
    for (const QString& v : udc)
        r.addData(udcTag).subfields << Subfield{QLatin1Char('a'), v};
    // A sign without any BBK value still needs a field to stand in. The empty entry yields one
    // that has $b and $2 but no $a.
    if (bbk.isEmpty() && !d.sign.isEmpty())
        bbk << QString();
    for (qsizetype i = 0; i < bbk.size(); ++i) {
        Field& f = r.addData(bbkTag);
        if (!bbk[i].isEmpty())
            f.subfields << Subfield{QLatin1Char('a'), bbk[i]};
        // One sign serves the whole book, so it goes on the first BBK field; the readers take the
        // first sign that is not empty.
        if (i == 0 && !d.sign.isEmpty())
            f.subfields << Subfield{QLatin1Char('b'), d.sign};
        f.subfields << Subfield{QLatin1Char('2'), QStringLiteral("rubbk")};
    }
}

// Inventory numbers and subjects compare in any order, volumes and copies exactly. They form one
// part because a change in one of them rewrites the holdings fields as a whole.
bool holdingsSame(const BookDescription& x, const BookDescription& y)
{
    return x.volumes == y.volumes && x.copies == y.copies && same(x.inventoryNumbers, y.inventoryNumbers) &&
           same(x.subjects, y.subjects);
}

// --- MARC 21

BookDescription fromMarc21(const Record& r)
{
    BookDescription b;
    b.controlNumber = cut(r.control(QStringLiteral("001")), kReferenceWidth, "контрольный номер сокращён до %1 знаков");
    for (const Field* f : r.all(QStringLiteral("020")))
        if (const QString i = isbn::clean(f->value(QLatin1Char('a'))); !i.isEmpty() && !b.isbns.contains(i))
            b.isbns << i;

    if (const Field* f = r.first(QStringLiteral("245"))) {
        // Folds the subfields into one line: $a "Physics :", $b "a course /" and $n "Part 2"
        // become "Physics : a course. Part 2". $n and $p follow in the order the record has them,
        // so both are walked in one loop.
        QString title = withoutPunctuation(f->values(QLatin1Char('a')).join(QLatin1Char(' ')));
        if (const QString sub = withoutPunctuation(f->value(QLatin1Char('b'))); !sub.isEmpty())
            title += QStringLiteral(" : ") + sub;
        for (const Subfield& s : f->subfields)
            if (s.code == QLatin1Char('n') || s.code == QLatin1Char('p'))
                if (const QString part = withoutPunctuation(s.value); !part.isEmpty())
                    title += QStringLiteral(". ") + part;
        b.title = cut(title, kTitleWidth, "заглавие сокращено до %1 знаков");
    }

    // The main entry is read before the added ones, so its person comes first in the list; the
    // writers look at that position when they choose the main entry.
    if (const Field* f = r.first(QStringLiteral("100")))
        addPerson(b, withoutPunctuation(f->value(QLatin1Char('a'))), categoryOf(*f, Scheme::Marc21));
    for (const Field* f : r.all(QStringLiteral("700")))
        addPerson(b, withoutPunctuation(f->value(QLatin1Char('a'))), categoryOf(*f, Scheme::Marc21));

    const Field* imprint = r.first(QStringLiteral("260"));
    if (!imprint) {
        // Used when there is no 260. The first 264 is a fallback, and one with second indicator 1,
        // the publication statement, replaces it: indicators 4 then 1 select the second field.
        // imprintOf() must make the same choice, or edits would go to another field.
        for (const Field* f : r.all(QStringLiteral("264")))
            if (!imprint || f->ind2 == QLatin1Char('1'))
                imprint = f;
    }
    if (imprint) {
        b.publisher = cut(withoutPunctuation(imprint->value(QLatin1Char('b'))), kReferenceWidth, kPublisherCut);
        b.year = yearOf(imprint->value(QLatin1Char('c')));
    }
    // Characters 7 to 10 of 008 hold the first date. A field that is too short, or a date such as
    // "19uu", has no four digits in a row and leaves the year at 0.
    if (b.year == 0)
        b.year = yearOf(r.control(QStringLiteral("008")).mid(7, 4));

    // The period is kept here, since "3rd edition." would otherwise lose the mark that the record
    // has.
    if (const Field* f = r.first(QStringLiteral("250")))
        b.edition = cut(withoutMarks(f->value(QLatin1Char('a')), false), kReferenceWidth, kEditionCut);
    if (const Field* f = r.first(QStringLiteral("300")))
        b.pages = pagesOf(f->value(QLatin1Char('a')));
    // 490 comes before 440, and a series present in both is taken once.
    for (const char* tag : {"490", "440"})
        for (const Field* f : r.all(QLatin1String(tag)))
            addUnique(b.series, f->value(QLatin1Char('a')), kReferenceWidth, kSeriesCut);
    for (const Field* f : r.all(QStringLiteral("650")))
        addUnique(b.headings, f->value(QLatin1Char('a')), kReferenceWidth, kHeadingCut);

    // Position decides the member: the first distinct value becomes `index`, the second
    // `paddingIndex`, whichever tag they came from. The same value under both tags counts once,
    // further values are not taken, and value() gives an empty string where the list is too short.
    QStringList indexes;
    for (const char* tag : {"080", "084"})
        for (const Field* f : r.all(QLatin1String(tag))) {
            addUnique(indexes, f->value(QLatin1Char('a')), kTextWidth, "индекс «%1» сокращён до %2 знаков");
            // The third character tells 084 from 080; the sign is taken from BBK fields alone.
            if (tag[2] == '4' && b.sign.isEmpty())
                b.sign = cut(withoutPunctuation(f->value(QLatin1Char('b'))), kReferenceWidth, kSignCut);
        }
    b.index = indexes.value(0);
    b.paddingIndex = indexes.value(1);

    if (const Field* f = r.first(QStringLiteral("520")))
        b.summary = cut(f->value(QLatin1Char('a')).simplified(), kTextWidth, "аннотация сокращена до %1 знаков");
    if (const Field* f = r.first(QStringLiteral("500")))
        b.note = cut(f->value(QLatin1Char('a')).simplified(), kTextWidth, "примечание сокращено до %1 знаков");

    // Several 852 fields merge into one set of holdings: the first volumes text that is not empty,
    // the first positive copy count, and the subjects of all. A $t that is not a number, or is
    // negative, becomes 0, so the next field gets its turn.
    for (const Field* f : r.all(QStringLiteral("852"))) {
        if (b.volumes.isEmpty())
            b.volumes = cut(f->value(QLatin1Char('3')).simplified(), kVolumesWidth, kVolumesCut);
        if (b.copies == 0)
            b.copies = std::max(0, f->value(QLatin1Char('t')).trimmed().toInt());
        for (const QString& x : f->values(QLatin1Char('x')))
            addUnique(b.subjects, x, kSubjectWidth, kSubjectCut);
    }
    for (const Field* f : r.all(QStringLiteral("876")))
        addInventory(b, f->value(QLatin1Char('a')));
    return b;
}

// The writing side of fromMarc21(). What a writer puts out must read back to the same member, so
// the separators added here are ones the reader strips or splits on.
QList<Part> marc21Parts()
{
    const QChar a = QLatin1Char('a'), b = QLatin1Char('b');
    return {
        {{QStringLiteral("001")}, sameMembers(&BookDescription::controlNumber),
         [](const BookDescription& d, Record& r, const Record*) {
             if (!d.controlNumber.isEmpty())
                 r.addControl(QStringLiteral("001"), d.controlNumber);
         }},
        {{QStringLiteral("020")}, sameMembers(&BookDescription::isbns),
         [a](const BookDescription& d, Record& r, const Record*) {
             for (const QString& i : d.isbns)
                 r.addData(QStringLiteral("020")).subfields << Subfield{a, i};
         }},
        {{QStringLiteral("080"), QStringLiteral("084")},
         sameMembers(&BookDescription::index, &BookDescription::paddingIndex, &BookDescription::sign),
         [](const BookDescription& d, Record& r, const Record* o) {
             writeIndexes(d, r, o, QStringLiteral("080"), QStringLiteral("084"));
         }},
        {{QStringLiteral("100"), QStringLiteral("700")}, sameMembers(&BookDescription::authors),
         [a](const BookDescription& d, Record& r, const Record*) {
             // 100 goes to the first person of the list and only if that person is an author. With
             // an editor first and an author second, both are written as 700.
             bool main = true;
             for (const Person& p : d.authors) {
                 const bool author = p.category == kAuthorCategory;
                 Field& f = r.addData(main && author ? QStringLiteral("100") : QStringLiteral("700"), QLatin1Char('1'));
                 main = false;
                 f.subfields << Subfield{a, p.name};
                 if (!author) {
                     const Role* role = roleOf(p.category);
                     f.subfields << Subfield{QLatin1Char('e'), role ? QString::fromLatin1(role->term) : p.category};
                     if (role)
                         f.subfields << Subfield{QLatin1Char('4'), QString::fromLatin1(role->marc21Code)};
                 }
             }
         }},
        {{QStringLiteral("245")}, sameMembers(&BookDescription::title),
         [a, b](const BookDescription& d, Record& r, const Record*) {
             if (d.title.isEmpty())
                 return;
             // The first indicator tells whether the record has a 100 entry, so this test has to
             // match the condition used by the authors' writer above.
             const bool entry = !d.authors.isEmpty() && d.authors.first().category == kAuthorCategory;
             Field& f = r.addData(QStringLiteral("245"), entry ? QLatin1Char('1') : QLatin1Char('0'), QLatin1Char('0'));
             // Splits at the first " : ", which is three characters long: "Physics : a course :
             // notes" gives $a "Physics :" and $b "a course : notes". A separator at position 0
             // does not split, as $a would be empty.
             const int colon = d.title.indexOf(QStringLiteral(" : "));
             if (colon > 0) {
                 f.subfields << Subfield{a, d.title.left(colon) + QStringLiteral(" :")}
                             << Subfield{b, d.title.mid(colon + 3)};
             } else {
                 f.subfields << Subfield{a, d.title};
             }
         }},
        {{QStringLiteral("250")}, sameMembers(&BookDescription::edition),
         [a](const BookDescription& d, Record& r, const Record*) {
             if (!d.edition.isEmpty())
                 r.addData(QStringLiteral("250")).subfields << Subfield{a, d.edition};
         }},
        {{QStringLiteral("260"), QStringLiteral("264")},
         sameMembers(&BookDescription::publisher, &BookDescription::year),
         [b](const BookDescription& d, Record& r, const Record*) {
             if (d.publisher.isEmpty() && d.year == 0)
                 return;
             Field& f = r.addData(QStringLiteral("260"));
             // The comma belongs to the punctuation before $c, so it is added only when a year
             // follows. Reading removes it again.
             if (!d.publisher.isEmpty())
                 f.subfields << Subfield{b, d.year ? d.publisher + QLatin1Char(',') : d.publisher};
             if (d.year)
                 f.subfields << Subfield{QLatin1Char('c'), QString::number(d.year)};
         }},
        {{QStringLiteral("300")}, sameMembers(&BookDescription::pages),
         [a](const BookDescription& d, Record& r, const Record*) {
             if (d.pages > 0)
                 r.addData(QStringLiteral("300")).subfields << Subfield{a, QStringLiteral("%1 p.").arg(d.pages)};
         }},
        {{QStringLiteral("440"), QStringLiteral("490")}, sameMembers(&BookDescription::series),
         [a](const BookDescription& d, Record& r, const Record*) {
             for (const QString& s : d.series)
                 r.addData(QStringLiteral("490"), QLatin1Char('0')).subfields << Subfield{a, s};
         }},
        {{QStringLiteral("500")}, sameMembers(&BookDescription::note),
         [a](const BookDescription& d, Record& r, const Record*) {
             if (!d.note.isEmpty())
                 r.addData(QStringLiteral("500")).subfields << Subfield{a, d.note};
         }},
        {{QStringLiteral("520")}, sameMembers(&BookDescription::summary),
         [a](const BookDescription& d, Record& r, const Record*) {
             if (!d.summary.isEmpty())
                 r.addData(QStringLiteral("520")).subfields << Subfield{a, d.summary};
         }},
        {{QStringLiteral("650")}, sameMembers(&BookDescription::headings),
         [a](const BookDescription& d, Record& r, const Record*) {
             for (const QString& h : d.headings)
                 r.addData(QStringLiteral("650"), QLatin1Char(' '), QLatin1Char('4')).subfields << Subfield{a, h};
         }},
        {{QStringLiteral("852"), QStringLiteral("876")}, holdingsSame,
         [](const BookDescription& d, Record& r, const Record*) {
             // A book that has inventory numbers alone gets no 852, just one 876 for each number.
             if (!d.volumes.isEmpty() || d.copies > 0 || !d.subjects.isEmpty()) {
                 Field& f = r.addData(QStringLiteral("852"));
                 if (!d.volumes.isEmpty())
                     f.subfields << Subfield{QLatin1Char('3'), d.volumes};
                 if (d.copies > 0)
                     f.subfields << Subfield{QLatin1Char('t'), QString::number(d.copies)};
                 for (const QString& x : d.subjects)
                     f.subfields << Subfield{QLatin1Char('x'), x};
             }
             for (const QString& n : d.inventoryNumbers)
                 r.addData(QStringLiteral("876")).subfields << Subfield{QLatin1Char('a'), n};
         }},
    };
}

// --- RUSMARC

QString unimarcName(const Field& f)
{
    const QString surname = withoutPunctuation(f.value(QLatin1Char('a')));
    const QString rest = withoutPunctuation(f.value(QLatin1Char('b')));
    return rest.isEmpty() ? surname : surname + QLatin1Char(' ') + rest;
}

// The same description as fromMarc21() builds, from RUSMARC tags. Both must clean and cut alike,
// since later comparisons rely on the stored forms.
BookDescription fromRusmarc(const Record& r)
{
    BookDescription b;
    b.controlNumber = cut(r.control(QStringLiteral("001")), kReferenceWidth, "контрольный номер сокращён до %1 знаков");
    for (const Field* f : r.all(QStringLiteral("010")))
        if (const QString i = isbn::clean(f->value(QLatin1Char('a'))); !i.isEmpty() && !b.isbns.contains(i))
            b.isbns << i;

    if (const Field* f = r.first(QStringLiteral("200"))) {
        // Repeated $a values are joined with " ; " and each $e follows with " : ", so two titles
        // and one addition read "A ; B : c". Parts that are empty after cleaning leave no stray
        // separator.
        QStringList titles;
        for (const QString& t : f->values(QLatin1Char('a')))
            if (const QString c = withoutPunctuation(t); !c.isEmpty())
                titles << c;
        QString title = titles.join(QStringLiteral(" ; "));
        for (const QString& e : f->values(QLatin1Char('e')))
            if (const QString c = withoutPunctuation(e); !c.isEmpty())
                title += QStringLiteral(" : ") + c;
        b.title = cut(title, kTitleWidth, "заглавие сокращено до %1 знаков");
    }

    // Tag order, not record order, sets the order of the people: the main author, the other
    // authors, then the remaining roles.
    for (const char* tag : {"700", "701", "702"})
        for (const Field* f : r.all(QLatin1String(tag)))
            addPerson(b, unimarcName(*f), categoryOf(*f, Scheme::Rusmarc));

    if (const Field* f = r.first(QStringLiteral("210"))) {
        b.publisher = cut(withoutPunctuation(f->value(QLatin1Char('c'))), kReferenceWidth, kPublisherCut);
        b.year = yearOf(f->value(QLatin1Char('d')));
    }
    // Falls back on the coded date at offset 9 of 100 $a, just after the eight-digit entry date
    // and the one-letter date type that generalData() writes.
    if (b.year == 0)
        if (const Field* f = r.first(QStringLiteral("100")))
            b.year = yearOf(f->value(QLatin1Char('a')).mid(9, 4));

    if (const Field* f = r.first(QStringLiteral("205")))
        b.edition = cut(withoutMarks(f->value(QLatin1Char('a')), false), kReferenceWidth, kEditionCut);
    if (const Field* f = r.first(QStringLiteral("215")))
        b.pages = pagesOf(f->value(QLatin1Char('a')));
    for (const Field* f : r.all(QStringLiteral("225")))
        addUnique(b.series, f->value(QLatin1Char('a')), kReferenceWidth, kSeriesCut);
    for (const Field* f : r.all(QStringLiteral("606")))
        addUnique(b.headings, f->value(QLatin1Char('a')), kReferenceWidth, kHeadingCut);

    QStringList indexes;
    for (const char* tag : {"675", "686"})
        for (const Field* f : r.all(QLatin1String(tag))) {
            addUnique(indexes, f->value(QLatin1Char('a')), kTextWidth, "индекс «%1» сокращён до %2 знаков");
            // The second character tells 686 from 675.
            if (tag[1] == '8' && b.sign.isEmpty())
                b.sign = cut(withoutPunctuation(f->value(QLatin1Char('b'))), kReferenceWidth, kSignCut);
        }
    b.index = indexes.value(0);
    b.paddingIndex = indexes.value(1);

    if (const Field* f = r.first(QStringLiteral("330")))
        b.summary = cut(f->value(QLatin1Char('a')).simplified(), kTextWidth, "аннотация сокращена до %1 знаков");
    if (const Field* f = r.first(QStringLiteral("300")))
        b.note = cut(f->value(QLatin1Char('a')).simplified(), kTextWidth, "примечание сокращено до %1 знаков");

    // A single tag holds everything that MARC 21 spreads over 852 and 876. Inventory numbers are
    // gathered from each 899, whether or not the same field also has copies.
    for (const Field* f : r.all(QStringLiteral("899"))) {
        if (b.volumes.isEmpty())
            b.volumes = cut(f->value(QLatin1Char('v')).simplified(), kVolumesWidth, kVolumesCut);
        if (b.copies == 0)
            b.copies = std::max(0, f->value(QLatin1Char('t')).trimmed().toInt());
        for (const QString& x : f->values(QLatin1Char('s')))
            addUnique(b.subjects, x, kSubjectWidth, kSubjectCut);
        for (const QString& n : f->values(QLatin1Char('p')))
            addInventory(b, n);
    }
    return b;
}

void addUnimarcPerson(Record& r, const QString& tag, const Person& p, const Role* role)
{
    Field& f = r.addData(tag, QLatin1Char(' '), QLatin1Char('1'));
    // "Иванов И. И." is entry element and initials; a name written with a
    // comma ("Müller, Jürgen") stays whole, so it reads back as it was.
    const int blank = p.name.contains(QLatin1Char(',')) ? -1 : p.name.indexOf(QLatin1Char(' '));
    if (blank > 0) {
        f.subfields << Subfield{QLatin1Char('a'), p.name.left(blank)} << Subfield{QLatin1Char('b'), p.name.mid(blank + 1)};
    } else {
        f.subfields << Subfield{QLatin1Char('a'), p.name};
    }
    if (role)
        f.subfields << Subfield{QLatin1Char('4'), QString::fromLatin1(role->unimarcCode)};
}

// The writing side of fromRusmarc(). The order of the parts is free, because toRecord() sorts a
// new record by tag and places changed fields by position in an existing one.
QList<Part> rusmarcParts()
{
    const QChar a = QLatin1Char('a'), b = QLatin1Char('b');
    return {
        {{QStringLiteral("001")}, sameMembers(&BookDescription::controlNumber),
         [](const BookDescription& d, Record& r, const Record*) {
             if (!d.controlNumber.isEmpty())
                 r.addControl(QStringLiteral("001"), d.controlNumber);
         }},
        {{QStringLiteral("010")}, sameMembers(&BookDescription::isbns),
         [a](const BookDescription& d, Record& r, const Record*) {
             for (const QString& i : d.isbns)
                 r.addData(QStringLiteral("010")).subfields << Subfield{a, i};
         }},
        {{QStringLiteral("200")}, sameMembers(&BookDescription::title),
         [a](const BookDescription& d, Record& r, const Record*) {
             if (d.title.isEmpty())
                 return;
             Field& f = r.addData(QStringLiteral("200"), QLatin1Char('1'));
             // The same split as in MARC 21, but $a gets no trailing colon.
             const int colon = d.title.indexOf(QStringLiteral(" : "));
             if (colon > 0)
                 f.subfields << Subfield{a, d.title.left(colon)} << Subfield{QLatin1Char('e'), d.title.mid(colon + 3)};
             else
                 f.subfields << Subfield{a, d.title};
         }},
        {{QStringLiteral("205")}, sameMembers(&BookDescription::edition),
         [a](const BookDescription& d, Record& r, const Record*) {
             if (!d.edition.isEmpty())
                 r.addData(QStringLiteral("205")).subfields << Subfield{a, d.edition};
         }},
        {{QStringLiteral("210")}, sameMembers(&BookDescription::publisher, &BookDescription::year),
         [](const BookDescription& d, Record& r, const Record*) {
             if (d.publisher.isEmpty() && d.year == 0)
                 return;
             Field& f = r.addData(QStringLiteral("210"));
             if (!d.publisher.isEmpty())
                 f.subfields << Subfield{QLatin1Char('c'), d.publisher};
             if (d.year)
                 f.subfields << Subfield{QLatin1Char('d'), QString::number(d.year)};
         }},
        {{QStringLiteral("215")}, sameMembers(&BookDescription::pages),
         [a](const BookDescription& d, Record& r, const Record*) {
             if (d.pages > 0)
                 r.addData(QStringLiteral("215")).subfields << Subfield{a, QStringLiteral("%1 с.").arg(d.pages)};
         }},
        {{QStringLiteral("225")}, sameMembers(&BookDescription::series),
         [a](const BookDescription& d, Record& r, const Record*) {
             for (const QString& s : d.series)
                 r.addData(QStringLiteral("225"), QLatin1Char('2')).subfields << Subfield{a, s};
         }},
        {{QStringLiteral("300")}, sameMembers(&BookDescription::note),
         [a](const BookDescription& d, Record& r, const Record*) {
             if (!d.note.isEmpty())
                 r.addData(QStringLiteral("300")).subfields << Subfield{a, d.note};
         }},
        {{QStringLiteral("330")}, sameMembers(&BookDescription::summary),
         [a](const BookDescription& d, Record& r, const Record*) {
             if (!d.summary.isEmpty())
                 r.addData(QStringLiteral("330")).subfields << Subfield{a, d.summary};
         }},
        {{QStringLiteral("606")}, sameMembers(&BookDescription::headings),
         [a](const BookDescription& d, Record& r, const Record*) {
             for (const QString& h : d.headings)
                 r.addData(QStringLiteral("606"), QLatin1Char('0')).subfields << Subfield{a, h};
         }},
        {{QStringLiteral("675"), QStringLiteral("686")},
         sameMembers(&BookDescription::index, &BookDescription::paddingIndex, &BookDescription::sign),
         [](const BookDescription& d, Record& r, const Record* o) {
             writeIndexes(d, r, o, QStringLiteral("675"), QStringLiteral("686"));
         }},
        {{QStringLiteral("899")}, holdingsSame,
         [](const BookDescription& d, Record& r, const Record*) {
             // The holdings share one 899, and each inventory number then gets an 899 of its own.
             // The reader merges them again.
             if (!d.volumes.isEmpty() || d.copies > 0 || !d.subjects.isEmpty()) {
                 Field& f = r.addData(QStringLiteral("899"));
                 if (!d.volumes.isEmpty())
                     f.subfields << Subfield{QLatin1Char('v'), d.volumes};
                 if (d.copies > 0)
                     f.subfields << Subfield{QLatin1Char('t'), QString::number(d.copies)};
                 for (const QString& x : d.subjects)
                     f.subfields << Subfield{QLatin1Char('s'), x};
             }
             for (const QString& n : d.inventoryNumbers)
                 r.addData(QStringLiteral("899")).subfields << Subfield{QLatin1Char('p'), n};
         }},
        {{QStringLiteral("700"), QStringLiteral("701"), QStringLiteral("702")}, sameMembers(&BookDescription::authors),
         [](const BookDescription& d, Record& r, const Record*) {
             bool main = true;
             for (const Person& p : d.authors) {
                 const bool author = p.category == kAuthorCategory;
                 addUnimarcPerson(r, !author ? QStringLiteral("702") : main ? QStringLiteral("700") : QStringLiteral("701"),
                                  p, author ? nullptr : roleOf(p.category));
                 // The main place stays open until an author takes it. An editor followed by
                 // authors A and B gives 702, 700 and 701; in MARC 21 the leading editor would
                 // have used the place up.
                 main = main && !author;
             }
         }},
    };
}

// General processing data of a new RUSMARC record: entry date, year, Russian
// cataloguing, UTF-8.
QString generalData(int year)
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('d') +
           (year > 0 ? QString::number(year).rightJustified(4, QLatin1Char('0')) : QStringLiteral("    ")) +
           QStringLiteral("    ") + QStringLiteral("   ") + QStringLiteral("y0rusy50      ca");
}

} // namespace

BookDescription toBook(const Record& record, Scheme scheme, QStringList* cuts)
{
    // The previous list is put back after the reading, so a nested call does not end the reporting
    // of the outer one. A null `cuts` silences the reading.
    QStringList* const outer = tCuts;
    tCuts = cuts;
    const Record r = composed(record);
    BookDescription b = scheme == Scheme::Marc21 ? fromMarc21(r) : fromRusmarc(r);
    tCuts = outer;
    return b;
}

namespace {

// The comparison form: " аст " and "АСТ" give the same key. It is for matching and is not written
// to a record.
QString keyOf(const QString& value)
{
    return value.simplified().toUpper();
}

// The book as the catalogue's lists match it: an entry found whatever its
// letter case and spacing is the same entry, so an export does not take
// "аст" matched to "АСТ" for an edit of the record.
BookDescription listKeys(BookDescription b)
{
    for (QString* v : {&b.publisher, &b.edition, &b.sign})
        *v = keyOf(*v);
    for (Person& p : b.authors) {
        p.name = keyOf(p.name);
        p.category = keyOf(p.category);
    }
    for (QStringList* list : {&b.series, &b.headings, &b.subjects})
        for (QString& v : *list)
            v = keyOf(v);
    return b;
}

} // namespace

namespace {

// --- edits made in the record itself: what the catalogue changed is
// written where it stands, and what the catalogue does not hold (the place
// of publication, an author's dates, a heading's subdivisions, links to 880)
// stays.

void setSubfield(Field& f, QChar code, const QString& value)
{
    for (qsizetype i = 0; i < f.subfields.size(); ++i)
        if (f.subfields[i].code == code) {
            if (value.isEmpty())
                f.subfields.removeAt(i);
            else
                f.subfields[i].value = value;
            return;
        }
    if (!value.isEmpty())
        f.subfields << Subfield{code, value};
}

// The pointer leads into r.fields, so it must not be used after fields are inserted or removed.
// Changing the field's subfields through it is fine.
Field* firstField(Record& r, const QString& tag)
{
    for (Field& f : r.fields)
        if (f.tag == tag)
            return &f;
    return nullptr;
}

// The imprint field toBook() reads the publisher and year from.
Field* imprintOf(Record& r, Scheme scheme)
{
    if (scheme == Scheme::Rusmarc)
        return firstField(r, QStringLiteral("210"));
    if (Field* f = firstField(r, QStringLiteral("260")))
        return f;
    Field* chosen = nullptr;
    for (Field& f : r.fields)
        if (f.tag == QLatin1String("264") && (!chosen || f.ind2 == QLatin1Char('1')))
            chosen = &f;
    return chosen;
}

// Keeps the fields of `tags` whose entry (by `key`) the book still has,
// drops the others; returns the keys kept.
QStringList keepListed(Record& out, const QStringList& tags, const std::function<QString(const Field&)>& key,
                       const QStringList& wanted)
{
    QStringList kept;
    // The predicate also records what it has kept, so a second field with the same key is dropped
    // and the first one stays.
    out.fields.removeIf([&](const Field& f) {
        if (!tags.contains(f.tag))
            return false;
        const QString k = key(f);
        if (k.isEmpty() || !wanted.contains(k) || kept.contains(k))
            return true;
        kept << k;
        return false;
    });
    return kept;
}

// Inserts `fields` after the last field of `tags`, or where their tag
// falls in order.
void insertFields(Record& out, const QList<Field>& fields, const QStringList& tags)
{
    if (fields.isEmpty())
        return;
    qsizetype at = -1;
    for (qsizetype i = 0; i < out.fields.size(); ++i)
        if (tags.contains(out.fields[i].tag))
            at = i + 1;
    if (at < 0) {
        at = 0;
        while (at < out.fields.size() && out.fields[at].tag <= fields.first().tag)
            ++at;
    }
    for (const Field& f : fields)
        out.fields.insert(at++, f);
}

// Returns true when the change has been made. False asks toRecord() to remove the part's fields
// and write them anew, and must come before anything in `out` is changed, because the caller has
// already noted a position in it. `before` holds list keys while `book` holds the raw values.
bool editInPlace(const Part& part, const BookDescription& book, const BookDescription& before, Record& out,
                 Scheme scheme)
{
    const bool marc21 = scheme == Scheme::Marc21;
    const QString first = part.tags.first();
    const QChar a = QLatin1Char('a');
    if (first == QLatin1String("245") || first == QLatin1String("200")) {
        Field* f = firstField(out, first);
        if (!f || book.title.isEmpty())
            return false;
        const QChar sub = marc21 ? QLatin1Char('b') : QLatin1Char('e');
        // The stored title has all these subfields folded into it, so they go together; leaving $n
        // or $p would repeat the part's name.
        f->subfields.removeIf([&](const Subfield& x) {
            return x.code == a || x.code == sub || (marc21 && (x.code == QLatin1Char('n') || x.code == QLatin1Char('p')));
        });
        const int colon = int(book.title.indexOf(QStringLiteral(" : ")));
        QList<Subfield> head;
        if (colon > 0)
            head << Subfield{a, book.title.left(colon) + (marc21 ? QStringLiteral(" :") : QString())}
                 << Subfield{sub, book.title.mid(colon + 3)};
        else
            head << Subfield{a, book.title};
        // The new title subfields go to the front, so the ones that stay, such as the statement of
        // responsibility, still follow the title.
        f->subfields = head + f->subfields;
        return true;
    }
    if (first == QLatin1String("260") || first == QLatin1String("210")) {
        Field* f = imprintOf(out, scheme);
        if (!f)
            return false;
        const QChar publisher = marc21 ? QLatin1Char('b') : QLatin1Char('c');
        const QChar year = marc21 ? QLatin1Char('c') : QLatin1Char('d');
        // Publisher and year are handled separately, so an edit of one leaves the wording of the
        // other as the record has it, for instance "c1998". Both sides go through keyOf() because
        // `before` is already in key form.
        if (keyOf(book.publisher) != keyOf(before.publisher))
            setSubfield(*f, publisher, marc21 && book.year && !book.publisher.isEmpty() ? book.publisher + QLatin1Char(',')
                                                                                          : book.publisher);
        if (book.year != before.year)
            setSubfield(*f, year, book.year ? QString::number(book.year) : QString());
        return true;
    }
    struct Single {
        const char* tag;
        QString BookDescription::*member;
    };
    for (const Single& single : {Single{"250", &BookDescription::edition}, Single{"205", &BookDescription::edition},
                                 Single{"500", &BookDescription::note}, Single{"520", &BookDescription::summary},
                                 Single{"330", &BookDescription::summary}}) {
        if (first != QLatin1String(single.tag) || (!marc21 && first == QLatin1String("500")))
            continue;
        Field* f = firstField(out, first);
        // An emptied value is left to the rewrite, which removes the field with its other
        // subfields and writes nothing back.
        if (!f || (book.*single.member).isEmpty())
            return false;
        setSubfield(*f, a, book.*single.member);
        return true;
    }
    // Tag 300 holds the pages in MARC 21 and the note in RUSMARC, so the scheme has to be tested
    // along with the tag.
    if ((marc21 && first == QLatin1String("300")) || (!marc21 && first == QLatin1String("215"))) {
        Field* f = firstField(out, first);
        if (!f || book.pages <= 0)
            return false;
        setSubfield(*f, a, (marc21 ? QStringLiteral("%1 p.") : QStringLiteral("%1 с.")).arg(book.pages));
        return true;
    }
    if (!marc21 && first == QLatin1String("300")) {
        Field* f = firstField(out, first);
        if (!f || book.note.isEmpty())
            return false;
        setSubfield(*f, a, book.note);
        return true;
    }

    // Lists: the entries the book still has keep their fields.
    BookDescription rest;
    rest.title = book.title;
    const BookDescription keys = listKeys(book);
    if (first == QLatin1String("100") || (!marc21 && first == QLatin1String("700"))) {
        QStringList wanted;
        // The role is part of the key: the same person changed from author to editor is a
        // different entry, and the old field is replaced. The control character keeps name and
        // role from running together.
        for (const Person& p : keys.authors)
            wanted << p.name + QLatin1Char('\x1f') + p.category;
        const QStringList kept = keepListed(out, part.tags, [&](const Field& f) {
            const QString name = marc21 ? withoutPunctuation(f.value(a)) : unimarcName(f);
            // Repeats the steps of reading, cut included. A name longer than the width would
            // otherwise never match the shortened one in the book.
            return keyOf(cut(name, kReferenceWidth, "")) + QLatin1Char('\x1f') + keyOf(categoryOf(f, scheme));
        }, wanted);
        for (qsizetype i = 0; i < book.authors.size(); ++i)
            if (!kept.contains(wanted[i]))
                rest.authors << book.authors[i];
        Record added;
        part.write(rest, added, nullptr);
        // A main entry the record keeps stays the only one.
        const QString main = marc21 ? QStringLiteral("100") : QStringLiteral("700");
        // The writer sees the added people alone and may give the first of them the main tag. If
        // 100 "Иванов" is kept and the author "Петров" is added, the latter comes out as 100 and
        // is changed to 700 here. When the old main entry was dropped, the added one keeps the
        // main tag.
        const bool hasMain = std::any_of(out.fields.begin(), out.fields.end(), [&](const Field& f) { return f.tag == main; });
        if (hasMain)
            for (Field& f : added.fields)
                if (f.tag == main)
                    f.tag = marc21 ? QStringLiteral("700") : QStringLiteral("701");
        insertFields(out, added.fields, part.tags);
        return true;
    }
    struct Listed {
        const char* tag;
        QStringList BookDescription::*member;
        int width;
    };
    // The tags are the first ones of their parts; 440 stands for the MARC 21 series part, whose
    // 490 fields are covered through part.tags.
    for (const Listed& listed : {Listed{"650", &BookDescription::headings, kReferenceWidth},
                                 Listed{"606", &BookDescription::headings, kReferenceWidth},
                                 Listed{"440", &BookDescription::series, kReferenceWidth},
                                 Listed{"225", &BookDescription::series, kReferenceWidth}}) {
        if (first != QLatin1String(listed.tag))
            continue;
        const QStringList wanted = keys.*listed.member;
        const QStringList kept = keepListed(out, part.tags, [&](const Field& f) {
            return keyOf(cut(withoutPunctuation(f.value(a)), listed.width, ""));
        }, wanted);
        // Keys decide what is missing, but the book's own spelling is what gets written.
        for (qsizetype i = 0; i < wanted.size(); ++i)
            if (!kept.contains(wanted[i]))
                (rest.*listed.member) << (book.*listed.member)[i];
        Record added;
        part.write(rest, added, nullptr);
        insertFields(out, added.fields, part.tags);
        return true;
    }
    if (first == QLatin1String("020") || first == QLatin1String("010")) {
        // The field's $a is cleaned as on reading and compared with the book's numbers as they
        // are, since listKeys() does not touch them. Fields that stay keep their other subfields.
        const QStringList kept = keepListed(out, part.tags, [&](const Field& f) { return isbn::clean(f.value(a)); },
                                            book.isbns);
        for (const QString& i : book.isbns)
            if (!kept.contains(i))
                rest.isbns << i;
        Record added;
        part.write(rest, added, nullptr);
        insertFields(out, added.fields, part.tags);
        return true;
    }
    // The control number, the indexes with the sign, and the holdings end up here and are written
    // anew as a whole.
    return false;
}

} // namespace

// An empty result means the record can be taken as a book description; otherwise it is a message
// for the user. A leader of fewer than seven characters counts as type blank, which neither scheme
// lists, so it is refused as well.
QString notBibliographic(const Record& record, Scheme scheme)
{
    const QChar type = record.leader.size() > 6 ? record.leader.at(6) : QLatin1Char(' ');
    const QString kinds = scheme == Scheme::Marc21 ? QStringLiteral("acdefgijkmoprt") : QStringLiteral("abcdefgijklmr");
    if (kinds.contains(type))
        return {};
    QString what;
    if (scheme == Scheme::Marc21) {
        if (type == QLatin1Char('z'))
            what = QStringLiteral("авторитетная запись");
        else if (QStringLiteral("uvxy").contains(type))
            what = QStringLiteral("запись о фонде");
        else if (type == QLatin1Char('w'))
            what = QStringLiteral("классификационная запись");
        else if (type == QLatin1Char('q'))
            what = QStringLiteral("запись об организации");
    } else if (QStringLiteral("xyz").contains(type)) {
        what = QStringLiteral("авторитетная запись");
    }
    // Type "z" in MARC 21 gives "не библиографическая запись (метка/06 «z»: авторитетная запись)".
    // A type without a known name ends after the quoted letter.
    return QStringLiteral("не библиографическая запись (метка/06 «%1»%2)")
        .arg(type, what.isEmpty() ? QString() : QStringLiteral(": ") + what);
}

// With an original, the result starts as its copy and only the parts whose values differ are
// touched, so fields outside the part table pass through as they were.
Record toRecord(const BookDescription& book, Scheme scheme, const Record* original)
{
    const QList<Part> parts = scheme == Scheme::Marc21 ? marc21Parts() : rusmarcParts();
    Record out;
    BookDescription before;
    if (original) {
        out = *original;
        // The original is read exactly as an import would read it, cuts included. A title that was
        // shortened on import thus compares equal and does not overwrite the full one.
        before = listKeys(toBook(*original, scheme));
    } else {
        out.leader = scheme == Scheme::Marc21 ? QStringLiteral("00000nam a2200000 a 4500")
                                              : QStringLiteral("00000nam  2200000   450 ");
        // In RUSMARC tag 100 is coded data and belongs to no part, so it is created here for a new
        // record and left alone in an existing one.
        if (scheme == Scheme::Rusmarc)
            out.addData(QStringLiteral("100")).subfields << Subfield{QLatin1Char('a'), generalData(book.year)};
    }
    const BookDescription now = listKeys(book);
    for (const Part& part : parts) {
        if (original && part.same(now, before))
            continue;
        // What is written anew takes the place of what it replaces, or the
        // place its tag has in order; the other fields keep theirs, as the
        // source had them.
        qsizetype at = -1;
        for (qsizetype i = 0; i < out.fields.size() && at < 0; ++i)
            if (part.tags.contains(out.fields[i].tag))
                at = i;
        if (original && editInPlace(part, book, before, out, scheme))
            continue;
        out.fields.removeIf([&](const Field& f) { return part.tags.contains(f.tag); });
        Record written;
        // Writes the full value from `book`, not from the keys in `now`, and passes the original
        // so that indexes return to the tags they came from.
        part.write(book, written, original);
        // A value that was cleared ends here: its old fields are already gone and nothing takes
        // their place.
        if (written.fields.isEmpty())
            continue;
        if (at < 0) {
            at = 0;
            while (at < out.fields.size() && out.fields[at].tag <= written.fields.first().tag)
                ++at;
        }
        for (const Field& f : written.fields)
            out.fields.insert(at++, f);
    }
    // Stability keeps fields with the same tag in the order they were written, which is the book's
    // order of authors and headings. An existing record is not sorted, so its own arrangement
    // survives.
    if (!original)
        std::stable_sort(out.fields.begin(), out.fields.end(),
                         [](const Field& x, const Field& y) { return x.tag < y.tag; });
    return out;
}

} // namespace marc
