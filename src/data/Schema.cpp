/*
 * Builds a new catalogue from the schema scripts, tells which version an existing one has, and
 * brings it up to date step by step. An upgrade reads the version stamp, or works the version out
 * from the objects present and stamps it, applies each later step in its own transaction, repacks
 * the find index and compares the result with a freshly built sample. The helpers share the
 * database's write transaction, and commit() and rollback() leave it started for the next
 * statement. The stamp must exist before the first step, since a step only moves the number on
 * from its predecessor's.
 */
#include "data/Schema.h"
#include "data/FindIndex.h"
#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/FbClient.h"
#include "dbkit/Sql.h"
#include "dbkit/Transaction.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <optional>

namespace data {

namespace {

QString readResource(const QString& name)
{
    QFile file(name);
    // A script that cannot be opened stops the caller here; an empty text would run as no
    // statements at all and the gap would show up only later.
    if (!file.open(QIODevice::ReadOnly))
        throw dbkit::Error(QStringLiteral("Schema script missing: %1").arg(name));
    return QString::fromUtf8(file.readAll());
}

// The rows of a read of the system tables, taken whole (they are small),
// walked as a cursor is.
class Rows {
public:
    explicit Rows(QList<QVariantList> rows)
        : m_rows(std::move(rows))
    {
    }
    // The position starts before the first row, so next() must have returned true before value()
    // is called. Two rows give true, true, false; an empty result gives false at once. A column
    // beyond the end of a row reads as an invalid QVariant.
    bool next() { return ++m_at < m_rows.size(); }
    QVariant value(int column) const { return m_rows.at(m_at).value(column); }

private:
    QList<QVariantList> m_rows;
    qsizetype m_at = -1;
};

Rows rows(dbkit::Database& db, const QString& sql, const QVariantList& values = {})
{
    return Rows(dbkit::select(db, sql, values));
}

qint64 count(dbkit::Database& db, const QString& sql, const QVariantList& values = {})
{
    // A NULL converts to 0 here, so callers can compare the result with 0 without testing for it
    // first.
    return dbkit::scalar(db, sql, values).toLongLong();
}

// The name must be spelled as the system tables store it, which for an unquoted name is upper
// case: T_BOOKS is found, t_books is not. Views have their rows in RDB$RELATIONS too, so a view of
// that name also counts.
bool relationExists(dbkit::Database& db, const QString& name)
{
    return count(db, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"), {name}) > 0;
}

// Runs a statement of a step in the write transaction without keeping it
// prepared: a kept statement would hold the objects it names, and a later
// step may alter or drop them.
void executeOnce(dbkit::Database& db, const QString& statement)
{
    dbkit::Transaction* transaction = db.transaction();
    try {
        db.attachment()->executeImmediate(transaction->handle(), statement);
    } catch (const dbkit::Error& e) {
        // The server's message alone may not tell which statement of a long script failed. The
        // first 200 characters are enough to find it without putting a whole procedure body into
        // the error.
        throw dbkit::Error(e.message() + QStringLiteral("\nStatement: ") + statement.left(200));
    }
    // The statement went straight to the attachment, past the transaction object, so the object is
    // told of the write here. It is reached only when the statement succeeded.
    transaction->statementWrote();
}

// Ends the write transaction with everything in it; a refused commit leaves
// nothing of it behind.
void commit(dbkit::Database& db)
{
    dbkit::Transaction* transaction = db.transaction();
    try {
        transaction->commitRetaining();
    } catch (...) {
        // After a refused commit the transaction is ended and a new one started, so the next
        // statement has a transaction to run in. The original error then goes on to the caller,
        // which can add its own words to it.
        transaction->rollback();
        transaction->start();
        throw;
    }
}

void rollback(dbkit::Database& db)
{
    dbkit::Transaction* transaction = db.transaction();
    transaction->rollback();
    // A rollback ends the transaction, so a new one is started at once; later code takes
    // db.transaction() as running.
    transaction->start();
}

void stampVersion(dbkit::Database& db, int version)
{
    // Deleting before inserting leaves exactly one row, whether the table was empty or already
    // held a number. Both statements share a transaction, so a failure of the insert brings the
    // old row back. The table must exist, and anything else pending in the write transaction is
    // committed or rolled back with them.
    try {
        dbkit::exec(db, QStringLiteral("DELETE FROM T_SCHEMA_VERSION"));
        dbkit::exec(db, QStringLiteral("INSERT INTO T_SCHEMA_VERSION (VERSION) VALUES (?)"), {version});
    } catch (...) {
        rollback(db);
        throw;
    }
    commit(db);
}

// Comments out, runs of white space as one blank: the same body reads the
// same whether it came from a create script, a step, or isql (which keeps
// the comments our script runner drops).
QString normalised(const QVariant& source)
{
    const QString text = source.toString();
    QString code;
    code.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = text.indexOf(c, i + 1);
            const qsizetype last = end < 0 ? n - 1 : end;
            code += QStringView(text).mid(i, last - i + 1);
            i = last;
        } else if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            // The comment becomes a blank so that the words around it do not join. The index is
            // left on the line break, which the loop's own step then skips; a comment on the last
            // line sets it to n and ends the loop.
            const qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end;
            code += QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 1;
            code += QLatin1Char(' ');
        } else {
            code += c;
        }
    }
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return code.replace(space, QStringLiteral(" ")).trimmed();
}

