/*
 * Builds the program's data module: one connection, one transaction, and the datasets, look-ups,
 * write statements and data sources that the windows share. The constructor creates them in order
 * of dependence, reference lists first, then the book datasets whose look-ups show them, then the
 * link tables that follow those as masters. DataModuleCreate() reads the configuration, connects,
 * starts the transaction and opens the book list; it can run again, and then rereads the lists
 * already in use. Text searches pass through upperPattern() and patternParameter(), which agree on
 * one maximum length.
 */
#include "data/DM.h"
#include "data/ConfigFile.h"
#include "data/OpeningSource.h"
#include "data/Statements.h"
#include "data/SumBookColumns.h"
#include "dbkit/DetailGroup.h"
#include "dbkit/Error.h"
#include "dbkit/Field.h"
#include "dbkit/ListLookup.h"
#include "dbkit/Operation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// The constructor does not set this pointer; the destructor clears it only while it still points
// to the module being destroyed.
TDM_frm* DM_frm = nullptr;

namespace {

// The server maps each character by its simple upper-case mapping. Qt's
// per-character mapping agrees except for the Greek letters with
// ypogegrammeni, which it leaves alone because their full mapping has two
// characters.
char32_t serverUpper(char32_t c)
{
    // Each range holds eight small letters whose capitals stand eight code points higher: U+1F80
    // becomes U+1F88.
    if ((c >= 0x1F80 && c <= 0x1F87) || (c >= 0x1F90 && c <= 0x1F97) || (c >= 0x1FA0 && c <= 0x1FA7))
        return c + 8;
    // These three stand apart from the ranges, with their capitals nine code points up: U+1FB3
    // becomes U+1FBC.
    if (c == 0x1FB3 || c == 0x1FC3 || c == 0x1FF3)
        return c + 9;
    return QChar::toUpper(c);
}

} // namespace

// Prepares typed text as the value of :fin. Characters are mapped one for one, as the server's
// upper() does, so a letter whose full capital form has two characters, such as "ß", is not
// expanded and still matches the server's result. Runs of "%" shrink to one: "a%%b" becomes "A%B".
QString upperPattern(const QString& text)
{
    // A null text would travel as SQL NULL and match nothing; an empty
    // pattern must match everything.
    QString upper(QLatin1String(""));
    upper.reserve(text.size());
    bool percent = false;
    qsizetype literal = 0;
    for (const char32_t c : text.toUcs4()) {
        // "%%" matches what "%" matches.
        if (c == U'%' && percent)
            continue;
        percent = c == U'%';
        literal += percent ? 0 : 1;
        const char32_t u = serverUpper(c);
        // QChar holds 16 bits, so a character above U+FFFF has to be added as a surrogate pair
        // through fromUcs4().
        upper += QChar::requiresSurrogates(u) ? QString::fromUcs4(&u, 1) : QString(QChar(char16_t(u)));
    }
    if (dbkit::textLength(upper) <= kPatternCapacity)
        return upper;
    // Over the parameter's size: with more than 199 characters besides "%"
    // it matches no value; its letters alone match none either and fit.
    QString cut(QLatin1String(""));
    int n = 0;
    // Counts whole code points, not UTF-16 units, so the cut never splits a surrogate pair.
    for (const char32_t c : upper.toUcs4()) {
        if (n == kPatternCapacity)
            break;
        // Signs are dropped only when the letters alone already rule out a match. With 199 letters
        // or fewer they stay, since removing one would change what the pattern matches; as runs
        // were collapsed above, 199 letters carry at most 200 signs, 399 characters in all.
        if (literal > 199 && c == U'%')
            continue;
        cut += QString::fromUcs4(&c, 1);
        ++n;
    }
    return cut;
}

// The cast gives the parameter a fixed type and length inside the concatenation of a like
// condition. The length is the one upperPattern() cuts to, so change both through
// kPatternCapacity.
QString patternParameter()
{
    return QStringLiteral("CAST(:fin AS VARCHAR(%1))").arg(kPatternCapacity);
}

// Lets a number be searched by a part of its digits. Eleven characters hold the longest 32-bit
// integer, -2147483648, with its sign.
QString integerAsText(const QString& column)
{
    return QStringLiteral("CAST(%1 AS VARCHAR(11))").arg(column);
}

namespace {

// One field as declare() takes it. A null label or a zero width or size leaves the field's own
// setting alone, while readOnly and required are applied in every case.
struct Column {
    const char* name;
    const char* label = nullptr;
    int width = 0;
    int size = 0;
    bool readOnly = false;
    bool required = false;
};

// Names are read as Latin-1 and labels as UTF-8, because the labels are Russian text. Both are
// copied into QString, so the strings in the Column need to live only as long as the call.
dbkit::Field* declare(dbkit::Dataset* ds, const Column& c)
{
    dbkit::Field* f = ds->addField(QString::fromLatin1(c.name));
    if (c.label)
        f->setDisplayLabel(QString::fromUtf8(c.label));
    if (c.width)
        f->setDisplayWidth(c.width);
    if (c.size)
        f->setSize(c.size);
    f->setReadOnly(c.readOnly);
    f->setRequired(c.required);
    return f;
}

// `key` is the field of `ds`, `listKey` the field of `list` it is matched with, and `result` the
// list's field that is shown. For the book's "Issue", CODE_ISSUE is looked up in tIssue and its
// ISSUE appears. The name is read as UTF-8 because some look-up fields have Cyrillic names. `list`
// is passed as a plain pointer, so the list must have been created before.
dbkit::Field* lookup(dbkit::Dataset* ds, const char* name, const char* label, dbkit::Dataset* list,
                     const char* key, const char* listKey, const char* result, int width = 0,
                     bool readOnly = false)
{
    dbkit::Field* f = ds->addLookupField(QString::fromUtf8(name), list, QString::fromLatin1(key),
                                         QString::fromLatin1(listKey), QString::fromLatin1(result));
    if (label)
        f->setDisplayLabel(QString::fromUtf8(label));
    if (width)
        f->setDisplayWidth(width);
    f->setReadOnly(readOnly);
    return f;
}

// The sixteen columns of a book table, as the update statements name them.
const QStringList kBookColumns = {
    "CODE_BOOK", "NAME_BOOK", "CODE_PUBLISHING", "CODE_YEAR", "AMOUNT_PAGES", "CODE_ISSUE",
    "PHOTO", "SUMMARY", "NOTE", "INDE_", "PADDING_INDEX", "CODE_AUTOR_SIGN",
    "AMOUNT_VOLUMES", "AMOUNT_COPIES", "DATA", "NAME_DIR"};

// Writes the four statements for the first `columns` names of kBookColumns. 16 takes them all and
// 15 leaves out NAME_DIR, which works only while NAME_DIR is the last name there. The column order
// in that list has no other effect, since every value is bound by name.
void setBookUpdates(dbkit::UpdateSql* u, const QString& table, int columns)
{
    const QStringList cols = kBookColumns.mid(0, columns);
    QStringList params, sets;
    for (const QString& c : cols) {
        params << QLatin1Char(':') + c;
        // One arg() fills both places: NAME_BOOK gives "NAME_BOOK = :NAME_BOOK".
        sets << QStringLiteral("%1 = :%1").arg(c);
    }
    u->setInsertSql(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, cols.join(", "), params.join(", ")));
    // OLD_CODE_BOOK is the key as it was before the edit, so the row is found even when CODE_BOOK
    // itself is among the changed values.
    u->setModifySql(QStringLiteral("update %1 set %2 where CODE_BOOK = :OLD_CODE_BOOK").arg(table, sets.join(", ")));
    u->setDeleteSql(QStringLiteral("delete from %1 where CODE_BOOK = :OLD_CODE_BOOK").arg(table));
    u->setRefreshSql(QStringLiteral("Select %1 from %2 where CODE_BOOK = :CODE_BOOK").arg(cols.join(", "), table));
}

