/*
 * Moves book descriptions between their MARC form and the catalogue's tables: it looks for a book
 * already held, writes a new one with its links, and reads one back. Publishers, authors, headings
 * and the like live in list tables, so writing first turns each name into a code through a cache
 * per list, inserting names that are absent. add() does not look for the book itself, so
 * findDuplicate() has to run before it. What add() puts into the caches stays pending until
 * keepRecord() confirms it or forgetRecord() takes it out, and one of the two must close a record
 * before the next starts.
 */
#include "copycat/CatalogueStore.h"

#include "marc/Isbn.h"
#include "marc/RecordFile.h"

namespace copycat {

using marc::BookDescription;

namespace {

// One list table as load() and reference() need it. The three strings are pasted into the SQL text
// as they stand, so they must be valid identifiers and can't come from input.
struct ListTable {
    const char* table;
    // The code column: load() sorts by it, and reference() gets the code of a new row back through
    // it.
    const char* key;
    // The name column. For T_YEAR the double quotes are part of the string, so the column reaches
    // the SQL as a quoted identifier.
    const char* value;
};

// In the order of CatalogueStore::List.
const ListTable kLists[] = {
    {"T_PUBLISHING_HOUSE", "CODE_PUBLISHING", "PUBLISHING_HOUSE"},
    {"T_ISSUE", "CODE_ISSUE", "ISSUE"},
    {"T_YEAR", "CODE_YEAR", "\"YEAR\""},
    {"T_AUTORS", "CODE_AUTOR", "AUTOR"},
    {"T_CATEGORY_AUT", "CODE_CATEGORY_AUT", "CATEGORY_AUT"},
    {"T_AUTORS_SIGN", "CODE_AUTORS_SIGN", "AUTORS_SIGN"},
    {"T_HEADING", "CODE_HEADING", "HEADING"},
    {"T_SERIES", "CODE_SERIES", "SERIES"},
    {"T_PREDMET", "CODE_PREDMET", "PREDMET"},
};

// Entries match by name whatever the letter case and spacing.
QString keyOf(const QString& value)
{
    // "  New   series " and "new Series" both give "NEW SERIES". The result is only a cache key:
    // reference() stores the name with its own letter case.
    return value.simplified().toUpper();
}

// read() takes these columns by position, 0 for NAME_BOOK to 11 for AMOUNT_COPIES, so a change in
// the column order must be made there too. The left joins keep a book whose publisher, year,
// edition or sign is not set; an inner join would make such a book look absent.
const QString kBookRow = QStringLiteral(
    "select b.NAME_BOOK, p.PUBLISHING_HOUSE, y.\"YEAR\", b.AMOUNT_PAGES, i.ISSUE, b.SUMMARY, b.NOTE, "
    "b.INDE_, b.PADDING_INDEX, s.AUTORS_SIGN, b.AMOUNT_VOLUMES, b.AMOUNT_COPIES from T_BOOKS b "
    "left join T_PUBLISHING_HOUSE p on p.CODE_PUBLISHING = b.CODE_PUBLISHING "
    "left join T_YEAR y on y.CODE_YEAR = b.CODE_YEAR "
    "left join T_ISSUE i on i.CODE_ISSUE = b.CODE_ISSUE "
    "left join T_AUTORS_SIGN s on s.CODE_AUTORS_SIGN = b.CODE_AUTOR_SIGN "
    "where b.CODE_BOOK = ?");

// A new book with its record, first ISBN, first author and first heading;
// for a record of up to three authors, two headings and one series, those
// too, in the order they would be written one by one.
const QString kAddBlock = QStringLiteral(
    "execute block (NAME varchar(199) = ?, PUBL integer = ?, YR integer = ?, PAGES integer = ?, ISS integer = ?, "
    "SUMMARY varchar(99) = ?, NOTE varchar(99) = ?, INDE varchar(99) = ?, PADD varchar(99) = ?, SIGN integer = ?, "
    "VOLUMES varchar(50) = ?, COPIES integer = ?, "
    "CONTROL varchar(50) = ?, SCHEME varchar(10) = ?, ORIGINAL blob sub_type 0 = ?, ISBN varchar(13) = ?, "
    "ISBN13 varchar(13) = ?, AUTHOR integer = ?, CATEGORY integer = ?, HEADING integer = ?, "
    "AUTHOR2 integer = ?, CATEGORY2 integer = ?, AUTHOR3 integer = ?, CATEGORY3 integer = ?, HEADING2 integer = ?, "
    "SERIES integer = ?) "
    "returns (CODE integer) as "
    "begin "
    "  select MAXX from MAX_CODE_BOOK into :CODE; "
    "  insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_YEAR, AMOUNT_PAGES, CODE_ISSUE, SUMMARY, "
    "    NOTE, INDE_, PADDING_INDEX, CODE_AUTOR_SIGN, AMOUNT_VOLUMES, AMOUNT_COPIES) "
    "    values (:CODE, :NAME, :PUBL, :YR, :PAGES, :ISS, :SUMMARY, :NOTE, :INDE, :PADD, :SIGN, :VOLUMES, :COPIES); "
    "  insert into T_BOOK_MARC (CODE_BOOK, CONTROL_NUMBER, SCHEME, ORIGINAL) values (:CODE, :CONTROL, :SCHEME, :ORIGINAL); "
    "  if (ISBN is not null) then "
    "    insert into T_BOOK_ISBN (CODE_BOOK, ISBN, ISBN13) values (:CODE, :ISBN, :ISBN13); "
    "  if (AUTHOR is not null) then "
    "    insert into T_AUTORS_BOOK (CODE_BOOK, CODE_AUTOR, CODE_CATEGORY_AUT) values (:CODE, :AUTHOR, :CATEGORY); "
    "  if (HEADING is not null) then "
    "    insert into T_BETW_HEADING (CODE_BOOK, CODE_HEADING) values (:CODE, :HEADING); "
    "  if (AUTHOR2 is not null) then "
    "    insert into T_AUTORS_BOOK (CODE_BOOK, CODE_AUTOR, CODE_CATEGORY_AUT) values (:CODE, :AUTHOR2, :CATEGORY2); "
    "  if (AUTHOR3 is not null) then "
    "    insert into T_AUTORS_BOOK (CODE_BOOK, CODE_AUTOR, CODE_CATEGORY_AUT) values (:CODE, :AUTHOR3, :CATEGORY3); "
    "  if (HEADING2 is not null) then "
    "    insert into T_BETW_HEADING (CODE_BOOK, CODE_HEADING) values (:CODE, :HEADING2); "
    "  if (SERIES is not null) then "
    "    insert into T_BETW_SERIES (CODE_BOOK, CODE_SERIES) values (:CODE, :SERIES); "
    "  suspend; "
    "end");

} // namespace

// Reads nothing yet: a list is loaded when reference() first needs it, the control numbers when
// findDuplicate() first meets a record that has one.
CatalogueStore::CatalogueStore(SqlSession& session)
    : m_session(session)
{
}

// Fills the cache of one list with a single query, so that later names of that list cost no round
// trip unless they are new.
void CatalogueStore::load(List list)
{
    if (m_loaded[list])
        return;
    const ListTable& t = kLists[list];
    // The order by code decides which row wins when several names give the same key, see the loop
    // below.
    const auto rows = m_session.select(QStringLiteral("select %1, %2 from %3 order by %1")
                                           .arg(QLatin1String(t.key), QLatin1String(t.value), QLatin1String(t.table)));
    QHash<QString, int>& codes = m_codes[list];
    for (const QVariantList& row : rows) {
        const QString key = keyOf(row.value(1).toString());
        // The first row with a key stays. If codes 4 and 9 hold the same name in different letter
        // case, new books get 4, whatever order the rows were entered in. Blank names are left
        // out, since reference() never looks one up.
        if (!key.isEmpty() && !codes.contains(key))
            codes.insert(key, row.value(0).toInt());
    }
    // Set after the rows are in, so a query that ends in an exception leaves the list to be loaded
    // at the next call.
    m_loaded[list] = true;
}

// Returns the code of a name in a list and adds the name when the list lacks it. A blank name
// gives 0, meaning no reference, and touches neither the cache nor the database. Calling this can
// therefore write a row, so it belongs inside the work of storing a record and not in a mere
// lookup.
int CatalogueStore::reference(List list, const QString& value)
{
    const QString key = keyOf(value);
    if (key.isEmpty())
        return 0;
    load(list);
    // The list has to be loaded before this test; with an empty cache every known name would be
    // inserted a second time.
    if (const auto it = m_codes[list].constFind(key); it != m_codes[list].constEnd())
        return it.value();
    const ListTable& t = kLists[list];
    // The insert hands back the new code in the same round trip. The year goes in as a number,
    // other names as text with the spacing tidied but the letter case kept.
    const auto rows = m_session.select(QStringLiteral("insert into %1 (%2) values (?) returning %3")
                                           .arg(QLatin1String(t.table), QLatin1String(t.value), QLatin1String(t.key)),
                                       {list == Year ? QVariant(value.toInt()) : QVariant(value.simplified())});
    const int code = rows.value(0).value(0).toInt();
    // Cached at once, so the same name met again within this record finds the new row instead of
    // inserting another.
    m_codes[list].insert(key, code);
    // Noted so that forgetRecord() can drop the entry. Otherwise later books would be given a code
    // whose row was undone with the record.
    m_created << std::pair{list, key};
    return code;
}

// Zero and negative years count as unknown and give 0, so no row for them gets into T_YEAR.
int CatalogueStore::year(int value)
{
    return value > 0 ? reference(Year, QString::number(value)) : 0;
}

// Confirms the record just added: its new list entries stay cached and its control number becomes
// visible to findDuplicate() for the records that follow.
void CatalogueStore::keepRecord()
{
    m_created.clear();
    // When the numbers were never loaded there is nothing to extend: the first load reads them
    // from T_BOOK_MARC, this record's included. Adding them here as well would enter them twice.
    if (m_controlsLoaded)
        for (const auto& [control, code] : m_addedControls)
            m_controls.insert(control, code);
    m_addedControls.clear();
}

// Undoes the cache side of a record that was not stored. It does not touch the database; undoing
// the rows is up to the caller.
void CatalogueStore::forgetRecord()
{
    // Only entries created for this record go. Names that were in the list before it keep their
    // codes, so the lists need no reloading.
    for (const auto& [list, key] : m_created)
        m_codes[list].remove(key);
    m_created.clear();
    m_addedControls.clear();
}

// Tries three tests, the strongest first: control number with the same source, then ISBN, then
// title, author and year. The first hit ends the search and is returned with a text that says what
// matched; an empty result means no test found the book.
CatalogueStore::Duplicate CatalogueStore::findDuplicate(const BookDescription& b, const marc::Record& record,
                                                        marc::Scheme scheme)
{
    if (!b.controlNumber.isEmpty()) {
        if (!m_controlsLoaded) {
            // The join leaves out records whose book is no longer in T_BOOKS, so they can't block
            // a new import.
            for (const QVariantList& row :
                 m_session.select(QStringLiteral("select m.CONTROL_NUMBER, m.CODE_BOOK from T_BOOK_MARC m "
                                                 "join T_BOOKS b on b.CODE_BOOK = m.CODE_BOOK "
                                                 "where m.CONTROL_NUMBER is not null")))
                m_controls.insert(CodesByKey::fingerprint(row.value(0).toString()), row.value(1).toInt());
            m_controlsLoaded = true;
        }
        // The same number from another source (003) is another record.
        const QString source = record.control(QStringLiteral("003")).trimmed();
        // A fingerprint may stand for more than one number, and one number may belong to several
        // books, so these codes are candidates that still have to be checked.
        const std::vector<int> candidates = m_controls.codes(CodesByKey::fingerprint(b.controlNumber));
        // The book written last first.
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
            // The candidate's row is read afresh. It may be gone since the numbers were loaded, in
            // which case no row comes back and the candidate is passed over.
            const auto rows = m_session.select(
                QStringLiteral("select m.ORIGINAL, m.CONTROL_NUMBER from T_BOOK_MARC m join T_BOOKS b on b.CODE_BOOK = m.CODE_BOOK "
                               "where m.CODE_BOOK = ?"),
                {*it});
            // Compares the full number, which rules out two different numbers that share a
            // fingerprint.
            if (rows.isEmpty() || rows.first().value(1).toString() != b.controlNumber)
                continue;
            QString error;
            const std::optional<marc::Record> held =
                marc::decodeRecord(rows.first().value(0).toByteArray(), scheme, marc::Charset::Utf8, &error);
            // A stored record that is missing or can't be decoded counts as one without a source,
            // so it matches only an incoming record that has no 003 either.
            const QString heldSource = held ? held->control(QStringLiteral("003")).trimmed() : QString();
            if (heldSource.compare(source, Qt::CaseInsensitive) == 0)
                return {*it, source.isEmpty() ? QStringLiteral("контрольный номер %1").arg(b.controlNumber)
                                                     : QStringLiteral("контрольный номер %1 (%2)").arg(b.controlNumber, source)};
        }
    }
    // This also runs when the control number was present but matched nothing, so a record under
    // another library's number is still found by its ISBN.
    if (const int code = findByIsbn(b.isbns))
        return {code, QStringLiteral("ISBN %1").arg(b.isbns.join(QStringLiteral(", ")))};
    // Without a title the last test would rest on year and author alone, which is too little to
    // call two books the same.
    if (b.title.isEmpty())
        return {};
    // NAME_BOOK is indexed: the title narrows it to a handful of books.
    const QString author = b.authors.isEmpty() ? QString() : b.authors.first().name;
    // The incoming first author may stand at any place among the held book's authors. A record
    // without authors matches only a book that has none, so a shared title such as "Collected
    // works" is not enough when just one side names an author.
    const QString authorTest =
        author.isEmpty() ? QStringLiteral("not exists (select 1 from T_AUTORS_BOOK ab where ab.CODE_BOOK = b.CODE_BOOK)")
                         : QStringLiteral("exists (select 1 from T_AUTORS_BOOK ab join T_AUTORS a on a.CODE_AUTOR = ab.CODE_AUTOR "
                                          "where ab.CODE_BOOK = b.CODE_BOOK and upper(a.AUTOR) = upper(cast(? as varchar(50))))");
    // The author comes last because its placeholder is in the test put at the end of the query. An
    // unknown year is 0 here and the query turns a missing year into 0 too, so undated records
    // match only undated books.
    QVariantList params{b.title, b.year};
    if (!author.isEmpty())
        params << author;
    // A book whose own identity (control number, ISBN) differs is another
    // record of the same work: another printing, another library's number.
    const auto rows = m_session.select(QStringLiteral("select first 10 b.CODE_BOOK, m.CONTROL_NUMBER from T_BOOKS b "
                                                      "left join T_YEAR y on y.CODE_YEAR = b.CODE_YEAR "
                                                      "left join T_BOOK_MARC m on m.CODE_BOOK = b.CODE_BOOK "
                                                      "where b.NAME_BOOK = ? and coalesce(y.\"YEAR\", 0) = ? and %1")
                                           .arg(authorTest),
                                       params);
    for (const QVariantList& row : rows) {
        const QString control = row.value(1).toString();
        // Both sides must have a number for the difference to count: a book entered by hand,
        // without a control number, can still match.
        if (!b.controlNumber.isEmpty() && !control.isEmpty() && control != b.controlNumber)
            continue;
        // Only asked when the record has ISBNs itself. A held book without any ISBN stays a
        // possible match, since nothing contradicts it.
        if (!b.isbns.isEmpty() &&
            !m_session.select(QStringLiteral("select first 1 1 from T_BOOK_ISBN where CODE_BOOK = ?"), {row.value(0)})
                 .isEmpty())
            continue;  // it has ISBNs and none of them is this record's (findByIsbn said so)
        return {row.value(0).toInt(), QStringLiteral("заглавие, первый автор и год")};
    }
    return {};
}