// Names the engine makes up for unnamed keys, constraints and indexes
// differ from one database to the next.
QString objectName(const QString& name)
{
    // RDB$PRIMARY7 and INTEG_31 both become *, so two databases that numbered the same key
    // differently describe it alike. Use the result for printing only; lookups by name need the
    // real one, because many objects share the *.
    return name.startsWith(QLatin1String("RDB$")) || name.startsWith(QLatin1String("INTEG_")) ? QStringLiteral("*")
                                                                                               : name;
}

// The columns of a type in RDB$FIELDS, as the queries below select them
// starting at `first`.
constexpr const char* kTypeColumns =
    "F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_LENGTH, F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_SCALE, "
    "F.RDB$FIELD_PRECISION, F.RDB$CHARACTER_SET_ID, F.RDB$SEGMENT_LENGTH, F.RDB$COMPUTED_SOURCE";

// `first` is the place of the first of kTypeColumns in the caller's select: 7 for columns and
// parameters, 4 for domains. A select that gains or loses a column before them must change this
// number too, or the values are printed under the wrong labels.
QString typeText(const Rows& q, int first)
{
    QStringList parts;
    // The labels stand in the order of kTypeColumns, one for each column but the last. The loop
    // moves `first` along with them, so after it `first` points at the computed source.
    for (const char* label : {"type", "sub", "len", "chars", "scale", "prec", "cs", "seg"}) {
        const QVariant v = q.value(first++);
        // The engine reads a missing sub-type as 0, and gbak writes the 0 a
        // restored catalogue then carries where the scripts left none.
        const bool sub = std::strcmp(label, "sub") == 0;
        // A missing value prints as a dash, which keeps it apart from a real 0: a NULL scale gives
        // scale=- and a zero one gives scale=0. Only the sub-type treats the two as the same.
        const QString text = v.isNull() ? (sub ? QStringLiteral("0") : QStringLiteral("-")) : v.toString();
        parts << QStringLiteral("%1=%2").arg(QLatin1String(label), text);
    }
    const QString computed = normalised(q.value(first));
    if (!computed.isEmpty())
        parts << QStringLiteral("computed=") + computed;
    return parts.join(QLatin1Char(' '));
}

// Reads the columns of all indexes in one query instead of one query per index. The order by field
// position matters: an index on (A, B) and one on (B, A) must not read the same.
QHash<QString, QStringList> indexSegments(dbkit::Database& db)
{
    QHash<QString, QStringList> segments;
    Rows q = rows(db, QStringLiteral("SELECT TRIM(RDB$INDEX_NAME), TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS "
                                          "ORDER BY RDB$INDEX_NAME, RDB$FIELD_POSITION"));
    while (q.next())
        segments[q.value(0).toString()] << q.value(1).toString();
    return segments;
}

} // namespace

// The list order is the order in which createCatalogue() runs the scripts. version.sql has to stay
// last, because the INSERT added to the last script needs the T_SCHEMA_VERSION table.
QStringList schemaScripts()
{
    QStringList scripts;
    for (const char* name : {":/sql/schema.sql", ":/sql/rules.sql", ":/sql/findindex.sql", ":/sql/procedures.sql",
                             ":/sql/exchange.sql", ":/sql/provision.sql", ":/sql/history.sql", ":/sql/roles.sql",
                             ":/sql/version.sql"})
        scripts << readResource(QString::fromLatin1(name));
    // The number lives in the steps' file names alone; every catalogue
    // built from these scripts carries it.
    scripts.last() += QStringLiteral("\nINSERT INTO T_SCHEMA_VERSION (VERSION) VALUES (%1);\n").arg(currentSchemaVersion());
    return scripts;
}

QList<UpgradeStep> upgradeSteps()
{
    static const QRegularExpression fileName(QStringLiteral("^(\\d+)-([A-Za-z0-9-]+)\\.sql$"));
    QList<UpgradeStep> steps;
    const QStringList files = QDir(QStringLiteral(":/sql/upgrade")).entryList(QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QRegularExpressionMatch m = fileName.match(file);
        // The name has to be a number, a dash, then letters, digits or dashes. 7-some-name.sql
        // gives version 7 and the name some-name; 7_some_name.sql is refused, so a misnamed step
        // is reported and not silently left out.
        if (!m.hasMatch())
            throw dbkit::Error(QStringLiteral("Upgrade step with a bad name: %1").arg(file));
        steps.append({m.captured(1).toInt(), m.captured(2), readResource(QStringLiteral(":/sql/upgrade/") + file)});
    }
    // The directory listing is sorted as text, which puts 10-... before 2-..., so the steps are
    // sorted again by number.
    std::sort(steps.begin(), steps.end(), [](const UpgradeStep& a, const UpgradeStep& b) { return a.version < b.version; });
    for (int i = 0; i < steps.size(); ++i) {
        // Version 1 is the base and has no step, so place 0 must hold version 2. Files 2 and 4
        // fail at place 1, where 3 is expected; 2, 3, 3 fail at place 2, where 4 is expected. A
        // gap and a duplicate are thus caught by the same test.
        if (steps[i].version != i + 2)
            throw dbkit::Error(QStringLiteral("Upgrade steps must run 2, 3, ... without a gap; found %1 at place %2")
                                   .arg(steps[i].version)
                                   .arg(i + 2));
    }
    return steps;
}