// Opens `list` reading its statement's cursor to the end, instead of
// continuing it by key.
void readWhole(dbkit::Query* list)
{
    // Takes over the list's afterOpen handler: a list passed here cannot have another one without
    // losing the fetch to the end.
    list->setReadsWhole(true);
    list->afterOpen = [](dbkit::Dataset& d) { d.fetchAll(); };
}

} // namespace

// Only builds objects and ties them together; the connection is made later by DataModuleCreate().
// Everything is given this module as its parent, or belongs to something that is.
TDM_frm::TDM_frm(QObject* parent)
    : QObject(parent)
{
    // Ends with a slash, so that a file name can be appended directly.
    programDir = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
    C_DB = new dbkit::Database(this);
    C_DB->setParams({QStringLiteral("user_name=sysdba"), QStringLiteral("lc_ctype=WIN1251")});
    C_DB->setLoginPrompt(true);
    // The login member is looked at when the connection asks for a password, not now, so it can be
    // assigned after the module is constructed.
    C_DB->setLoginCallback([this](const QString& database, const QString& user) -> std::optional<QString> {
        if (login)
            return login(database, user);
        return QString();
    });
    C_TR = new dbkit::Transaction(C_DB, this);
    // Ties the end of the shared reading to the end of the transaction, so that code ending the
    // transaction need not call endReadTogether() itself.
    connect(C_TR, &dbkit::Transaction::ended, this, [this] { endReadTogether(); });

    Query = new dbkit::Query(this);
    Query->setDatabase(C_DB);
    // The order of these calls matters. The book datasets pass the reference lists to their
    // look-ups, and the link tables take tBooks_, tBooksArxiv_ and tInventBook_ as masters; a step
    // moved up would copy pointers that are not set yet.
    createReferenceQueries();
    createBookDatasets();
    createLinkTables();
    createFacultyDatasets();
    createSummaryBook();
    createProcedureCalls();
    createRegisterRules();

    // What start-up leaves for the window that shows it. The registers
    // window opens its own rows (it gives the register its statement first),
    // and the archive and basket windows theirs.
    for (dbkit::Query* q : referenceQueries())
        m_whenAsked << q;
    // DataModuleCreate() rereads the open ones in this order, so the reference lists come before
    // the tables whose look-ups show them, and tSubFaculti before tSpethial before tBetw. The
    // register datasets are not here because DataModuleCreate() handles them on its own.
    m_whenAsked << tAutorsBook << tBETW_HEADING << tBETW_INV_NUMBER << tBetw_Predmet << tBetw_Series
                << tAutorsBookArxiv << tBETW_HEADINGArxiv << tBETW_INV_NUMBERArxiv << tBetw_PredmetArxiv
                << tBetw_SeriesArxiv << tSubFaculti << tSpethial << tBetw << tSumBook;
}

TDM_frm::~TDM_frm()
{
    // Releases the pending delete operation and the shared reading first, while the transaction
    // they may depend on still exists.
    m_deleteOperation.reset();
    endReadTogether();
    if (C_TR->active()) {
        // An exception leaving a destructor would end the program, so a failed commit is caught
        // here.
        try {
            C_TR->commit();
        } catch (const dbkit::Error&) {
            // Every completed write is already durable; nothing is left to lose.
        }
    }
    // Compared first, so that destroying one module does not clear a pointer already set to
    // another.
    if (DM_frm == this)
        DM_frm = nullptr;
}

// Common setup of a dataset: the module becomes its parent and so deletes it, and it works on the
// one connection C_DB. The name identifies the object; it does not choose the table, which the
// caller sets by statement or table name.
template <class T>
T* TDM_frm::make(const QString& name)
{
    auto* dataset = new T(this);
    dataset->setObjectName(name);
    dataset->setDatabase(C_DB);
    return dataset;
}

dbkit::DataSource* TDM_frm::source(dbkit::Dataset* dataset, bool autoEdit)
{
    auto* s = new OpeningSource(dataset, this);
    s->setAutoEdit(autoEdit);
    return s;
}

// The members are copied into the list at the time of the call, so this is of use only after
// createReferenceQueries(). It names the same ten lists as the table there, but in the order in
// which they are to be reread; a list added there has to be added here as well.
QList<dbkit::Query*> TDM_frm::referenceQueries() const
{
    return {tCategory, tPublishingHouse, tAutors, tAutorsSign, tSeries, tHeading, tIssue, tYear, tPredmet, tFaculti};
}