// Returns the book of the first ISBN that is held, or 0 when none is. The search goes by the
// 13-digit form, so an ISBN written in its 10-digit form finds a book stored with the 13-digit
// one. Values that give no such form are skipped, and ISBN rows whose book is gone don't count.
int CatalogueStore::findByIsbn(const QStringList& isbns)
{
    for (const QString& isbn : isbns) {
        const QString key = marc::isbn::toIsbn13(isbn);
        if (key.isEmpty())
            continue;
        const auto rows = m_session.select(QStringLiteral("select first 1 i.CODE_BOOK from T_BOOK_ISBN i where i.ISBN13 = ? "
                                                          "and exists (select 1 from T_BOOKS b where b.CODE_BOOK = i.CODE_BOOK)"),
                                           {key});
        if (!rows.isEmpty())
            return rows.first().value(0).toInt();
    }
    return 0;
}

// Writes the book and everything linked to it and returns its new code. List names are resolved
// first, because the main statement needs their codes. Inventory numbers already in use are left
// out and reported through notes, which may be null; the book itself is still written.
int CatalogueStore::add(const BookDescription& b, const QByteArray& original, marc::Scheme scheme, QStringList* notes)
{
    const int publisher = reference(Publisher, b.publisher);
    const int yearCode = year(b.year);
    const int issue = reference(Issue, b.edition);
    const int sign = reference(Sign, b.sign);
    const QVariant originalValue = original.isEmpty() ? QVariant() : QVariant(original);
    // The values are bound by position and must follow the parameter list of kAddBlock exactly, 26
    // in all: these 12, then 3 for the record, 2 for the ISBN, 3 for the first author and heading,
    // 4 for two more authors, 1 heading and 1 series.
    QVariantList values{textOrNull(b.title), intOrNull(publisher), intOrNull(yearCode), intOrNull(b.pages),
                        intOrNull(issue), textOrNull(b.summary), textOrNull(b.note), textOrNull(b.index),
                        textOrNull(b.paddingIndex), intOrNull(sign), textOrNull(b.volumes), intOrNull(b.copies)};
    // What most records hold (the book, its record, one ISBN, one author,
    // one heading) goes in one statement: a bulk import spends its time in
    // round trips.
    values << textOrNull(b.controlNumber) << marc::schemeName(scheme) << originalValue;
    const QString isbn = b.isbns.value(0);
    values << textOrNull(isbn) << textOrNull(marc::isbn::toIsbn13(isbn));
    // With no author both places are filled with nulls, which makes the block skip the link row.
    // They can't simply be left out, as the values after them would shift.
    values << (b.authors.isEmpty() ? QVariant() : QVariant(reference(Author, b.authors.first().name)))
           << (b.authors.isEmpty() ? QVariant() : intOrNull(reference(Category, b.authors.first().category)));
    values << (b.headings.isEmpty() ? QVariant() : QVariant(reference(Heading, b.headings.first())));
    // Tells whether all authors, headings and series fit the block's parameters. If one of the
    // lists is too long, the block takes just the first author and first heading, and the loops
    // below write the rest.
    const bool whole = b.authors.size() <= 3 && b.headings.size() <= 2 && b.series.size() <= 1;
    // Fills the places for the second and third author, two values each, with nulls where there is
    // no such author or the record is not whole.
    for (int a = 1; a < 3; ++a) {
        if (whole && a < b.authors.size())
            values << QVariant(reference(Author, b.authors[a].name)) << intOrNull(reference(Category, b.authors[a].category));
        else
            values << QVariant() << QVariant();
    }
    values << (whole && b.headings.size() > 1 ? QVariant(reference(Heading, b.headings[1])) : QVariant());
    values << (whole && !b.series.isEmpty() ? QVariant(reference(Series, b.series.first())) : QVariant());
    // Run as a select because the block returns the code it gave the book, and the inserts below
    // need it.
    const int code = m_session.select(kAddBlock, values).value(0).value(0).toInt();
    // How many entries of each list the block has written, so the loops start after them. With 2
    // authors, 3 headings and 1 series the record is not whole: the counts are 1, 1 and 0, and the
    // loops add author 2, headings 2 and 3 and the series. With 2 authors, 1 heading and 1 series
    // the counts are 2, 1 and 1, and nothing is left over.
    const int authorsDone = whole ? int(b.authors.size()) : b.authors.isEmpty() ? 0 : 1;
    const int headingsDone = whole ? int(b.headings.size()) : b.headings.isEmpty() ? 0 : 1;
    const int seriesDone = whole ? int(b.series.size()) : 0;
    const int isbnsDone = b.isbns.isEmpty() ? 0 : 1;
    for (const marc::Person& p : b.authors.mid(authorsDone))
        m_session.exec(QStringLiteral("insert into T_AUTORS_BOOK (CODE_BOOK, CODE_AUTOR, CODE_CATEGORY_AUT) values (?, ?, ?)"),
                       {code, reference(Author, p.name), intOrNull(reference(Category, p.category))});
    for (const QString& h : b.headings.mid(headingsDone))
        m_session.exec(QStringLiteral("insert into T_BETW_HEADING (CODE_BOOK, CODE_HEADING) values (?, ?)"),
                       {code, reference(Heading, h)});
    for (const QString& s : b.series.mid(seriesDone))
        m_session.exec(QStringLiteral("insert into T_BETW_SERIES (CODE_BOOK, CODE_SERIES) values (?, ?)"),
                       {code, reference(Series, s)});
    // The block has room for one ISBN whatever the record's size, so a second one always comes
    // through here.
    for (const QString& isbn : b.isbns.mid(isbnsDone))
        m_session.exec(QStringLiteral("insert into T_BOOK_ISBN (CODE_BOOK, ISBN, ISBN13) values (?, ?, ?)"),
                       {code, isbn, marc::isbn::toIsbn13(isbn)});
    // Subjects have no place in the block and are all written one by one.
    for (const QString& s : b.subjects)
        m_session.exec(QStringLiteral("insert into T_BETW_PREDMET (CODE_BOOK, CODE_PREDMET) values (?, ?)"),
                       {code, reference(Subject, s)});
    // An inventory number names one copy in the whole catalogue.
    for (const QString& n : b.inventoryNumbers) {
        const auto held = m_session.select(
            QStringLiteral("select first 1 CODE_BOOK from T_BETW_INV_NUMBER where INV_NUMBER = ?"), {n});
        if (!held.isEmpty()) {
            if (notes)
                *notes << QStringLiteral("инвентарный номер %1 уже есть в каталоге (штрих-код %2), не внесён")
                              .arg(n)
                              .arg(held.first().value(0).toInt());
            continue;
        }
        m_session.exec(QStringLiteral("insert into T_BETW_INV_NUMBER (CODE_BOOK, INV_NUMBER) values (?, ?)"), {code, n});
    }
    // Kept apart from the cached numbers until keepRecord(), so a record that is given up leaves
    // no trace in the duplicate test.
    if (!b.controlNumber.isEmpty())
        m_addedControls << std::pair{CodesByKey::fingerprint(b.controlNumber), code};
    return code;
}

