// The demo catalogue: the lists of DemoData.h written into a fresh catalogue
// with prepared statements, in one transaction, the same rows on every run.

#include "admin/BookWriter.h"
#include "admin/Catalogue.h"
#include "admin/DemoCover.h"
#include "admin/DemoData.h"
#include "admin/DemoRandom.h"
#include "admin/OneTransaction.h"
#include "dbkit/Sql.h"
#include "dbkit/Error.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace admin {
namespace {

using namespace demo;

// The demo lists are UTF-8 literals; decoding them any other way would garble the Cyrillic.
QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// A text without an offset is read as local time, and one that is not ISO gives an invalid
// QDateTime instead of an error.
QDateTime at(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// The 34 counted columns of the summary book for a movement of `copies`
// copies, split by kind the way a university library's intake usually is.
QVariantList countedColumns(int copies, int rub, int kop, const int* reasons = nullptr)
{
    // Integer division rounds each kind down and books take what is left, so the kinds add up to
    // `copies`. For 200 copies: 16 journals, 3 newspapers, 4 norms, 2 theses, 5 other, 170 books.
    const int journals = copies * 8 / 100, newspapers = copies / 60, norms = copies / 50;
    const int theses = copies / 90, other = copies / 40;
    const int books = copies - journals - newspapers - norms - theses - other;
    const int names = std::max(1, copies * 2 / 5);
    const int scientific = copies * 3 / 10, scholastic = copies * 55 / 100;
    const int foreign = copies / 20, foreignBooks = foreign * 3 / 4;
    // The order is that of the columns from COPIES on in loadSummaryBook(). The three zeros in a
    // row are places that the opening balance overwrites by index.
    QVariantList v{copies, rub, kop, copies / 70, names, copies, books, journals, newspapers, norms, theses,
                   other, scientific, names * 45 / 100, scholastic, copies - scientific - scholastic, foreign,
                   foreignBooks, foreign - foreignBooks, copies / 100, copies / 150, 0, 0, 0, copies / 75,
                   copies / 120, copies / 90, copies - foreign, foreign};
    // The last five places hold the write-off reasons; `reasons` must point to at least five
    // numbers, or be null for a movement without them.
    for (int i = 0; i < 5; ++i)
        v << (reasons ? reasons[i] : 0);
    return v;
}

// Kopecks come in steps of five, at most 95; later prices are multiples of ten roubles.
QString price(int year, DemoRandom& random)
{
    // Soviet prices were roubles and kopecks; later ones whole roubles.
    if (year < 1992)
        return QString::asprintf("%d.%02d", random.between(0, 3), random.below(20) * 5);
    return QString::asprintf("%d.00", random.between(15, 190) * 10);
}

// Loads the demo in one pass. The lists come first and leave their codes in the members, keyed by
// name, by year or by position in the source array; later steps look them up there. One random
// generator serves the whole load, so adding, removing or moving a draw changes the choices made
// after it.
class DemoLoader {
public:
    explicit DemoLoader(dbkit::Database& db) : m_db(db), m_catalogue(db, QString()) {}

    void load()
    {
        // Must run first: faculties need the subject codes, and books need all the lists.
        loadReferences();
        loadFaculties();
        loadCatalogue();
        // Continues the inventory and serial numbers where loadCatalogue() stopped, so swapping
        // the two would renumber both.
        loadRetired();
        loadSummaryBook();
    }

private:
    // Only the value is bound; the names are pasted into the statement. The code the database
    // assigned comes back through `returning`.
    int addReference(const QString& table, const QString& key, const QString& column, const QVariant& value)
    {
        const QString st(QStringLiteral("insert into %1 (%2) values (?) returning %3").arg(table, column, key));
        return dbkit::scalar(m_db, st, {value}).toInt();
    }

    // Codes come back in the order of `values`, so an index into the source array also finds the
    // code. Callers rely on this, as with m_issues[0] or m_headings[t.area].
    template <typename List>
    QList<int> addReferences(const QString& table, const QString& key, const QString& column, const List& values)
    {
        const QString st(QStringLiteral("insert into %1 (%2) values (?) returning %3").arg(table, column, key));
        QList<int> codes;
        for (const auto& value : values)
            codes << dbkit::scalar(m_db, st, {QVariant(u(value))}).toInt();
        return codes;
    }

    void loadReferences()
    {
        QStringList houses;
        for (const Publisher& p : publishers)
            houses << QString::fromUtf8(p.name);
        const QString house(QStringLiteral("insert into T_PUBLISHING_HOUSE (PUBLISHING_HOUSE) values (?) "
                                           "returning CODE_PUBLISHING"));
        // Keeps the order of `publishers`, because publisherFor() returns an index into that
        // array.
        for (const QString& h : houses)
            m_publishers << dbkit::scalar(m_db, house, {h}).toInt();
        m_issues = addReferences(QStringLiteral("T_ISSUE"), QStringLiteral("CODE_ISSUE"), QStringLiteral("ISSUE"), issues);
        // YEAR is an SQL keyword, hence the quotes around the column name.
        const QString year(QStringLiteral("insert into T_YEAR (\"YEAR\") values (?) returning CODE_YEAR"));
        // Both ends are included. A year outside the range is later looked up as 0, which
        // BookWriter stores as null.
        for (int y = firstYear; y <= lastYear; ++y)
            m_years.insert(y, dbkit::scalar(m_db, year, {y}).toInt());
        m_categories = addReferences(QStringLiteral("T_CATEGORY_AUT"), QStringLiteral("CODE_CATEGORY_AUT"),
                                     QStringLiteral("CATEGORY_AUT"), categories);
        // Pulls the headings out of the areas so that a heading's position equals its area's
        // index.
        m_headings = addReferences(QStringLiteral("T_HEADING"), QStringLiteral("CODE_HEADING"), QStringLiteral("HEADING"),
                                   [] {
                                       QList<const char*> names;
                                       for (const Area& a : areas)
                                           names << a.heading;
                                       return names;
                                   }());
        m_series = addReferences(QStringLiteral("T_SERIES"), QStringLiteral("CODE_SERIES"), QStringLiteral("SERIES"), series);

        const QString subject(QStringLiteral("insert into T_PREDMET (PREDMET) values (?) returning CODE_PREDMET"));
        const QString author(QStringLiteral("insert into T_AUTORS (AUTOR) values (?) returning CODE_AUTOR"));
        // A name may stand in several of the lists, for instance as author and editor; the check
        // gives it a single row and code.
        auto addAuthor = [&](const char* name) {
            if (!m_authors.contains(u(name)))
                m_authors.insert(u(name), dbkit::scalar(m_db, author, {u(name)}).toInt());
        };
        for (const Area& a : areas) {
            // Unused slots of the fixed-size subject array are null and are skipped.
            for (const char* s : a.subjects)
                if (s)
                    m_subjects.insert(u(s), dbkit::scalar(m_db, subject, {u(s)}).toInt());
            for (const char* p : a.authors)
                addAuthor(p);
        }
        for (const char* p : foreignAuthors)
            addAuthor(p);
        for (const char* p : translators)
            addAuthor(p);
        for (const char* p : editors)
            addAuthor(p);
    }

    void loadFaculties()
    {
        const QString faculty(QStringLiteral("insert into T_FACULTY (FACULTY) values (?) returning CODE_FACULTY"));
        const QString department(QStringLiteral("insert into T_SUBFACULTY (SUBFACULTY, CODE_FACULTY) values (?, ?) "
                                                "returning CODE_SUBFACULTY"));
        const QString speciality(QStringLiteral("insert into T_SPETHIAL (SPETHIAL, CODE_SUBFACULTY) values (?, ?) "
                                                "returning CODE_SPETHIA"));
        const QString taught(QStringLiteral("insert into T_BETW (CODE_PREDMET, CODE_SPETHIA) values (?, ?)"));
        for (const Faculty& f : faculties) {
            const int fc = dbkit::scalar(m_db, faculty, {u(f.name)}).toInt();
            for (const Department& d : f.departments) {
                // Departments, specialities and their subjects sit in fixed-size arrays too, so a
                // null name marks an unused slot at each level.
                if (!d.name)
                    continue;
                const int dc = dbkit::scalar(m_db, department, {u(d.name), fc}).toInt();
                for (const Speciality& s : d.specialities) {
                    if (!s.name)
                        continue;
                    const int sc = dbkit::scalar(m_db, speciality, {u(s.name), dc}).toInt();
                    for (const char* subject : s.subjects)
                        if (subject)
                            dbkit::exec(m_db, taught, {subjectCode(u(subject)), sc});
                }
            }
        }
    }

    // Throws on an unknown name, where QHash::value() would quietly give 0 and the link row would
    // point to no subject. A misspelt subject in the demo data therefore stops the load.
    int subjectCode(const QString& name) const
    {
        const auto it = m_subjects.constFind(name);
        if (it == m_subjects.constEnd())
            throw dbkit::Error(QStringLiteral("Demo subject without a list entry: %1").arg(name));
        return *it;
    }

    // The enumerators of CategoryId must follow the order of `categories`, since the value is used
    // as an index.
    int category(CategoryId id) const { return m_categories[id]; }

    // The author sign of the card: the first letter of the main entry (the
    // first person, or the title when there is none) and a two-digit number.
    int signFor(const QString& entry)
    {
        // Unsigned arithmetic wraps on long entries, which is well defined, and the result depends
        // on the text alone. The number lies in 10 to 99: the entry "А" has code 1040, 1040 % 90
        // is 50, so the sign is А60.
        uint hash = 0;
        for (QChar c : entry)
            hash = hash * 31 + c.unicode();
        const QString sign = entry.left(1).toUpper() + QString::number(10 + hash % 90);
        // Different entries can arrive at the same sign; they then share one row of the list.
        auto it = m_signs.constFind(sign);
        if (it != m_signs.constEnd())
            return *it;
        return *m_signs.insert(sign, addReference(QStringLiteral("T_AUTORS_SIGN"), QStringLiteral("CODE_AUTORS_SIGN"),
                                                  QStringLiteral("AUTORS_SIGN"), sign));
    }

    // Pads to six digits: the first number, 1001, becomes И-001001.
    QString nextInventoryNumber() { return QStringLiteral("И-%1").arg(m_nextInventory++, 6, 10, QLatin1Char('0')); }

    // `mainEntry` receives the first person added and stays empty for an anonymous title, which
    // tells the caller to use the title instead.
    QList<std::pair<int, int>> personsFor(const Title& t, QString& mainEntry)
    {
        const Area& area = areas[t.area];
        QList<std::pair<int, int>> persons;
        // A person appears once per book, with the role given first. A second draw of the same
        // name adds nobody, so a collection can end up with one compiler even when two were drawn.
        auto add = [&](const char* name, CategoryId c) {
            const int code = m_authors.value(u(name));
            for (const auto& p : persons)
                if (p.first == code)
                    return;
            persons.append({code, category(c)});
            if (mainEntry.isEmpty())
                mainEntry = u(name);
        };
        switch (t.kind) {
        case Kind::Authored: {
            // The second draw happens only if the first fails, giving one author in 50% of cases,
            // two in 35% and three in 15%.
            const int count = m_random.chance(50) ? 1 : m_random.chance(70) ? 2 : 3;
            const int first = m_random.below(5);
            // Steps of two modulo five do not repeat within three authors: starting at 4 gives 4,
            // 1, 3.
            for (int i = 0; i < count; ++i)
                add(area.authors[(first + i * 2) % 5], Author);
            if (m_random.chance(30))
                add(editors[m_random.below(4)], Editor);
            break;
        }
        case Kind::Collection:
            add(area.authors[m_random.below(5)], Compiler);
            if (m_random.chance(40))
                add(area.authors[m_random.below(5)], Compiler);
            if (m_random.chance(60))
                add(editors[m_random.below(4)], Editor);
            break;
        case Kind::Translated:
            // For translated and foreign titles `t.foreign` must be a valid index into
            // foreignAuthors.
            add(foreignAuthors[t.foreign], Author);
            add(translators[m_random.below(3)], Translator);
            if (m_random.chance(50))
                add(area.authors[m_random.below(5)], Editor);
            break;
        case Kind::Foreign:
            add(foreignAuthors[t.foreign], Author);
            break;
        case Kind::Anonymous:
            break;
        }
        return persons;
    }

    int publisherFor(const Title& t)
    {
        if (t.kind == Kind::Foreign)
            return springer;
        if (t.kind == Kind::Translated && m_random.chance(50))
            return mir;
        // Draws only from the houses listed before `springer`, so the order of `publishers`
        // matters here.
        return m_random.below(springer);
    }

    QString paddingFor(const Title& t) const
    {
        switch (t.kind) {
        case Kind::Collection:
            return u(t.index) + QStringLiteral("я43");
        case Kind::Anonymous:
            return u(t.index) + QStringLiteral("я2");
        default:
            return u(t.index) + QStringLiteral("я73");
        }
    }

    // Takes the volume or part number from the title: "Том 2" with 320 pages gives "Т. 2: 320 с.",
    // a title without one gives "1 т., 320 с.".
    static QString volumesFor(const QString& name, int pages)
    {
        static const QRegularExpression part(QStringLiteral("(Том|Часть) (\\d+)"));
        const QRegularExpressionMatch m = part.match(name);
        // The two-argument arg() fills %1 and %2 together; the next call then fills %3, the lowest
        // marker left.
        if (m.hasMatch())
            return QStringLiteral("%1 %2: %3 с.")
                .arg(m.captured(1) == u("Том") ? QStringLiteral("Т.") : QStringLiteral("Ч."),
                     m.captured(2))
                .arg(pages);
        return QStringLiteral("1 т., %1 с.").arg(pages);
    }

    void loadCatalogue()
    {
        static const QColor palette[] = {QColor(120, 30, 40), QColor(20, 60, 110), QColor(30, 90, 60),
                                         QColor(90, 60, 20), QColor(70, 40, 100), QColor(40, 80, 100)};
        const QString reg(QStringLiteral("insert into INVENT_BOOK (CODE_BOOK, NOMER_RECORD, PRISE, SERIAL_NUMBER, "
                                         "INV_NUMBER, DATA) values (?, ?, ?, ?, ?, ?)"));
        int code = 0;
        for (const Title& t : titles) {
            BookPlan b;
            // Codes are assigned here, 1 upwards in the order of `titles`, and not by the
            // database. The rules below that use `code` therefore depend on a title's position.
            b.code = ++code;
            b.name = u(t.name);
            QString mainEntry;
            b.persons = personsFor(t, mainEntry);
            const int house = publisherFor(t);
            b.publisher = m_publishers[house];
            // The lower bound is the later of the list's first year and the house's own, so no
            // book predates its publisher.
            const int year = m_random.between(std::max(firstYear, publishers[house].firstYear), lastPublicationYear);
            b.year = m_years.value(year);
            b.issue = m_issues[m_random.chance(55) ? 0 : m_random.between(1, int(std::size(issues)) - 1)];
            // A multiple of 16 from 96 to 960.
            b.pages = 96 + 16 * m_random.below(55);
            b.volumes = volumesFor(b.name, b.pages);
            const Area& area = areas[t.area];
            int subjectCount = 0;
            // Counts the subjects up to the first null or the full four. An area needs at least
            // one, because the count bounds the draw and the modulo below.
            while (subjectCount < 4 && area.subjects[subjectCount])
                ++subjectCount;
            const int take = std::min(m_random.below(4), subjectCount);
            const int first = m_random.below(subjectCount);
            // Takes neighbours from `first` on, wrapping at the end: with 3 subjects, first 2 and
            // take 2, it picks 2 and 0. As `take` never exceeds the count, no subject repeats.
            for (int i = 0; i < take; ++i)
                b.subjects << subjectCode(u(area.subjects[(first + i) % subjectCount]));
            if (m_random.chance(60)) {
                const QString topic = take ? u(area.subjects[first]) : u(area.heading);
                const QString summary = u(summaries[m_random.below(int(std::size(summaries)))]);
                b.summary = summary.arg(topic);
                // Falls back from the subject to the area heading. That result is not measured
                // again, so each heading must fit into every summary template.
                if (b.summary.size() > 99)  // the column's width
                    b.summary = summary.arg(u(area.heading));
            }
            if (m_random.chance(20))
                b.note = u(notes[m_random.below(int(std::size(notes)))]);
            b.index = u(t.index);
            b.paddingIndex = paddingFor(t);
            b.sign = signFor(mainEntry.isEmpty() ? b.name : mainEntry);
            // Some books go without the heading of their own area; a negative secondArea means
            // there is no second one.
            if (!m_random.chance(5))
                b.headings << m_headings[t.area];
            if (t.secondArea >= 0)
                b.headings << m_headings[t.secondArea];
            // The chance is drawn before the kind is tested, so foreign books use up a draw too;
            // swapping the conditions would shift the later choices.
            if (m_random.chance(55) && t.kind != Kind::Foreign)
                b.series << m_series[m_random.below(int(std::size(series)))];
            const int roll = m_random.below(100);
            // The bounds are cumulative: 25% of books get one number, 35% two, 20% three, 12% four
            // and 8% five. A roll of 59 gives two, 60 gives three.
            const int numbered = roll < 25 ? 1 : roll < 60 ? 2 : roll < 80 ? 3 : roll < 92 ? 4 : 5;
            for (int i = 0; i < numbered; ++i)
                b.inventory << nextInventoryNumber();
            // Every eighth book has more copies than numbers: a batch kept in
            // the registration book only.
            const bool batch = code % 8 == 0;
            b.copies = numbered + (batch ? m_random.between(2, 10) : 0);
            // Codes 4, 29, 54 and so on get a cover; dividing by 25 steps through the six colours
            // in turn and then starts over.
            if (code % 25 == 4)
                b.photo = coverBitmap(b.name, mainEntry, palette[(code / 25) % 6]);

            const bool registered = m_random.chance(80);
            const int receipt = m_random.below(int(std::size(receipts)));
            const QDateTime received = at(receipts[receipt].date);
            // One minute per code keeps the entry times of books from the same receipt apart and
            // in code order. A book outside the register gets a day of its own, up to 649 days
            // after a fixed start.
            b.entered = registered ? received.addSecs(60 * code)
                                   : at("2025-01-10T09:00:00").addDays(m_random.below(650)).addSecs(60 * code);
            m_catalogue.write(b);

            // The book itself is already written; only the register rows and the price draw are
            // skipped.
            if (!registered)
                continue;
            const QString cost = price(year, m_random);
            // All copies share one price. `receipt + 1` is the record number loadSummaryBook()
            // gives the same receipt, and the added second per copy keeps the rows in order.
            for (int i = 0; i < b.inventory.size(); ++i)
                dbkit::exec(m_db, reg, {b.code, receipt + 1, cost, QString::number(m_nextSerial++), b.inventory[i],
                                        received.addSecs(60 * code + i)});
            // The whole batch is one row with one serial number and a null inventory number, timed
            // after the last numbered copy.
            if (batch)
                dbkit::exec(m_db, reg, {b.code, receipt + 1, cost, QString::number(m_nextSerial++), QVariant(),
                                        received.addSecs(60 * code + numbered)});
        }
    }

    // Basket and archive records: old editions written off or put aside, each
    // with its lists and the register rows that record the write-off.
    void loadRetired()
    {
        BookWriter basketWriter(m_db, QStringLiteral("_BASK"));
        BookWriter archiveWriter(m_db, QStringLiteral("_ARXIV"));
        const QString reg(QStringLiteral("insert into INVENT_BOOK (CODE_BOOK, NOMER_RECORD, PRISE, NOMER_ACTA_VYB, "
                                         "SERIAL_NUMBER, INV_NUMBER, DATA) values (?, ?, ?, ?, ?, ?, ?)"));
        // Starts after the last catalogue code and is shared by basket and archive through the
        // capture. The three sets of books use the same register table, where a repeated code
        // would mix up their rows.
        int code = int(std::size(titles));
        auto retire = [&](const Retired& r, BookWriter& writer, const Withdrawal& act) {
            const Area& area = areas[r.area];
            BookPlan b;
            b.code = ++code;
            b.name = u(r.name);
            const char* author = area.authors[code % 5];
            b.persons = {{m_authors.value(u(author)), category(Author)}};
            b.publisher = m_publishers[code % 2];  // Наука or Высшая школа
            b.year = m_years.value(r.year);
            b.issue = m_issues[0];
            b.pages = 160 + 16 * (code % 20);
            b.volumes = volumesFor(b.name, b.pages);
            b.note = QStringLiteral("Списано: акт %1").arg(u(act.shortAct));
            b.index = u(r.index);
            b.paddingIndex = b.index + QStringLiteral("я73");
            b.sign = signFor(u(author));
            b.headings = {m_headings[r.area]};
            b.subjects = {subjectCode(u(area.subjects[0]))};
            // A braced list is evaluated left to right, so the two numbers are consecutive and
            // ascending.
            b.inventory = {nextInventoryNumber(), nextInventoryNumber()};
            b.copies = 2;
            b.entered = QDateTime(QDate(r.year + 1, 3, 15), QTime(10, 0));
            writer.write(b);
            // The act number stands where a catalogue book has its receipt record, which stays
            // null. The price is drawn anew for each copy, unlike in loadCatalogue().
            for (const QString& n : b.inventory)
                dbkit::exec(m_db, reg, {b.code, QVariant(), price(r.year, m_random), u(act.shortAct),
                                        QString::number(m_nextSerial++), n, b.entered});
        };
        // The act's number goes into both the note and the register rows, so the index chosen here
        // ties these books to one withdrawal of the summary book.
        for (const Retired& r : basket)
            retire(r, basketWriter, withdrawals[0]);
        for (const Retired& r : archive)
            retire(r, archiveWriter, withdrawals[2]);
    }

    void loadSummaryBook()
    {
        QString sql = QStringLiteral("insert into T_SUM_BOOK1 (DATA, NUMBER_ACTA_VYB, NUMBER_RECORD, SOURCE, "
                                     "NUMBER_DOKUMENT, COPIES, PRISE_RUB, PRISE_KOP, DOKUMENT, NAME, COPIES_TOTAL, "
                                     "BOOKS, JOURNALS, NEWSPAPERS, NORM_TEXN_DOC, THESISES, OTHER, SCIENTIFIC, "
                                     "NAMES_SCHOLASTIC, COPIES_SCHOLASTIC, ART_LITER, TOTAL_1, BOOKS_IN, JOURNALS_IN, "
                                     "FOND, FOND_BOOKS, MICROFILMS, MICROFICHES, DISKETTES, CD_ROM, MULTIMEDIA, "
                                     "AUDIO_DOC, LANGVIGE, LANGVIGE1, OLD_V, OLDA, LOSS, NEPROF, OTHERS, STATISTIKA) "
                                     "values (?");
        // Starts at 1 because the text already holds the first marker. The 40 values are 5 leading
        // ones, 34 from countedColumns() and the closing label.
        for (int i = 1; i < 40; ++i)
            sql += QStringLiteral(", ?");
        sql += QLatin1Char(')');
        const QString row(sql);

        // The opening balance the librarian types before the first count.
        QVariantList opening{at(openingDate), QVariant(), QVariant(), QVariant(), QVariant()};
        opening << countedColumns(openingCopies, openingRub, openingKop) << u(openingLabel);
        // Indexes count from the start of the row: 5 leading values plus 21 counted ones put
        // microfilms at 26. A column added before them would move all three.
        opening[26] = 14;  // microfilms and microfiches of the old fund
        opening[27] = 40;
        opening[28] = 25;  // diskettes
        dbkit::exec(m_db, row, opening);

        // Receipts and withdrawals in the order of their dates, as typed.
        int r = 0, w = 0, record = 0;
        const int nr = int(std::size(receipts)), nw = int(std::size(withdrawals));
        while (r < nr || w < nw) {
            // Merges two lists that must each be sorted by date already. The bounds are tested
            // first, so neither array is read past its end; on equal dates the withdrawal goes
            // first.
            if (w >= nw || (r < nr && at(receipts[r].date) < at(withdrawals[w].date))) {
                const Receipt& e = receipts[r++];
                // Receipts are numbered from 1 in array order, which is what the register rows of
                // loadCatalogue() refer to. The act number stays null.
                QVariantList v{at(e.date), QVariant(), ++record, u(e.source), u(e.document)};
                v << countedColumns(e.copies, e.rub, e.kop) << QVariant();
                dbkit::exec(m_db, row, v);
            } else {
                const Withdrawal& e = withdrawals[w++];
                // A withdrawal carries an act number in place of record, source and document, and
                // its reasons fill the last five counted columns.
                QVariantList v{at(e.date), u(e.act), QVariant(), QVariant(), QVariant()};
                v << countedColumns(e.copies, e.rub, e.kop, e.reasons) << QVariant();
                dbkit::exec(m_db, row, v);
            }
        }
    }

    dbkit::Database& m_db;
    BookWriter m_catalogue;
    // The fixed seed makes the draws repeatable; another value would give a different catalogue.
    DemoRandom m_random{20250212};
    QList<int> m_publishers, m_issues, m_categories, m_headings, m_series;
    QHash<int, int> m_years;
    QHash<QString, int> m_authors, m_subjects, m_signs;
    // Both counters run on through catalogue, basket and archive, so a number is not handed out
    // twice within a load.
    int m_nextInventory = 1001;
    int m_nextSerial = 1;
};

} // namespace

void loadDemo(dbkit::Database& db)
{
    // The loader is created inside the callback, so its seed, counters and code maps start fresh
    // with the transaction's work.
    inOneTransaction(db, [&db] { DemoLoader(db).load(); });
}

} // namespace admin