// Each row of refs yields a complete list: the query, its write statements, the key look-up, the
// declared fields and the data source. The pointers in the row are the addresses of the members to
// fill, which are assigned at the end of each pass.
void TDM_frm::createReferenceQueries()
{
    struct Ref {
        dbkit::Query** query;
        dbkit::UpdateSql** update;
        dbkit::DataSource** source;
        const char* table;
        const char* key;
        const char* value;        // as written in statements
        const char* valueField;   // as the dataset names it
        const char* label;
        const char* keyLabel;
        // 0 marks a numeric value: it is searched through integerAsText(), the look-up is told it
        // is not text, and the field gets no declared size. Only the year list uses it.
        int size;
        bool required;
        bool autoEdit;
    };
    const Ref refs[] = {
        {&tPublishingHouse, &tPublishingHouseU, &tPublishingHouse_, "T_PUBLISHING_HOUSE", "CODE_PUBLISHING",
         "PUBLISHING_HOUSE", "PUBLISHING_HOUSE", "Издательство", nullptr, 50, false, true},
        {&tIssue, &tIssueU, &tIssue_, "T_ISSUE", "CODE_ISSUE", "ISSUE", "ISSUE", "Издание", nullptr, 50, true, false},
        // YEAR is a reserved word of the server's SQL: it is quoted.
        {&tYear, &tYearU, &tYear_, "T_YEAR", "CODE_YEAR", "\"YEAR\"", "YEAR", "Год", nullptr, 0, true, true},
        {&tAutors, &tAutorsU, &tAutors_, "T_AUTORS", "CODE_AUTOR", "AUTOR", "AUTOR", "Автор", nullptr, 50, false, false},
        {&tCategory, &tCategoryU, &tCategory_, "T_CATEGORY_AUT", "CODE_CATEGORY_AUT", "CATEGORY_AUT", "CATEGORY_AUT",
         "Категория автора", nullptr, 50, true, false},
        {&tAutorsSign, &tAutorsSignU, &tAutorsSign_, "T_AUTORS_SIGN", "CODE_AUTORS_SIGN", "AUTORS_SIGN", "AUTORS_SIGN",
         "Авторский знак", "Авторский знак", 50, false, true},
        {&tHeading, &tHeadingU, &tHeading_, "T_HEADING", "CODE_HEADING", "HEADING", "HEADING", "Рубрика", nullptr, 50,
         true, false},
        {&tSeries, &tSeriesU, &tSeries_, "T_SERIES", "CODE_SERIES", "SERIES", "SERIES", "Серия", nullptr, 50, true, false},
        {&tPredmet, &tPredmetU, &tPredmet_, "T_PREDMET", "CODE_PREDMET", "PREDMET", "PREDMET", "Предмет", nullptr, 68,
         false, true},
        {&tFaculti, &tFacultiU, &tFaculti_, "T_FACULTY", "CODE_FACULTY", "FACULTY", "FACULTY", nullptr, nullptr, 50,
         false, true},
    };
    for (const Ref& r : refs) {
        const QString table = QString::fromLatin1(r.table);
        const QString key = QString::fromLatin1(r.key);
        const QString value = QString::fromLatin1(r.value);
        auto* q = make<dbkit::Query>(QString::fromLatin1(r.table));
        // For a text list such as T_ISSUE the condition is upper(ISSUE) like '%' || :fin || '%',
        // with the cast around :fin. The year is turned into text first, so the pattern "99" finds
        // both 1999 and 1990. The same condition serves the list's own statement and its look-up,
        // so both narrow alike.
        const QString narrowed = QStringLiteral("(upper(%1) like '%' || %2 || '%')")
                                     .arg(r.size > 0 ? value : integerAsText(value), patternParameter());
        q->setSql(QStringList{QStringLiteral(" SELECT*"), QStringLiteral(" FROM ") + table,
                              QStringLiteral(" WHERE ") + narrowed, QStringLiteral("ORDER BY   ") + value});
        auto* u = new dbkit::UpdateSql(this);
        // The column and its parameter are named separately because a quoted name cannot serve as
        // a parameter. For the years this gives insert into T_YEAR (CODE_YEAR, "YEAR") values
        // (:CODE_YEAR, :YEAR).
        u->setInsertSql(QStringLiteral("insert into %1 (%2, %3) values (:%2, :%4)").arg(table, key, value,
                                                                                     QString::fromLatin1(r.valueField)));
        u->setModifySql(QStringLiteral("update %1 set %2 = :%2, %3 = :%4 where %2 = :OLD_%2")
                            .arg(table, key, value, QString::fromLatin1(r.valueField)));
        u->setDeleteSql(QStringLiteral("delete from %1 where %2 = :OLD_%2").arg(table, key));
        u->setRefreshSql(QStringLiteral("Select %2, %3 from %1 where %2 = :%2").arg(table, key, value));
        q->setUpdateSql(u);
        // Look-ups by key and typed searches go to the table, not through
        // the whole list (authors run to hundreds of thousands).
        new dbkit::ListLookup(q, table, key, value, key, QString::fromLatin1(r.valueField), r.size > 0, narrowed);
        // The whole list until an editor narrows it: however the list is
        // opened (by start-up, by the look-ups of a list that shows it, by
        // a window), it lists every entry.
        q->setParam(QStringLiteral("fin"), upperPattern(QString()));
        // Short lists are read whole once opened: a look-up in them then
        // costs the server nothing, where each key of a page, a card or a
        // printed report would be asked for. Read through the cursor of
        // their statement, a few hundred rows come in one answer; continued
        // by key, in growing chunks, each a statement of its own. Authors
        // run to hundreds of thousands and are asked for by key.
        if (r.query != &tAutors)
            readWhole(q);
        // The key is declared only for the author sign list, the one row with a label for it.
        if (r.keyLabel)
            declare(q, {r.key, r.keyLabel});
        declare(q, {r.valueField, r.label, 0, r.size, false, r.required});
        *r.query = q;
        *r.update = u;
        *r.source = source(q, r.autoEdit);
    }
}