int currentSchemaVersion()
{
    // Worked out on the first call and kept for the life of the process. If reading the steps
    // throws, nothing is kept and the next call tries again. With no steps at all the version is
    // 1, the base.
    static const int version = [] {
        const QList<UpgradeStep> steps = upgradeSteps();
        return steps.isEmpty() ? 1 : steps.last().version;
    }();
    return version;
}

void createCatalogue(const QString& name, const dbkit::CreateOptions& options)
{
    // The scripts are read before the database is created, so a missing script or a badly numbered
    // step throws while there is still no new database.
    const QStringList scripts = schemaScripts();
    dbkit::createDatabase(name, options);
    dbkit::Session session(name, options);
    for (const QString& script : scripts)
        session.runScript(script);
    session.commit();
}

std::optional<int> storedVersion(dbkit::Database& db)
{
    // The table is looked for first, because selecting from one that does not exist is an error
    // and not an empty answer. Both empty results send upgradeCatalogue() to recogniseVersion().
    if (!relationExists(db, QStringLiteral("T_SCHEMA_VERSION")))
        return std::nullopt;
    const QVariant version = dbkit::scalar(db, QStringLiteral("SELECT MAX(VERSION) FROM T_SCHEMA_VERSION"));
    // The table without its row: a stamp cut short; the shape tells.
    if (version.isNull())
        return std::nullopt;
    return version.toInt();
}

int recogniseVersion(dbkit::Database& db)
{
    auto procedure = [&db](const char* name) {
        return count(db, QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = ?"),
                     {QString::fromLatin1(name)}) > 0;
    };
    auto trigger = [&db](const char* name) {
        return count(db, QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?"),
                     {QString::fromLatin1(name)}) > 0;
    };
    // What each release before the stamp added, as the history of sql/
    // shows; each later one kept what the earlier ones had. Only tables,
    // columns, triggers and procedure bodies tell: README had the register
    // keys added by hand and reindex adds the plain indexes, so a release
    // that added only indexes (6, 8) reads as the one before it, and its
    // step finds them there (applyStep() leaves an existing index alone);
    // one missing takes its step again (below).
    // Step 3 (the quick-find tables alone) exists only stamped; 5 and 9
    // changed FIND_PLAN's body, which every later body keeps.
    auto planHas = [&db](const char* text) {
        // CONTAINING ignores case but not spacing, so each probe text must be spaced as it is in
        // the procedure's source. A catalogue without FIND_PLAN simply counts 0.
        return count(db, QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'FIND_PLAN' "
                                        "AND RDB$PROCEDURE_SOURCE CONTAINING ?"),
                     {QString::fromLatin1(text)})
               > 0;
    };
    struct Probe {
        int version;
        bool present;
    };
    // Keep the probes in ascending order, as the loop below takes the last one present. The
    // highest answer is 10, so any step above 10 runs on every catalogue recognised here.
    const Probe probes[] = {
        {1, relationExists(db, QStringLiteral("T_BOOKS")) && relationExists(db, QStringLiteral("INVENT_BOOK"))},
        {2, relationExists(db, QStringLiteral("T_BOOK_MARC"))},
        {3, relationExists(db, QStringLiteral("T_FIND_LIST"))},
        {4, trigger("T_BOOKS_FIND") && procedure("FIND_BOOKS_SCAN")},
        {5, planHas("HITS * 3 > TOTAL")},
        {7, count(db, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F "
                                     "ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = "
                                     "'T_FIND_LIST' AND R.RDB$FIELD_NAME = 'GRAM' AND F.RDB$CHARACTER_LENGTH = 4"))
                 > 0},
        {9, planHas("CRIT IN (1, 2, 3, 4, 7, 8, 9)")},
        {10, procedure("FIND_RAREST")},
    };
    // The version is that of the highest probe found, even if a lower one is missing; the check
    // for gaps comes after. Zero means that no probe matched at all.
    int version = 0;
    for (const Probe& p : probes) {
        if (p.present)
            version = p.version;
    }
    if (version == 0)
        throw dbkit::Error(QStringLiteral("База данных не похожа на каталог: в ней нет таблиц книг и книги учёта"));
    // Releases only added to what was there, so everything below the version found must be present
    // too. With FIND_RAREST in place but no T_BOOK_MARC, the version reads as 10 while probe 2
    // fails, and the catalogue is refused before anything is written to it.
    for (const Probe& p : probes) {
        if (p.version < version && !p.present)
            throw dbkit::Error(QStringLiteral("Каталог не узнан: в нём есть части версии %1, но нет частей версии %2; "
                                              "обновить его автоматически нельзя")
                                   .arg(version)
                                   .arg(p.version));
    }
    // A catalogue built between releases may lack an index its bodies'
    // release had: it goes back to before the first such step. Every step
    // from 5 on can run again over what it made, so this is safe.
    auto index = [&db](const char* name) {
        return count(db, QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?"),
                     {QString::fromLatin1(name)})
               > 0;
    };
    const Probe indexes[] = {
        {5, index("T_PUBLISHING_HOUSE_NAME")},
        {6, index("INVENT_BOOK_INV_NUMBER") && index("INVENT_BOOK_REGISTERED")},
        {8, index("T_BOOKS_NAME_DESC")},
    };
    // The lowest missing index decides. A catalogue read as 10 without T_BOOKS_NAME_DESC returns
    // 7, so steps 8, 9 and 10 run again; if T_PUBLISHING_HOUSE_NAME is missing as well, it returns
    // 4. An index of a later version is not asked for, since its step is still to come.
    for (const Probe& p : indexes) {
        if (p.version <= version && !p.present)
            return p.version - 1;
    }
    return version;
}