// Builds the description back from the tables, one query for the book and one for each kind of
// link. Gives nothing when there is no book with this code; a book without links comes back with
// empty lists.
std::optional<CatalogueStore::Stored> CatalogueStore::read(int code)
{
    const auto rows = m_session.select(kBookRow, {code});
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantList& r = rows.first();
    Stored s;
    BookDescription& b = s.book;
    // The positions follow the columns of kBookRow. A null column becomes an empty text or 0, the
    // same values that stand for "unknown" when a book is written.
    b.title = r.value(0).toString();
    b.publisher = r.value(1).toString();
    b.year = r.value(2).toInt();
    b.pages = r.value(3).toInt();
    b.edition = r.value(4).toString();
    b.summary = r.value(5).toString();
    b.note = r.value(6).toString();
    b.index = r.value(7).toString();
    b.paddingIndex = r.value(8).toString();
    b.sign = r.value(9).toString();
    b.volumes = r.value(10).toString();
    b.copies = r.value(11).toInt();
    for (const QVariantList& a : m_session.select(QStringLiteral("select a.AUTOR, c.CATEGORY_AUT from T_AUTORS_BOOK ab "
                                                                 "join T_AUTORS a on a.CODE_AUTOR = ab.CODE_AUTOR "
                                                                 "left join T_CATEGORY_AUT c on c.CODE_CATEGORY_AUT = ab.CODE_CATEGORY_AUT "
                                                                 "where ab.CODE_BOOK = ?"),
                                                  {code})) {
        const QString category = a.value(1).toString();
        // A link without a category is read as marc::kAuthorCategory, so a person stored with no
        // category comes back with that one.
        const marc::Person p{a.value(0).toString(), category.isEmpty() ? marc::kAuthorCategory : category};
        // Repeated links are dropped here, as they are for headings, series and subjects below, so
        // the description names each once even if the tables hold it twice.
        if (!p.name.isEmpty() && !b.authors.contains(p))
            b.authors << p;
    }
    for (const QVariantList& h : m_session.select(QStringLiteral("select h.HEADING from T_BETW_HEADING bh "
                                                                 "join T_HEADING h on h.CODE_HEADING = bh.CODE_HEADING "
                                                                 "where bh.CODE_BOOK = ?"),
                                                  {code}))
        if (!b.headings.contains(h.value(0).toString()))
            b.headings << h.value(0).toString();
    for (const QVariantList& x : m_session.select(QStringLiteral("select s.SERIES from T_BETW_SERIES bs "
                                                                 "join T_SERIES s on s.CODE_SERIES = bs.CODE_SERIES "
                                                                 "where bs.CODE_BOOK = ?"),
                                                  {code}))
        if (!b.series.contains(x.value(0).toString()))
            b.series << x.value(0).toString();
    for (const QVariantList& i : m_session.select(QStringLiteral("select ISBN from T_BOOK_ISBN where CODE_BOOK = ?"), {code}))
        b.isbns << i.value(0).toString();
    for (const QVariantList& x : m_session.select(QStringLiteral("select p.PREDMET from T_BETW_PREDMET bp "
                                                                 "join T_PREDMET p on p.CODE_PREDMET = bp.CODE_PREDMET "
                                                                 "where bp.CODE_BOOK = ?"),
                                                  {code}))
        if (!x.value(0).toString().isEmpty() && !b.subjects.contains(x.value(0).toString()))
            b.subjects << x.value(0).toString();
    for (const QVariantList& x :
         m_session.select(QStringLiteral("select INV_NUMBER from T_BETW_INV_NUMBER where CODE_BOOK = ? order by INV_NUMBER"), {code}))
        if (!x.value(0).toString().trimmed().isEmpty())
            b.inventoryNumbers << x.value(0).toString().trimmed();
    // A book need not have a row here; then the control number stays empty and there is no
    // original record.
    const auto marcRows = m_session.select(
        QStringLiteral("select CONTROL_NUMBER, SCHEME, ORIGINAL from T_BOOK_MARC where CODE_BOOK = ?"), {code});
    if (!marcRows.isEmpty()) {
        const QVariantList& m = marcRows.first();
        b.controlNumber = m.value(0).toString();
        // Any stored name other than the Rusmarc one, an empty one included, is read as Marc21.
        // The scheme has to be settled before the bytes are decoded with it.
        s.scheme = m.value(1).toString() == marc::schemeName(marc::Scheme::Rusmarc) ? marc::Scheme::Rusmarc
                                                                                   : marc::Scheme::Marc21;
        const QByteArray bytes = m.value(2).toByteArray();
        // Without stored bytes the original stays unset. The error text of a failed decoding is
        // not passed on, and the rest of the book is returned all the same.
        if (!bytes.isEmpty()) {
            QString error;
            s.original = marc::decodeRecord(bytes, s.scheme, marc::Charset::Utf8, &error);
        }
    }
    return s;
}

// Lists the codes in ascending order without loading the books, so a caller can go through the
// catalogue with one read() at a time. A book deleted in between makes read() return nothing.
QList<int> CatalogueStore::allCodes()
{
    QList<int> codes;
    for (const QVariantList& r : m_session.select(QStringLiteral("select CODE_BOOK from T_BOOKS order by CODE_BOOK")))
        codes << r.value(0).toInt();
    return codes;
}

} // namespace copycat