// Sets up the catalogue, the basket, the archive and the registers. tBooks gets its write
// statements and fields here but no select: DataModuleCreate() sets that just before opening it.
// The reference lists must exist already.
void TDM_frm::createBookDatasets()
{
    tBooks = make<dbkit::Query>(QStringLiteral("tBooks"));
    tBooksU = new dbkit::UpdateSql(this);
    // All sixteen columns, so unlike the basket and the archive the catalogue also writes
    // NAME_DIR.
    setBookUpdates(tBooksU, QStringLiteral("T_BOOKS"), 16);
    tBooks->setUpdateSql(tBooksU);
    // The two numbers are the display width and the size: INDE_ is shown 9 characters wide and
    // takes up to 99. A name on its own, such as CODE_YEAR, is a key whose text comes from one of
    // the look-ups below. The code and the date are read-only here, so their values have to be set
    // by the program.
    const Column bookColumns[] = {
        {"CODE_BOOK", nullptr, 0, 0, true},
        {"NAME_BOOK", "Название книги", 199, 199},
        {"CODE_PUBLISHING"},
        {"CODE_YEAR"},
        {"AMOUNT_PAGES", "Количество страниц", 5},
        {"PHOTO", "Фото"},
        {"CODE_ISSUE"},
        {"SUMMARY", "Аннотация", 30, 99},
        {"NOTE", "Примечание", 30, 99},
        {"PADDING_INDEX", "Индекс дополнительный", 9, 99},
        {"CODE_AUTOR_SIGN"},
        {"AMOUNT_VOLUMES", "Тома", 5, 50},
        {"AMOUNT_COPIES", "Число экземпляров", 5},
        {"DATA", "Дата", 10, 0, true, true},
        {"INDE_", "Индекс основной", 9, 99},
        {"NAME_DIR", nullptr, 0, 199},
    };
    for (const Column& c : bookColumns)
        declare(tBooks, c);
    lookup(tBooks, "Issue", "Издание", tIssue, "CODE_ISSUE", "CODE_ISSUE", "ISSUE", 5);
    // The two key names differ by one letter: CODE_AUTOR_SIGN is the book's column and
    // CODE_AUTORS_SIGN the key of the list.
    lookup(tBooks, "Autor_sign", "Авторский знак", tAutorsSign, "CODE_AUTOR_SIGN", "CODE_AUTORS_SIGN", "AUTORS_SIGN", 5);
    lookup(tBooks, "Year", "Год", tYear, "CODE_YEAR", "CODE_YEAR", "YEAR", 5);
    lookup(tBooks, "Publishing", "Издательство", tPublishingHouse, "CODE_PUBLISHING", "CODE_PUBLISHING",
           "PUBLISHING_HOUSE", 19);
    // The handlers only forward to member functions. A deletion passes through beforeDelete and
    // then afterDelete, or deleteError when it fails, so a change to one of these three has to be
    // thought through with the others.
    tBooks->afterInsert = [this](dbkit::Dataset& d) { tBooksAfterInsert(d); };
    tBooks->beforeDelete = [this](dbkit::Dataset& d) { tBooksBeforeDelete(d); };
    tBooks->afterDelete = [this](dbkit::Dataset& d) { tBooksAfterDelete(d); };
    tBooks->deleteError = [this](dbkit::Dataset& d) { tBooksDeleteError(d); };
    tBooks_ = source(tBooks);

    // The basket and the archive.
    auto archiveLike = [this](dbkit::Query*& q, dbkit::UpdateSql*& u, const char* name, const QString& table) {
        // The parameters are references to the member pointers, so the members themselves are
        // filled. The select is left to the caller, which must set it before the dataset is
        // opened.
        q = make<dbkit::Query>(QString::fromLatin1(name));
        u = new dbkit::UpdateSql(this);
        // NAME_DIR is never written through these statements.
        setBookUpdates(u, table, 15);
        q->setUpdateSql(u);
    };
    archiveLike(tBooksBask, tBooksBaskU, "tBooksBask", QStringLiteral("T_BOOKS_BASK"));
    tBooksBask->setSql(QStringList{QStringLiteral(" SELECT *"), QStringLiteral(" FROM T_BOOKS_BASK")});
    // The same sixteen columns as the catalogue, mostly read-only: a book in the basket is looked
    // at or removed rather than catalogued. CODE_BOOK is required here and not read-only, since
    // these rows carry over the code of an existing book.
    const Column baskColumns[] = {
        {"CODE_BOOK", nullptr, 0, 0, false, true},
        {"NAME_BOOK", "Название книги", 0, 99},
        {"CODE_PUBLISHING"},
        {"CODE_YEAR"},
        {"AMOUNT_PAGES", "Количество страниц", 0, 0, true},
        {"CODE_ISSUE", nullptr, 0, 0, true},
        {"PHOTO", "Фото", 0, 0, true},
        {"SUMMARY", "Аннотация", 0, 99, true},
        {"NOTE", "Примечание", 0, 19, true},
        {"INDE_", nullptr, 0, 19, true},
        {"PADDING_INDEX", "Индекс дополнительный", 0, 19, true},
        {"CODE_AUTOR_SIGN", nullptr, 0, 0, true},
        {"AMOUNT_VOLUMES", "Тома", 0, 50, true},
        {"AMOUNT_COPIES", "Число экземпляров"},
        {"DATA", "Дата", 0, 0, true},
        {"NAME_DIR", nullptr, 0, 199},
    };
    for (const Column& c : baskColumns)
        declare(tBooksBask, c);
    // The basket's look-ups are read-only, so choosing another entry cannot change the book's code
    // through them.
    lookup(tBooksBask, "Publishing", "Издательство", tPublishingHouse, "CODE_PUBLISHING", "CODE_PUBLISHING",
           "PUBLISHING_HOUSE", 0, true);
    lookup(tBooksBask, "Issue", "Издание", tIssue, "CODE_ISSUE", "CODE_ISSUE", "ISSUE", 0, true);
    lookup(tBooksBask, "Year", "Год", tYear, "CODE_YEAR", "CODE_YEAR", "YEAR", 0, true);
    // The printed basket list shows the author sign too.
    lookup(tBooksBask, "Autor_sign", "Авторский знак", tAutorsSign, "CODE_AUTOR_SIGN", "CODE_AUTORS_SIGN",
           "AUTORS_SIGN", 0, true);
    tBooksBask->beforeDelete = [this](dbkit::Dataset& d) { tBooksBaskBeforeDelete(d); };
    tBooksBask_ = source(tBooksBask);

    archiveLike(tBooksArxiv, tBooksArxivU, "tBooksArxiv", QStringLiteral("T_BOOKS_ARXIV"));
    tBooksArxiv->setSql(QStringLiteral("SELECT * FROM t_books_arxiv;"));
    const Column arxivColumns[] = {
        {"CODE_BOOK", nullptr, 0, 0, false, true},
        {"NAME_BOOK", "Название книги", 0, 99},
        {"CODE_PUBLISHING"},
        {"CODE_YEAR"},
        {"AMOUNT_PAGES", "Количество страниц"},
        {"CODE_ISSUE"},
        {"PHOTO", "Фото"},
        {"SUMMARY", "Аннотация", 0, 99},
        {"NOTE", "Примечание", 0, 99},
        {"INDE_", "Индекс основной", 0, 19},
        {"PADDING_INDEX", "Индекс дополнительный", 0, 19},
        {"CODE_AUTOR_SIGN"},
        {"AMOUNT_VOLUMES", "Тома", 0, 50},
        {"AMOUNT_COPIES", "Количество экземпляров"},
        {"DATA", "Дата", 0, 0, true},
        {"NAME_DIR", nullptr, 0, 199},
    };
    for (const Column& c : arxivColumns)
        declare(tBooksArxiv, c);
    lookup(tBooksArxiv, "Year", "Год издания", tYear, "CODE_YEAR", "CODE_YEAR", "YEAR");
    lookup(tBooksArxiv, "Publishing", "Издательство", tPublishingHouse, "CODE_PUBLISHING", "CODE_PUBLISHING",
           "PUBLISHING_HOUSE");
    lookup(tBooksArxiv, "Issue", "Издание", tIssue, "CODE_ISSUE", "CODE_ISSUE", "ISSUE");
    lookup(tBooksArxiv, "Autor_sign", "Авторский знак", tAutorsSign, "CODE_AUTOR_SIGN", "CODE_AUTORS_SIGN",
           "AUTORS_SIGN", 0, true);
    tBooksArxiv_ = source(tBooksArxiv);

    // Look-up source of the registers: the catalogue and the archive together.
    qBooksI = make<dbkit::Query>(QStringLiteral("qBooksI"));
    // UNION ALL joins the two tables without comparing rows, so nothing is sorted or dropped; a
    // code present in both would appear twice. The same text, put in brackets under the name
    // BOOKS_I, serves below as the table in which single books are found by key. Both halves must
    // therefore keep the same columns in the same order.
    qBooksI->setSql(QStringLiteral(
        "select CODE_BOOK, NAME_BOOK, CODE_YEAR, AMOUNT_COPIES  from  t_books  union all select CODE_BOOK, "
        "NAME_BOOK, CODE_YEAR, AMOUNT_COPIES  from t_books_arxiv "));
    // The registers show a book's title, year and copies for each entry:
    // asked by key, a page of entries at a time, instead of reading every
    // book of the catalogue and the archive for the first page.
    new dbkit::ListLookup(qBooksI, QStringLiteral("(") + qBooksI->sql() + QStringLiteral(") BOOKS_I"),
                          QStringLiteral("CODE_BOOK"), QStringLiteral("NAME_BOOK"), QStringLiteral("CODE_BOOK"),
                          QStringLiteral("NAME_BOOK"), false);

    tInventBook = make<dbkit::Query>(QStringLiteral("tInventBook"));
    tInventBook->setSql(QStringLiteral("SELECT * from INVENT_BOOK"));
    tInventBookU = new dbkit::UpdateSql(this);
    tInventBookU->setInsertSql(QStringLiteral(
        "insert into INVENT_BOOK (CODE_BOOK, NOMER_RECORD, PRISE, NOMER_ACTA_VYB, SERIAL_NUMBER, INV_NUMBER, DATA, "
        "CODE_INV) values (:CODE_BOOK, :NOMER_RECORD, :PRISE, :NOMER_ACTA_VYB, :SERIAL_NUMBER, :INV_NUMBER, :DATA, "
        ":CODE_INV)"));
    // The row is found by the CODE_INV it had before the edit, because CODE_INV is itself among
    // the columns written.
    tInventBookU->setModifySql(QStringLiteral(
        "update INVENT_BOOK set CODE_BOOK = :CODE_BOOK, NOMER_RECORD = :NOMER_RECORD, PRISE = :PRISE, "
        "NOMER_ACTA_VYB = :NOMER_ACTA_VYB, SERIAL_NUMBER = :SERIAL_NUMBER, INV_NUMBER = :INV_NUMBER, DATA = :DATA, "
        "CODE_INV = :CODE_INV where CODE_INV = :OLD_CODE_INV"));
    tInventBookU->setDeleteSql(QStringLiteral("delete from INVENT_BOOK where CODE_INV = :OLD_CODE_INV"));
    // Reads back a single entry by its key. The columns are those of the insert and update
    // statements, so a column added to INVENT_BOOK has to be added in all three.
    tInventBookU->setRefreshSql(QStringLiteral(
        "Select CODE_INV, CODE_BOOK, NOMER_RECORD, PRISE, NOMER_ACTA_VYB, SERIAL_NUMBER, INV_NUMBER, DATA "
        "from INVENT_BOOK where CODE_INV = :CODE_INV"));
    tInventBook->setUpdateSql(tInventBookU);
    const Column inventColumns[] = {
        {"CODE_BOOK"},
        {"NOMER_RECORD", "Номер записи в книге сум. учета"},
        {"PRISE", "Цена", 0, 30},
        {"SERIAL_NUMBER", "Порядковый номер", 0, 20},
        {"INV_NUMBER", "Инвентарный номер", 0, 19},
        {"NOMER_ACTA_VYB", "Номер акта выбытия", 0, 20},
        {"DATA", "Дата", 0, 0, true, true},
        {"CODE_INV"},
    };
    for (const Column& c : inventColumns)
        declare(tInventBook, c);
    // Reaching the year takes two steps. This field fetches the book's CODE_YEAR from qBooksI by
    // CODE_BOOK, and Year1 then uses that result as its key in tYear. With a CODE_YEAR of 7,
    // "Year" holds 7 and "Year1" the year stored under 7. Year1 depends on this field, so keep it
    // first.
    lookup(tInventBook, "Year", nullptr, qBooksI, "CODE_BOOK", "CODE_BOOK", "CODE_YEAR");
    lookup(tInventBook, "Year1", "Год", tYear, "Year", "CODE_YEAR", "YEAR");
    lookup(tInventBook, "Amount_copies", "Количество", qBooksI, "CODE_BOOK", "CODE_BOOK", "AMOUNT_COPIES");
    lookup(tInventBook, "Name", "Название", qBooksI, "CODE_BOOK", "CODE_BOOK", "NAME_BOOK", 0, true);
    tInventBook_ = source(tInventBook);
}