int otherAttachments(dbkit::Database& db)
{
    // The caller's own connection is left out, as are the engine's internal ones, which carry the
    // system flag; otherwise the count could never be relied on to reach 0.
    return int(count(db, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                                        "CURRENT_CONNECTION AND COALESCE(MON$SYSTEM_FLAG, 0) = 0")));
}

// Writes the schema as one text line per object, so that two databases can be compared as sets of
// lines. Only what is printed here is compared: an attribute left out of a line can differ
// unnoticed, and adding one extends the check for both sides at once.
QStringList describeSchema(dbkit::Database& db)
{
    QStringList lines;
    const QHash<QString, QStringList> segments = indexSegments(db);
    auto columnsOf = [&segments](const QString& index) { return segments.value(index).join(QStringLiteral(", ")); };

    Rows q = rows(db, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME), RDB$VIEW_SOURCE FROM RDB$RELATIONS "
                                          "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    while (q.next()) {
        lines << (q.value(1).isNull() ? QStringLiteral("table %1").arg(q.value(0).toString())
                                      : QStringLiteral("view %1 %2").arg(q.value(0).toString(), normalised(q.value(1))));
    }

    // What a column sets for itself comes before what its domain sets, so the line shows the
    // collation, null flag and default in force. With no null flag on either, it prints notnull=0.
    q = rows(db, QStringLiteral("SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), RF.RDB$FIELD_POSITION, "
                                "TRIM(RF.RDB$FIELD_SOURCE), COALESCE(RF.RDB$COLLATION_ID, F.RDB$COLLATION_ID), "
                                "COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0), "
                                "COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE), ")
                     + QLatin1String(kTypeColumns)
                     + QStringLiteral(" FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                                      "RF.RDB$FIELD_SOURCE JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = "
                                      "RF.RDB$RELATION_NAME WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"));
    while (q.next()) {
        // The position is part of the line, so a column that a step adds at the end but the create
        // script has in the middle shows as a difference. All texts go into one arg() call, which
        // fills the places in one pass; a % followed by a digit inside a default is then left as
        // it is.
        lines << QStringLiteral("column %1.%2 at %3 %4 domain=%5 collation=%6 notnull=%7 default=%8")
                     .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), typeText(q, 7),
                          objectName(q.value(3).toString()), q.value(4).toString(), q.value(5).toString(),
                          normalised(q.value(6)));
    }

    q = rows(db, QStringLiteral("SELECT TRIM(RDB$INDEX_NAME), TRIM(RDB$RELATION_NAME), COALESCE(RDB$UNIQUE_FLAG, 0), "
                                "COALESCE(RDB$INDEX_TYPE, 0), COALESCE(RDB$INDEX_INACTIVE, 0), RDB$EXPRESSION_SOURCE "
                                "FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    while (q.next()) {
        // The columns are looked up by the index's real name and only the printed name is masked;
        // looking up * would find nothing. An index that was switched off shows through its
        // inactive flag, and trimmed() drops the blank left when there is no expression.
        lines << QStringLiteral("index %1 on %2 (%3) unique=%4 descending=%5 inactive=%6 %7")
                     .arg(objectName(q.value(0).toString()), q.value(1).toString(), columnsOf(q.value(0).toString()),
                          q.value(2).toString(), q.value(3).toString(), q.value(4).toString(), normalised(q.value(5)))
                     .trimmed();
    }

    // Keys and references, by what they join rather than by the names the
    // engine gave them.
    QHash<QString, QString> keyOf;  // constraint -> "TABLE (columns)"
    q = rows(db, QStringLiteral("SELECT TRIM(C.RDB$CONSTRAINT_NAME), TRIM(C.RDB$RELATION_NAME), TRIM(C.RDB$INDEX_NAME) "
                                "FROM RDB$RELATION_CONSTRAINTS C WHERE C.RDB$INDEX_NAME IS NOT NULL"));
    // Covers every constraint that rests on an index: primary, unique and foreign keys. It must be
    // complete before the references are read, because each of those names the key it points to by
    // its constraint.
    while (q.next())
        keyOf.insert(q.value(0).toString(),
                     QStringLiteral("%1 (%2)").arg(q.value(1).toString(), columnsOf(q.value(2).toString())));
    QHash<QString, QString> references;
    q = rows(db, QStringLiteral("SELECT TRIM(RDB$CONSTRAINT_NAME), TRIM(RDB$CONST_NAME_UQ), TRIM(RDB$UPDATE_RULE), "
                                "TRIM(RDB$DELETE_RULE) FROM RDB$REF_CONSTRAINTS"));
    // A foreign key on A (X) pointing to B (Y) is later printed as "A (X) references B (Y) on
    // update RESTRICT on delete CASCADE": the first part comes from keyOf, the rest from here.
    while (q.next())
        references.insert(q.value(0).toString(), QStringLiteral(" references %1 on update %2 on delete %3")
                                                     .arg(keyOf.value(q.value(1).toString()), q.value(2).toString(),
                                                          q.value(3).toString()));
    q = rows(db, QStringLiteral("SELECT TRIM(C.RDB$CONSTRAINT_NAME), TRIM(C.RDB$CONSTRAINT_TYPE), "
                                "TRIM(C.RDB$RELATION_NAME), TRIM(C.RDB$INDEX_NAME), "
                                "(SELECT FIRST 1 T.RDB$TRIGGER_SOURCE FROM RDB$CHECK_CONSTRAINTS K JOIN RDB$TRIGGERS T "
                                "ON T.RDB$TRIGGER_NAME = K.RDB$TRIGGER_NAME WHERE K.RDB$CONSTRAINT_NAME = "
                                "C.RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$RELATIONS R ON "
                                "R.RDB$RELATION_NAME = C.RDB$RELATION_NAME WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
                                "AND C.RDB$CONSTRAINT_TYPE <> 'NOT NULL'"));
    // NOT NULL constraints are left out of the select because the column lines already show them.
    // The engine keeps a CHECK as a pair of triggers with the same source, so the first one found
    // is enough. For primary and unique keys `references` has no entry and adds nothing.
    while (q.next()) {
        const QString name = q.value(0).toString();
        const QString what = q.value(1).toString() == QLatin1String("CHECK")
                                 ? q.value(2).toString() + QLatin1Char(' ') + normalised(q.value(4))
                                 : keyOf.value(name) + references.value(name);
        lines << QStringLiteral("constraint %1 %2 %3 index %4")
                     .arg(objectName(name), q.value(1).toString(), what, objectName(q.value(3).toString()));
    }

    q = rows(db, QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME), RDB$PROCEDURE_SOURCE, COALESCE(RDB$VALID_BLR, 1), "
                                "COALESCE(RDB$PROCEDURE_TYPE, 0) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) "
                                "= 0 AND RDB$PACKAGE_NAME IS NULL"));
    // The valid flag is printed too, so a body the engine has marked invalid since a table under
    // it changed shows up although its source is the same. A NULL flag counts as valid.
    while (q.next()) {
        lines << QStringLiteral("procedure %1 kind=%2 valid=%3 %4")
                     .arg(q.value(0).toString(), q.value(3).toString(), q.value(2).toString(), normalised(q.value(1)));
    }
    q = rows(db, QStringLiteral("SELECT TRIM(P.RDB$PROCEDURE_NAME), TRIM(P.RDB$PARAMETER_NAME), P.RDB$PARAMETER_TYPE, "
                                "P.RDB$PARAMETER_NUMBER, TRIM(P.RDB$FIELD_SOURCE), COALESCE(P.RDB$NULL_FLAG, 0), "
                                "P.RDB$DEFAULT_SOURCE, ")
                     + QLatin1String(kTypeColumns)
                     + QStringLiteral(" FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                                      "P.RDB$FIELD_SOURCE WHERE COALESCE(P.RDB$SYSTEM_FLAG, 0) = 0 AND "
                                      "P.RDB$PACKAGE_NAME IS NULL"));
    // The number gives the parameter's place among the inputs or the outputs, so a changed order
    // is seen as well as a changed type.
    while (q.next()) {
        lines << QStringLiteral("parameter %1.%2 %3 %4 %5 domain=%6 notnull=%7 default=%8")
                     .arg(q.value(0).toString(), q.value(1).toString(),
                          q.value(2).toInt() == 0 ? QStringLiteral("in") : QStringLiteral("out"), q.value(3).toString(),
                          typeText(q, 7), objectName(q.value(4).toString()), q.value(5).toString(),
                          normalised(q.value(6)));
    }
    q = rows(db, QStringLiteral("SELECT TRIM(RDB$FUNCTION_NAME), RDB$FUNCTION_SOURCE FROM RDB$FUNCTIONS "
                                "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL"));
    while (q.next())
        lines << QStringLiteral("function %1 %2").arg(q.value(0).toString(), normalised(q.value(1)));

    // Triggers the engine keeps for CHECK constraints are described there.
    q = rows(db, QStringLiteral("SELECT TRIM(T.RDB$TRIGGER_NAME), TRIM(T.RDB$RELATION_NAME), T.RDB$TRIGGER_TYPE, "
                                "T.RDB$TRIGGER_SEQUENCE, COALESCE(T.RDB$TRIGGER_INACTIVE, 0), T.RDB$TRIGGER_SOURCE "
                                "FROM RDB$TRIGGERS T WHERE COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS "
                                "(SELECT 1 FROM RDB$CHECK_CONSTRAINTS K WHERE K.RDB$TRIGGER_NAME = T.RDB$TRIGGER_NAME)"));
    // The position sets the firing order among triggers of the same table and event, so it is
    // compared like the body. A trigger left switched off shows as inactive.
    while (q.next()) {
        lines << QStringLiteral("trigger %1 on %2 type=%3 position=%4 inactive=%5 %6")
                     .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                          q.value(4).toString(), normalised(q.value(5)));
    }

    // Rights given to roles, procedures, triggers and PUBLIC belong to the
    // schema; who holds a role, and the owner's own rights, belong to the
    // site.
    q = rows(db, QStringLiteral("SELECT TRIM(U.RDB$USER), U.RDB$USER_TYPE, TRIM(U.RDB$PRIVILEGE), "
                                "COALESCE(U.RDB$GRANT_OPTION, 0), TRIM(U.RDB$RELATION_NAME), TRIM(U.RDB$FIELD_NAME), "
                                "U.RDB$OBJECT_TYPE FROM RDB$USER_PRIVILEGES U WHERE U.RDB$PRIVILEGE <> 'M' "
                                "AND U.RDB$RELATION_NAME NOT STARTING WITH 'RDB$' "
                                "AND U.RDB$RELATION_NAME NOT STARTING WITH 'MON$' "
                                "AND U.RDB$RELATION_NAME NOT STARTING WITH 'SEC$' "
                                "AND (U.RDB$USER_TYPE <> 8 OR U.RDB$USER = 'PUBLIC')"));
    // Privilege M is membership of a role and user type 8 is a user. PUBLIC has that type as well,
    // so the select lets it back in by name. The kinds are printed because objects of different
    // kinds may share a name; a right on a single column adds the column after a dot.
    while (q.next()) {
        lines << QStringLiteral("grant %1 on %2%3 (kind %4) to %5 (kind %6)%7")
                     .arg(q.value(2).toString(), q.value(4).toString(),
                          q.value(5).isNull() ? QString() : QLatin1Char('.') + q.value(5).toString(),
                          q.value(6).toString(), q.value(0).toString(), q.value(1).toString(),
                          q.value(3).toInt() ? QStringLiteral(" with grant option") : QString());
    }
    q = rows(db, QStringLiteral("SELECT TRIM(RDB$ROLE_NAME) FROM RDB$ROLES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    while (q.next())
        lines << QStringLiteral("role %1").arg(q.value(0).toString());
    // Only the sequence's name is described; its current value depends on the data and would
    // differ in every catalogue. Names starting with RDB$ are the engine's own.
    q = rows(db, QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, "
                                "0) = 0 AND RDB$GENERATOR_NAME NOT STARTING WITH 'RDB$'"));
    while (q.next())
        lines << QStringLiteral("sequence %1").arg(q.value(0).toString());
    q = rows(db, QStringLiteral("SELECT TRIM(RDB$EXCEPTION_NAME), RDB$MESSAGE FROM RDB$EXCEPTIONS "
                                "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    // The message is printed as stored, so here a change of spacing alone does count as a
    // difference.
    while (q.next())
        lines << QStringLiteral("exception %1 %2").arg(q.value(0).toString(), q.value(1).toString());
    q = rows(db, QStringLiteral("SELECT TRIM(F.RDB$FIELD_NAME), F.RDB$NULL_FLAG, F.RDB$DEFAULT_SOURCE, "
                                "F.RDB$VALIDATION_SOURCE, ")
                     + QLatin1String(kTypeColumns)
                     + QStringLiteral(" FROM RDB$FIELDS F WHERE COALESCE(F.RDB$SYSTEM_FLAG, 0) = 0 "
                                      "AND F.RDB$FIELD_NAME NOT STARTING WITH 'RDB$'"));
    // Domains the engine made for columns declared with a plain type are left out by their RDB$
    // names. Their types are already printed with the columns and parameters that use them.
    while (q.next()) {
        lines << QStringLiteral("domain %1 %2 notnull=%3 default=%4 check=%5")
                     .arg(q.value(0).toString(), typeText(q, 4), q.value(1).toString(), normalised(q.value(2)),
                          normalised(q.value(3)));
    }
    // The selects above have no ORDER BY, so the rows may come in any order; sorting gives the
    // same list for the same schema.
    std::sort(lines.begin(), lines.end());
    return lines;
}

QStringList freshSchemaDescription()
{
    static QMutex mutex;
    static QStringList fresh;
    // The lock is held for the whole build, so a second caller waits for the first one's result
    // and does not build another sample. If the build throws, `fresh` stays empty and the next
    // call starts over.
    QMutexLocker lock(&mutex);
    if (!fresh.isEmpty())
        return fresh;
    // Removes the directory and the sample in it when it goes out of scope. It is declared before
    // the session, so the session is destroyed first and has let go of the file by then.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw dbkit::Error(QStringLiteral("Не удаётся создать временный каталог для образца схемы"));
    const QString file = dir.filePath(QStringLiteral("fresh.fdb"));
    createCatalogue(file);
    dbkit::Session session(file);
    fresh = describeSchema(session.database());
    return fresh;
}

QStringList schemaDifferences(const QStringList& expected, const QStringList& actual)
{
    // set_difference needs both lists sorted, so copies are sorted and the caller's lists stay as
    // they are. Repeated lines are counted: two equal lines expected and one found gives one
    // missing.
    QStringList wanted = expected;
    QStringList have = actual;
    std::sort(wanted.begin(), wanted.end());
    std::sort(have.begin(), have.end());
    QStringList only;
    std::set_difference(have.begin(), have.end(), wanted.begin(), wanted.end(), std::back_inserter(only));
    QStringList missing;
    std::set_difference(wanted.begin(), wanted.end(), have.begin(), have.end(), std::back_inserter(missing));
    // Expected lines A, B against actual B, C give "- A" and "+ C". An object that exists on both
    // sides but differs appears twice, once with each sign; an empty result means the descriptions
    // match.
    QStringList lines;
    for (const QString& line : missing)
        lines << QStringLiteral("- ") + line;
    for (const QString& line : only)
        lines << QStringLiteral("+ ") + line;
    return lines;
}

namespace {

// One step in one transaction with the new version number: everything or
// nothing of it lands. Guards (selects) run first, in the same transaction.
void applyStep(dbkit::Database& db, const UpgradeStep& step)
{
    const QStringList statements = dbkit::splitScript(step.script);
    auto stopped = [&step](const QString& why) {
        return dbkit::Error(QStringLiteral("Обновление до версии %1 («%2») остановлено: %3. Каталог остался в версии %4.")
                                .arg(step.version)
                                .arg(step.name, why)
                                .arg(step.version - 1));
    };
    // Tells the two kinds of error in the catch block apart. A refusal raised here already has its
    // final wording and is passed on as it is; an error from the server still has to be wrapped.
    bool refused = false;
    try {
        // The write transaction starts now, so the guards read in it.
        db.transaction()->handle();
        QStringList reasons;
        QStringList entries;
        // Every SELECT in the script is a guard, wherever it stands, and all of them run before
        // the first change. Each row returned is an objection: column 0 is the reason, column 1
        // the entry at fault. No rows means the guard is content.
        for (const QString& statement : statements) {
            if (!statement.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
                continue;
            Rows q = rows(db, statement);
            while (q.next()) {
                // A reason is listed once, its entries each time: rows (double number, 17) and
                // (double number, 23) end up as "double number: 17; 23".
                if (!reasons.contains(q.value(0).toString()))
                    reasons << q.value(0).toString();
                entries << q.value(1).toString();
            }
        }
        refused = !entries.isEmpty();
        if (refused)
            throw stopped(reasons.join(QStringLiteral("; ")) + QStringLiteral(": ") + entries.join(QStringLiteral("; ")));
        // An index made by hand (README once told how) or by reindex before
        // its step is the step's own, and so is a table, sequence or role a
        // step finds already there (a catalogue whose number was set back, a
        // step run again after a kill); the final comparison checks them.
        static const QList<std::pair<QRegularExpression, QString>> created = {
            {QRegularExpression(
                 QStringLiteral("^CREATE\\s+(?:UNIQUE\\s+)?(?:(?:ASC|ASCENDING|DESC|DESCENDING)\\s+)?INDEX\\s+(\\w+)"),
                 QRegularExpression::CaseInsensitiveOption),
             QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?")},
            {QRegularExpression(QStringLiteral("^CREATE\\s+TABLE\\s+(\\w+)"), QRegularExpression::CaseInsensitiveOption),
             QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?")},
            {QRegularExpression(QStringLiteral("^CREATE\\s+(?:SEQUENCE|GENERATOR)\\s+(\\w+)"),
                                QRegularExpression::CaseInsensitiveOption),
             QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?")},
            {QRegularExpression(QStringLiteral("^CREATE\\s+ROLE\\s+(\\w+)"), QRegularExpression::CaseInsensitiveOption),
             QStringLiteral("SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME = ?")},
        };
        for (const QString& statement : statements) {
            if (statement.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
                continue;
            bool there = false;
            // The name is put in upper case because that is how the engine stores an unquoted one.
            // Only the statement forms listed above are ever skipped; an ALTER, or a CREATE of
            // another kind, matches none of them and always runs.
            for (const auto& [form, question] : created) {
                const QRegularExpressionMatch m = form.match(statement);
                if (m.hasMatch() && count(db, question, {m.captured(1).toUpper()}) > 0)
                    there = true;
            }
            if (there)
                continue;
            executeOnce(db, statement);
        }
        // Two upgrades of one catalogue at once: the second finds the
        // number moved and stops.
        const int bumped = dbkit::exec(db, QStringLiteral("UPDATE T_SCHEMA_VERSION SET VERSION = ? WHERE VERSION = ?"),
                                       {step.version, step.version - 1});
        // Step 7 sets 7 where the number is 6, so exactly one row must change. No row changed
        // means the stamp is no longer the one this upgrade started from, and the rollback below
        // takes back the step's other statements.
        refused = bumped != 1;
        if (refused)
            throw stopped(QStringLiteral("версию каталога тем временем изменила другая программа"));
    } catch (const dbkit::Error& e) {
        // The rollback comes before either rethrow, so the message that the catalogue stayed at
        // the previous version holds for both.
        rollback(db);
        if (refused)
            throw;
        throw stopped(QStringLiteral("сервер отказал:\n") + e.message() + QLatin1Char('\n'));
    }
    // The engine does most of a step's DDL only now (an index over rows
    // that break it, say); a refused commit leaves nothing of the step.
    try {
        commit(db);
    } catch (const dbkit::Error& e) {
        // No rollback is needed here: commit() has already undone the step and started a new
        // transaction before it passed the error on.
        throw stopped(QStringLiteral("сервер отказал:\n") + e.message() + QLatin1Char('\n'));
    }
}

void requireAlone(dbkit::Database& db)
{
    const int others = otherAttachments(db);
    if (others > 0)
        throw dbkit::Error(QStringLiteral("Каталог открыт другими программами (соединений: %1); закройте программу на "
                                          "всех рабочих местах и повторите обновление")
                               .arg(others));
}

} // namespace

UpgradeResult upgradeCatalogue(const QString& name, const dbkit::CreateOptions& options, const UpgradeHooks& hooks)
{
    // The hooks are optional, and calling an empty std::function would throw, so each is tested
    // before it is called.
    auto report = [&hooks](const QString& line) {
        if (hooks.report)
            hooks.report(line);
    };
    // The steps are read and checked before the catalogue is opened, so a gap in their numbers is
    // reported without touching it.
    const QList<UpgradeStep> steps = upgradeSteps();
    const int current = currentSchemaVersion();
    UpgradeResult result;
    result.toVersion = current;
    // An optional lets the session be opened inside the try block, where its error gets a clearer
    // text, and still live until the end of the upgrade.
    std::optional<dbkit::Session> session;
    try {
        session.emplace(name, options);
    } catch (const dbkit::Error& e) {
        // Another process's embedded engine holds a local file locked.
        throw dbkit::Error(QStringLiteral("Каталог «%1» не открывается для обновления; если он открыт программой на "
                                          "этом компьютере, закройте её и повторите обновление.\n%2")
                               .arg(name, e.message()));
    }
    dbkit::Database& db = session->database();
    requireAlone(db);
    const std::optional<int> stored = storedVersion(db);
    result.stamped = !stored;
    result.fromVersion = stored ? *stored : recogniseVersion(db);
    // Checked before the first write and before the backup, so a catalogue from a newer program is
    // left as it was found.
    if (result.fromVersion > current)
        throw dbkit::Error(QStringLiteral("Каталог версии %1 создан более новой программой; эта программа знает "
                                          "версии до %2. Обновите программу; каталог не изменён")
                               .arg(result.fromVersion)
                               .arg(current));
    if (result.stamped || result.fromVersion < current) {
        report(result.stamped ? QStringLiteral("каталог без отметки версии узнан как версия %1").arg(result.fromVersion)
                              : QStringLiteral("каталог версии %1, программа — версии %2")
                                    .arg(result.fromVersion)
                                    .arg(current));
        // The backup runs only when something is about to change, before the first write, and is
        // told the version it saves. If the hook throws, the upgrade ends with the catalogue
        // unchanged.
        if (hooks.backup)
            hooks.backup(result.fromVersion);
        // Asked again because a backup can take long enough for another program to connect in the
        // meantime.
        requireAlone(db);
    }
    if (result.stamped) {
        // A catalogue can be unstamped although the table exists, namely when its row is missing;
        // running version.sql again would then try to create the table twice.
        if (!relationExists(db, QStringLiteral("T_SCHEMA_VERSION")))
            dbkit::runScript(db, readResource(QStringLiteral(":/sql/version.sql")));
        // The first step needs this row: after a stamp of 7, step 8 finds the 7 it replaces.
        // Without it the step's UPDATE would change nothing and the step would be refused.
        stampVersion(db, result.fromVersion);
        report(QStringLiteral("версия %1 отмечена в каталоге").arg(result.fromVersion));
    }
    // Each step is committed on its own. If step 9 fails after step 8, the catalogue stays at 8
    // and the next run goes on from there.
    for (const UpgradeStep& step : steps) {
        if (step.version <= result.fromVersion)
            continue;
        applyStep(db, step);
        report(QStringLiteral("версия %1 (%2): готово").arg(step.version).arg(step.name));
    }
    if (result.fromVersion < current) {
        // The steps leave new and changed values in the index's recorded
        // part, which is right but slower; pack it as reindex does.
        try {
            // The lists are rebuilt first, so the statistics are taken over the new rows. Both
            // wait in the write transaction and are committed together below.
            rebuildFindIndex(db);
            recomputeIndexStatistics(db);
        } catch (...) {
            // Undoes only the rebuild and the statistics; the steps were committed before and
            // remain.
            rollback(db);
            throw;
        }
        commit(db);
        report(QStringLiteral("индекс быстрого поиска перестроен"));
    }
    // Compared even when there was nothing to upgrade, so a catalogue that carries the right
    // number but has been altered by hand is noticed. Differences are handed back in the result
    // and do not make the upgrade fail.
    result.differences = schemaDifferences(freshSchemaDescription(), describeSchema(db));
    return result;
}

} // namespace data