// Sets up the tables that tie a book to its authors, headings, inventory numbers, subjects and
// series, once for the catalogue and once for the archive. The reference lists and the three
// master sources must have been created before.
void TDM_frm::createLinkTables()
{
    // Ties a table to its master by CODE_BOOK on both sides, so it holds the rows of the master's
    // current book. The table pointer is taken by reference and filled here, which is why the
    // look-ups can use it on the next line.
    auto link = [this](dbkit::Table*& t, const char* name, const char* table, dbkit::DataSource* master) {
        t = make<dbkit::Table>(QString::fromLatin1(name));
        t->setTableName(QString::fromLatin1(table));
        t->setMasterSource(master);
        t->setMasterFields({QStringLiteral("CODE_BOOK")});
        t->setDetailFields({QStringLiteral("CODE_BOOK")});
        t->setOrderFields({QStringLiteral("CODE_BOOK")});
    };
    link(tAutorsBook, "tAutorsBook", "T_AUTORS_BOOK", tBooks_);
    lookup(tAutorsBook, "Категория", nullptr, tCategory, "CODE_CATEGORY_AUT", "CODE_CATEGORY_AUT", "CATEGORY_AUT");
    // Declared through lookup() and then given a size of its own, 40; the same list of names in
    // the registers gets 99.
    lookup(tAutorsBook, "Autors", "Автор", tAutors, "CODE_AUTOR", "CODE_AUTOR", "AUTOR")->setSize(40);
    link(tBETW_HEADING, "tBETW_HEADING", "T_BETW_HEADING", tBooks_);
    lookup(tBETW_HEADING, "VHeading", "Рубрика", tHeading, "CODE_HEADING", "CODE_HEADING", "HEADING");
    link(tBETW_INV_NUMBER, "tBETW_INV_NUMBER", "T_BETW_INV_NUMBER", tBooks_);
    declare(tBETW_INV_NUMBER, {"INV_NUMBER", "Инвентарный номер", 0, 19});
    link(tBetw_Predmet, "tBetw_Predmet", "T_BETW_PREDMET", tBooks_);
    lookup(tBetw_Predmet, "Predmet", "Предмет", tPredmet, "CODE_PREDMET", "CODE_PREDMET", "PREDMET");
    link(tBetw_Series, "tBetw_Series", "T_BETW_SERIES", tBooks_);
    lookup(tBetw_Series, "Vseries", "Серия", tSeries, "CODE_SERIES", "CODE_SERIES", "SERIES");

    link(tAutorsBookArxiv, "tAutorsBookArxiv", "T_AUTORS_BOOK_ARXIV", tBooksArxiv_);
    lookup(tAutorsBookArxiv, "Категория", nullptr, tCategory, "CODE_CATEGORY_AUT", "CODE_CATEGORY_AUT",
           "CATEGORY_AUT");
    lookup(tAutorsBookArxiv, "Autors", "Автор", tAutors, "CODE_AUTOR", "CODE_AUTOR", "AUTOR")->setSize(40);
    link(tBETW_HEADINGArxiv, "tBETW_HEADINGArxiv", "T_BETW_HEADING_ARXIV", tBooksArxiv_);
    lookup(tBETW_HEADINGArxiv, "Heading", "Рубрика", tHeading, "C0DE_HEADING", "CODE_HEADING", "HEADING");
    link(tBETW_INV_NUMBERArxiv, "tBETW_INV_NUMBERArxiv", "T_BETW_INV_NUMBER_ARXIV", tBooksArxiv_);
    link(tBetw_PredmetArxiv, "tBetw_PredmetArxiv", "T_BETW_PREDMET_ARXIV", tBooksArxiv_);
    lookup(tBetw_PredmetArxiv, "Predmet", "Предмет", tPredmet, "CODE_PREDMET", "CODE_PREDMET", "PREDMET");
    link(tBetw_SeriesArxiv, "tBetw_SeriesArxiv", "T_BETW_SERIES_ARXIV", tBooksArxiv_);
    lookup(tBetw_SeriesArxiv, "Серии", "Серия", tSeries, "CODE_SERIES", "CODE_SERIES", "SERIES");

    // A move of the book list (or the archive) reads the book's five
    // detail lists, with the entries their look-ups show, in one statement.
    auto follow = [this](std::initializer_list<dbkit::Table*> tables,
                         std::initializer_list<std::pair<dbkit::Table*, const char*>> lookups) {
        // Groups one master's tables. The pointers are copied when follow() is called, so every
        // link() call for these tables has to come first, and each field named must be a look-up
        // declared above. The inventory numbers have no look-up and so appear only among the
        // tables. Authors appear twice among the look-ups, for the name and for the category.
        auto* group = new dbkit::DetailGroup(this);
        for (dbkit::Table* t : tables)
            group->add(t);
        for (const auto& [t, field] : lookups)
            group->joinLookup(t, QString::fromUtf8(field));
    };
    follow({tAutorsBook, tBETW_HEADING, tBETW_INV_NUMBER, tBetw_Predmet, tBetw_Series},
           {{tAutorsBook, "Autors"}, {tAutorsBook, "Категория"}, {tBETW_HEADING, "VHeading"},
            {tBetw_Predmet, "Predmet"}, {tBetw_Series, "Vseries"}});
    follow({tAutorsBookArxiv, tBETW_HEADINGArxiv, tBETW_INV_NUMBERArxiv, tBetw_PredmetArxiv, tBetw_SeriesArxiv},
           {{tAutorsBookArxiv, "Autors"}, {tAutorsBookArxiv, "Категория"}, {tBETW_HEADINGArxiv, "Heading"},
            {tBetw_PredmetArxiv, "Predmet"}, {tBetw_SeriesArxiv, "Серии"}});

    // A second dataset over T_AUTORS_BOOK that follows the current register entry instead of the
    // book list, so the registers can show a book's authors while the book list stands elsewhere.
    // It belongs to neither group above, and DataModuleCreate() reopens it together with
    // tInventBook.
    link(t_autors_book_inv, "t_autors_book_inv", "T_AUTORS_BOOK", tInventBook_);
    lookup(t_autors_book_inv, "Autor", "Автор", tAutors, "CODE_AUTOR", "CODE_AUTOR", "AUTOR")->setSize(99);

    tAutorsBook_ = source(tAutorsBook);
    tAutorsBookArxiv_ = source(tAutorsBookArxiv);
    tBETW_HEADING_ = source(tBETW_HEADING);
    tBETW_HEADINGArxiv_ = source(tBETW_HEADINGArxiv);
    tBETW_INV_NUMBER_ = source(tBETW_INV_NUMBER);
    tBETW_INV_NUMBERArxiv_ = source(tBETW_INV_NUMBERArxiv);
    tBetw_Predmet_ = source(tBetw_Predmet);
    // The one source in this method that passes autoEdit as false; the others take the default.
    tBetw_PredmetArxiv_ = source(tBetw_PredmetArxiv, false);
    tBETW_SERIES_ = source(tBetw_Series);
    tBetw_SeriesArxiv_ = source(tBetw_SeriesArxiv);
    tAutorsBookInv_ = source(t_autors_book_inv);
}

// Covers the chain from faculty to subfaculty to speciality, with T_BETW tying specialities to
// subjects. Each table looks up its parent's name in the dataset created just before it, so the
// order of creation follows the chain.
void TDM_frm::createFacultyDatasets()
{
    auto table = [this](dbkit::Table*& t, const char* name, const char* tableName) {
        t = make<dbkit::Table>(QString::fromLatin1(name));
        t->setTableName(QString::fromLatin1(tableName));
    };
    table(tSubFaculti, "tSubFaculti", "T_SUBFACULTY");
    declare(tSubFaculti, {"CODE_SUBFACULTY"});
    declare(tSubFaculti, {"SUBFACULTY", "Кафедра", 0, 100});
    declare(tSubFaculti, {"CODE_FACULTY"});
    lookup(tSubFaculti, "Faculti", "Факультет", tFaculti, "CODE_FACULTY", "CODE_FACULTY", "FACULTY");
    table(tSpethial, "tSpethial", "T_SPETHIAL");
    declare(tSpethial, {"CODE_SUBFACULTY"});
    declare(tSpethial, {"SPETHIAL", "Специальность", 0, 100});
    declare(tSpethial, {"CODE_SPETHIA"});
    lookup(tSpethial, "SubFaculti", "Кафедра", tSubFaculti, "CODE_SUBFACULTY", "CODE_SUBFACULTY", "SUBFACULTY");
    table(tBetw, "tBetw", "T_BETW");
    // A row of T_BETW consists of a subject and a speciality, and both codes are required, as half
    // a pair would tie nothing together.
    declare(tBetw, {"CODE_PREDMET", nullptr, 0, 0, false, true});
    declare(tBetw, {"CODE_SPETHIA", nullptr, 0, 0, false, true});
    lookup(tBetw, "Predmet", "Предмет", tPredmet, "CODE_PREDMET", "CODE_PREDMET", "PREDMET");
    lookup(tBetw, "Spethial", "Специальность", tSpethial, "CODE_SPETHIA", "CODE_SPETHIA", "SPETHIAL");

    // These three queries fetch only the codes below one parent, given in :code, and show the
    // names through the full tables. With :code 3, qSubFaculty returns the subfaculties whose
    // code_faculty is 3, and tSubFaculti supplies the text. The caller has to set :code before
    // opening them.
    auto query = [this](dbkit::Query*& q, const char* name, const QStringList& lines) {
        q = make<dbkit::Query>(QString::fromLatin1(name));
        q->setSql(lines);
    };
    query(qSubFaculty, "qSubFaculty",
          {QStringLiteral("select  code_subFaculty"), QStringLiteral("from  t_subfaculty where"),
           QStringLiteral("code_faculty  = :code;")});
    declare(qSubFaculty, {"CODE_SUBFACULTY", nullptr, 0, 0, false, true});
    lookup(qSubFaculty, "SubFaculti", "Кафедра", tSubFaculti, "CODE_SUBFACULTY", "CODE_SUBFACULTY", "SUBFACULTY");
    query(qSpethial, "qSpethial",
          {QStringLiteral("select  code_Spethia  "), QStringLiteral("from  t_Spethial where"),
           QStringLiteral("code_subfaculty  = :code;")});
    declare(qSpethial, {"CODE_SPETHIA", nullptr, 0, 0, false, true});
    lookup(qSpethial, "Spethial", "Специальность", tSpethial, "CODE_SPETHIA", "CODE_SPETHIA", "SPETHIAL");
    query(qPredmet, "qPredmet",
          {QStringLiteral("select  code_Predmet"), QStringLiteral("from t_betw where"),
           QStringLiteral("code_spethia  = :code;")});
    declare(qPredmet, {"CODE_PREDMET", nullptr, 0, 0, false, true});
    lookup(qPredmet, "Predmet", "Предмет", tPredmet, "CODE_PREDMET", "CODE_PREDMET", "PREDMET");

    tSubFaculti_ = source(tSubFaculti);
    tSpethial_ = source(tSpethial);
    tBetw_ = source(tBetw);
    qSubFaculty_ = source(qSubFaculty);
    qSpethial_ = source(qSpethial);
    qPredmet_ = source(qPredmet);
}

void TDM_frm::createSummaryBook()
{
    tSumBook = make<dbkit::Table>(QStringLiteral("tSumBook"));
    tSumBook->setTableName(QStringLiteral("T_SUM_BOOK1"));
    // The fields come from the shared column table, so a column added or relabelled there changes
    // this dataset without a change here.
    for (const data::SumColumn& c : data::kSumColumns)
        declare(tSumBook, {c.name, c.label});
    tSumBook->afterInsert = [this](dbkit::Dataset& d) { tSumBookAfterInsert(d); };
    tSumBook_ = source(tSumBook);

    qSum = make<dbkit::Query>(QStringLiteral("qSum"));
    // The totals are computed on the server by the procedure summa, for a criterion and two year
    // values.
    qSum->setSql(QStringLiteral("select * from summa(:crit,:year,:year1);"));
    declare(qSum, {"SUMM", nullptr, 0, 0, true});
    // Declares SUM1 to SUM33, which with SUMM above makes 34 read-only fields. The names have to
    // match the output columns of the procedure, so the upper bound changes together with it.
    for (int i = 1; i <= 33; ++i) {
        // A named variable keeps the text alive while declare() reads it through constData().
        const QByteArray name = "SUM" + QByteArray::number(i);
        declare(qSum, {name.constData(), nullptr, 0, 0, true});
    }
}

// Sets up the searches and counts that run as procedures on the server. The text searches take
// their pattern in :fin, which upperPattern() prepares, and the book searches and the count also
// take a criterion in :crit. These parameters have to be set before a query is opened.
void TDM_frm::createProcedureCalls()
{
    auto query = [this](dbkit::Query*& q, const char* name, const QString& sql) {
        q = make<dbkit::Query>(QString::fromLatin1(name));
        q->setSql(sql);
    };
    query(qBooks_Find, "qBooks_Find", QStringLiteral("select * from FIND_BOOKS(:crit,:fin);"));
    query(qBooks_Find_Arxiv, "qBooks_Find_Arxiv", QStringLiteral("select * from FIND_BOOKS_ARXIV(:crit,:fin);"));
    // The catalogue and the archive search return columns of the same names, so code that shows
    // the hits can work with either one.
    for (dbkit::Query* q : {qBooks_Find, qBooks_Find_Arxiv}) {
        declare(q, {"Q_CODE_BOOK"});
        declare(q, {"Q_NAME_BOOK", nullptr, 0, 99});
    }
    query(Get_count, "Get_count", QStringLiteral("select   counts  from get_count(:crit,:code);"));
    declare(Get_count, {"COUNTS"});

    // Called by its procedure name and not through a select, so it is set up by hand on the same
    // connection instead of through query().
    Get_max_code_book = new dbkit::StoredProc(this);
    Get_max_code_book->setObjectName(QStringLiteral("Get_max_code_book"));
    Get_max_code_book->setDatabase(C_DB);
    Get_max_code_book->setProcName(QStringLiteral("MAX_CODE_BOOK"));

    query(gFindPublishing, "gFindPublishing", QStringLiteral("select  *  from  FIND_PUBL(:fin);"));
    declare(gFindPublishing, {"NABOR", nullptr, 0, 199});
    query(gFindIssue, "gFindIssue", QStringLiteral("select  *  from  FIND_ISSUE(:fin);"));
    query(gFindHeading, "gFindHeading", QStringLiteral("select  *  from  FIND_HEAD(:fin);"));
    query(gFindSeries, "gFindSeries", QStringLiteral("select  *  from  FIND_SERIES(:fin);"));
    query(gFindAutor, "gFindAutor", QStringLiteral("select  *  from  FIND_AUTOR(:fin);"));
    query(gFindAUTORS_SIGN, "gFindAUTORS_SIGN", QStringLiteral("select  *  from  FIND_AUTORS_SIGN(:fin);"));

    qBooks_Find_ = source(qBooks_Find);
    qBooks_Find_Arxiv_ = source(qBooks_Find_Arxiv);
    gFindPublishing_ = source(gFindPublishing);
    gFindIssue_ = source(gFindIssue);
    gFindHeading_ = source(gFindHeading);
    gFindSeries_ = source(gFindSeries);
    gFindAutor_ = source(gFindAutor);
    gFindAUTORS_SIGN_ = source(gFindAUTORS_SIGN);
}

// Start-up in fixed steps: configuration, connection, transaction, then the lists. A failure in
// the first two offers the setup dialog and leaves by dbkit::Error before any list is touched, so
// the caller must be ready to catch it. On a second run the lists that were open are closed and
// read again, and the rest stay closed.
void TDM_frm::DataModuleCreate()
{
    // 1. Configuration.
    ConfigLines.clear();
    const QString config = QDir::toNativeSeparators(configFileName());
    const std::optional<QStringList> lines = data::readConfigLines(configFileName());
    QString failure;
    if (lines && !lines->isEmpty()) {
        ConfigLines = *lines;
        C_DB->setDatabaseName(ConfigLines.first());
        // The file was read, so ConfigMissing is not set in this case; only the database name is
        // lacking.
        if (ConfigLines.first().isEmpty())
            failure = QStringLiteral("В файле настройки %1 не указана база данных").arg(config);
    } else {
        if (lines)
            ConfigLines = *lines;
        // An empty file and one that could not be read both count as missing. The messages below
        // tell the cases apart, so the user knows whether to fill, unlock or create it.
        ConfigMissing = true;
        if (lines)
            failure = QStringLiteral("Файл настройки %1 пуст").arg(config);
        else if (QFileInfo::exists(configFileName()))
            failure = QStringLiteral("Файл настройки %1 не удалось прочитать").arg(config);
        else
            failure = QStringLiteral("Файл настройки %1 не найден").arg(config);
    }

    // 2. Connection; a failure of any kind opens the setup dialog. Without a
    // database name there is nothing to log in to, so no password is asked.
    if (failure.isEmpty()) {
        try {
            C_DB->connect();
        } catch (const dbkit::Error& e) {
            failure = QStringLiteral("Не удалось подключиться к базе данных %1:\n%2")
                          .arg(ConfigLines.first(), e.message());
        }
    }
    // Configuration and connection failures meet here, so the dialog is offered once and with
    // whichever reason came first.
    if (!failure.isEmpty()) {
        if (showSetup)
            showSetup();
        // Start-up ends here with the reason, as starting the transaction on
        // no connection would, only in words that say what to mend.
        throw dbkit::Error(failure);
    }

    // 3. The one transaction.
    endReadTogether();
    C_TR->start();

    // The lists read at start-up share one read-only transaction: across a
    // network each transaction begun and ended costs a request and an answer.
    dbkit::Transaction::ReadScope reads(C_TR);

    // Lists a window opened before (start-up runs again after a restore)
    // are read again; the others wait for their window.
    QList<dbkit::Dataset*> again;
    // Noted before step 4 on purpose: opening the book list also opens lists its look-ups read,
    // and those would then look as if a window had opened them and be read a second time.
    for (const dbkit::Dataset* list : std::as_const(m_whenAsked))
        if (list->active())
            again << const_cast<dbkit::Dataset*>(list);
    const bool registersShown = tInventBook->active();
    // Stays false while the lists are being reread, and remains so if one of the opens below
    // throws; it turns true only at the very end.
    m_started = false;

    // 4. The book list, and with it the lists its look-ups read.
    tBooks->close();
    // A second run thus returns the book list to its starting statement, whatever statement it
    // held before. The list is closed first because the statement of an open dataset is in use.
    tBooks->setSql(data::kBooksAtStart);
    tBooks->open();

    // 5. The reference lists a window shows, in the order of
    // referenceQueries (those the book list opened just now stay as read).
    // 6. The detail tables of the windows open.
    for (dbkit::Dataset* list : std::as_const(again)) {
        list->close();
        list->open();
    }

    // 7.
    SumInsert = false;

    // 8. The registers, where their window is open.
    if (registersShown) {
        // The register goes first because it is the master of t_autors_book_inv, whose rows depend
        // on the current entry.
        tInventBook->close();
        tInventBook->open();
        t_autors_book_inv->close();
        t_autors_book_inv->open();
    }
    m_started = true;
}

// Writes the pending edits of the catalogue card. The book comes first, so that the author,
// inventory, heading, series and subject rows refer to a book already written. Datasets not being
// edited are skipped, and an exception from one post() leaves the later ones unposted and still in
// editing.
void TDM_frm::Post()
{
    for (dbkit::Dataset* d : std::initializer_list<dbkit::Dataset*>{tBooks, tAutorsBook, tBETW_INV_NUMBER,
                                                                   tBETW_HEADING, tBetw_Series, tBetw_Predmet}) {
        if (d->editing())
            d->post();
    }
}
