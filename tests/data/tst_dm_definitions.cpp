// The data module's definitions as the windows rely on them: statement texts,
// update statements (their columns checked against the schema), field
// labels, sizes and rules, look-ups, master/detail links and the data
// sources' automatic edit. The module is only constructed, never started; a
// fresh catalogue is made once to read the schema's columns from.

#include "CatalogueFixture.h"
#include "data/DM.h"
#include "data/Statements.h"

#include <QHash>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

using FieldMap = QHash<QString, dbkit::Dataset*>;

// Every dataset of the module by the name the windows use.
FieldMap datasetsOf(const TDM_frm& dm)
{
    // The data tables name datasets as text, and this map turns the names into the module's
    // pointers. A name that is not listed yields a null pointer from value(), which the tests
    // report as a failure. A dataset added to the module has to be added here to be covered by the
    // connection check.
    return {
        {"tBooks", dm.tBooks},
        {"tBooksBask", dm.tBooksBask},
        {"tBooksArxiv", dm.tBooksArxiv},
        {"tInventBook", dm.tInventBook},
        {"qBooksI", dm.qBooksI},
        {"tAutorsBook", dm.tAutorsBook},
        {"tBETW_HEADING", dm.tBETW_HEADING},
        {"tBETW_INV_NUMBER", dm.tBETW_INV_NUMBER},
        {"tBetw_Predmet", dm.tBetw_Predmet},
        {"tBetw_Series", dm.tBetw_Series},
        {"tAutorsBookArxiv", dm.tAutorsBookArxiv},
        {"tBETW_HEADINGArxiv", dm.tBETW_HEADINGArxiv},
        {"tBETW_INV_NUMBERArxiv", dm.tBETW_INV_NUMBERArxiv},
        {"tBetw_PredmetArxiv", dm.tBetw_PredmetArxiv},
        {"tBetw_SeriesArxiv", dm.tBetw_SeriesArxiv},
        {"t_autors_book_inv", dm.t_autors_book_inv},
        {"tPublishingHouse", dm.tPublishingHouse},
        {"tIssue", dm.tIssue},
        {"tYear", dm.tYear},
        {"tAutors", dm.tAutors},
        {"tCategory", dm.tCategory},
        {"tAutorsSign", dm.tAutorsSign},
        {"tHeading", dm.tHeading},
        {"tSeries", dm.tSeries},
        {"tPredmet", dm.tPredmet},
        {"tFaculti", dm.tFaculti},
        {"tSubFaculti", dm.tSubFaculti},
        {"tSpethial", dm.tSpethial},
        {"tBetw", dm.tBetw},
        {"qSubFaculty", dm.qSubFaculty},
        {"qSpethial", dm.qSpethial},
        {"qPredmet", dm.qPredmet},
        {"tSumBook", dm.tSumBook},
        {"qSum", dm.qSum},
        {"qBooks_Find", dm.qBooks_Find},
        {"qBooks_Find_Arxiv", dm.qBooks_Find_Arxiv},
        {"Get_count", dm.Get_count},
        {"gFindPublishing", dm.gFindPublishing},
        {"gFindIssue", dm.gFindIssue},
        {"gFindHeading", dm.gFindHeading},
        {"gFindSeries", dm.gFindSeries},
        {"gFindAutor", dm.gFindAutor},
        {"gFindAUTORS_SIGN", dm.gFindAUTORS_SIGN},
        {"Query", dm.Query},
    };
}

// The same kind of map for the data sources. Four datasets have no source in it: qBooksI, qSum,
// Get_count and Query. The map is built anew at each call, but the pointers in it are the module's
// own, so they can be compared by address.
QHash<QString, dbkit::DataSource*> sourcesOf(const TDM_frm& dm)
{
    return {
        {"tBooks_", dm.tBooks_},
        {"tBooksBask_", dm.tBooksBask_},
        {"tBooksArxiv_", dm.tBooksArxiv_},
        {"tInventBook_", dm.tInventBook_},
        {"tAutorsBook_", dm.tAutorsBook_},
        {"tAutorsBookArxiv_", dm.tAutorsBookArxiv_},
        {"tBETW_HEADING_", dm.tBETW_HEADING_},
        {"tBETW_HEADINGArxiv_", dm.tBETW_HEADINGArxiv_},
        {"tBETW_INV_NUMBER_", dm.tBETW_INV_NUMBER_},
        {"tBETW_INV_NUMBERArxiv_", dm.tBETW_INV_NUMBERArxiv_},
        {"tBetw_Predmet_", dm.tBetw_Predmet_},
        {"tBetw_PredmetArxiv_", dm.tBetw_PredmetArxiv_},
        {"tBETW_SERIES_", dm.tBETW_SERIES_},
        {"tBetw_SeriesArxiv_", dm.tBetw_SeriesArxiv_},
        {"tAutorsBookInv_", dm.tAutorsBookInv_},
        {"tSumBook_", dm.tSumBook_},
        {"tPublishingHouse_", dm.tPublishingHouse_},
        {"tIssue_", dm.tIssue_},
        {"tYear_", dm.tYear_},
        {"tAutors_", dm.tAutors_},
        {"tCategory_", dm.tCategory_},
        {"tAutorsSign_", dm.tAutorsSign_},
        {"tHeading_", dm.tHeading_},
        {"tSeries_", dm.tSeries_},
        {"tPredmet_", dm.tPredmet_},
        {"tFaculti_", dm.tFaculti_},
        {"tSubFaculti_", dm.tSubFaculti_},
        {"tSpethial_", dm.tSpethial_},
        {"tBetw_", dm.tBetw_},
        {"qSubFaculty_", dm.qSubFaculty_},
        {"qSpethial_", dm.qSpethial_},
        {"qPredmet_", dm.qPredmet_},
        {"qBooks_Find_", dm.qBooks_Find_},
        {"qBooks_Find_Arxiv_", dm.qBooks_Find_Arxiv_},
        {"gFindPublishing_", dm.gFindPublishing_},
        {"gFindIssue_", dm.gFindIssue_},
        {"gFindHeading_", dm.gFindHeading_},
        {"gFindSeries_", dm.gFindSeries_},
        {"gFindAutor_", dm.gFindAutor_},
        {"gFindAUTORS_SIGN_", dm.gFindAUTORS_SIGN_},
    };
}

// Builds a multi-line statement text with a line break between the parts and none after the last.
// The statements are compared character by character, so blanks inside the parts count too.
QString lines(std::initializer_list<const char*> parts)
{
    QStringList result;
    for (const char* p : parts)
        result << QString::fromUtf8(p);
    return result.join(QLatin1Char('\n'));
}

constexpr int kAny = -1;  // a width or size the definition leaves to the driver

// The columns between "(" and ")" of an insert, or between "Select " and
// " from" of a refresh, or before " = :" in the set list of a modify.
QStringList insertColumns(const QString& sql)
{
    // Takes the text between the first opening and the first closing bracket, which is the column
    // list and not the values: "insert into T_ISSUE (CODE_ISSUE, ISSUE) values (...)" gives
    // CODE_ISSUE and ISSUE. The split expects exactly a comma and one blank.
    const qsizetype open = sql.indexOf(QLatin1Char('('));
    return sql.mid(open + 1, sql.indexOf(QLatin1Char(')')) - open - 1).split(QStringLiteral(", "));
}
// Cuts the column list out of a refresh statement. The 7 is the length of "Select ". In "Select
// CODE_ISSUE, ISSUE from T_ISSUE ..." the word " from " begins at 24, so 17 characters are taken,
// which is "CODE_ISSUE, ISSUE".
QStringList refreshColumns(const QString& sql)
{
    const qsizetype from = sql.indexOf(QLatin1String(" from "));
    return sql.mid(7, from - 7).split(QStringLiteral(", "));
}
// Lists the columns that an update sets, in the order of the statement, by looking only between "
// set " and " where ".
QStringList modifiedColumns(const QString& sql)
{
    QStringList result;
    // The back-reference requires the parameter to bear the column's name, as in "ISSUE = :ISSUE".
    // A column fed from a parameter of another name does not come out under its own name, and the
    // comparison with the schema then fails. The word boundary keeps a longer parameter name from
    // passing as a match.
    const QRegularExpression set(QStringLiteral("(\\w+) = :\\1\\b"));
    const QString list = sql.section(QStringLiteral(" set "), 1).section(QStringLiteral(" where "), 0, 0);
    for (auto it = set.globalMatch(list); it.hasNext();)
        result << it.next().captured(1);
    return result;
}
// Takes the list by value, so the caller's order is left alone. It serves the dataset whose
// statements may name the columns in another order than the table.
QStringList sortedCopy(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Holds one constructed module and one fresh catalogue for the whole run. The tests only read from
// both, so their order does not matter and neither is rebuilt in between. Data rows refer to
// datasets, sources and fields by name; the tests resolve the names through the maps and
// fieldOf(), and compare the definition with the row or with the columns that schemaColumns()
// reads.
class DataModuleDefinitionsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void stateIsEmptyAtCreation();
    void everyDatasetUsesTheOneConnection();
    void statements_data();
    void statements();
    void referenceListUpdates_data();
    void referenceListUpdates();
    void bookUpdatesFollowTheSchema_data();
    void bookUpdatesFollowTheSchema();
    void copiesFollowTheSchema();
    void fields_data();
    void fields();
    void lookups_data();
    void lookups();
    void summaryBookColumnsInOrder();
    void masterDetailLinks_data();
    void masterDetailLinks();
    void dataSources_data();
    void dataSources();

private:
    // Gives a null pointer both for an unknown dataset and for an unknown field, so callers check
    // the result before using it. The field still belongs to its dataset.
    dbkit::Field* fieldOf(const QString& dataset, const QString& field) const;
    // A table's columns in the schema, by position.
    QStringList schemaColumns(const QString& table) const;

    // Created in initTestCase() and deleted in cleanupTestCase(). The map below holds pointers
    // into this module and is good only while it lives.
    TDM_frm* dm = nullptr;
    FieldMap datasets;
    // The catalogue is used for its table definitions alone; the module is never connected to it.
    std::unique_ptr<CatalogueFixture> schema;
};

// The module has to exist before the map, which copies its dataset pointers. Making the catalogue
// once here spares the schema tests from creating one per row.
void DataModuleDefinitionsTest::initTestCase()
{
    dm = new TDM_frm;
    datasets = datasetsOf(*dm);
    schema = std::make_unique<CatalogueFixture>();
}

void DataModuleDefinitionsTest::cleanupTestCase()
{
    delete dm;
    dm = nullptr;
    schema.reset();
}

// Asks the server's system tables for the columns in the order of their definition. Names that
// were created without quotes are stored there in upper case, so the table must be given in upper
// case. An unknown table is no error but gives an empty list.
QStringList DataModuleDefinitionsTest::schemaColumns(const QString& table) const
{
    QStringList columns;
    // The system tables hold names in fixed width, padded with blanks; without trim() a name would
    // not equal the one in a statement. The table name is bound as a parameter.
    for (const QVariantList& row :
         schema->db().select(QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields "
                                            "where rdb$relation_name = ? order by rdb$field_position"),
                             {table}))
        columns << row.value(0).toString();
    return columns;
}

dbkit::Field* DataModuleDefinitionsTest::fieldOf(const QString& dataset, const QString& field) const
{
    // value() gives a null pointer for a name that is not in the map and, unlike operator[], adds
    // no entry; this method is const.
    dbkit::Dataset* ds = datasets.value(dataset);
    if (!ds)
        return nullptr;
    // Exact names: a look-up "Year" must not be taken for a column "YEAR".
    for (dbkit::Field* f : ds->fields()) {
        // Comparing QStrings with == respects case, which keeps "Year" and "YEAR" apart.
        if (f->name() == field)
            return f;
    }
    return nullptr;
}

// What the windows may take for granted before start-up: no configuration read, the modes off, no
// filter, no current reference list and no running transaction.
void DataModuleDefinitionsTest::stateIsEmptyAtCreation()
{
    QVERIFY(dm->ConfigLines.isEmpty());
    QVERIFY(!dm->ConfigMissing);
    QVERIFY(!dm->DuplicateMode);
    QVERIFY(dm->DuplicateValues.NAME_BOOK.isEmpty());
    // "No publisher" is an invalid QVariant at first, not a code of 0.
    QVERIFY(!dm->DuplicateValues.CODE_PUBLISHING.isValid());
    QVERIFY(!dm->SumInsert);
    QVERIFY(dm->CurrentRefQuery == nullptr);
    QVERIFY(dm->FilterStatement.isEmpty());
    QVERIFY(dm->FilterPattern.isEmpty());
    QVERIFY(!dm->C_TR->active());
    // The user name and the character set are part of the definition, and the order of the entries
    // is compared as well. The password is not among them; the login prompt checked next is what
    // asks for it.
    QCOMPARE(dm->C_DB->params(), (QStringList{"user_name=sysdba", "lc_ctype=WIN1251"}));
    QVERIFY(dm->C_DB->loginPrompt());
}

// A dataset left on another connection, or on none, would fail only when a window opened it. Going
// through the map finds it without starting the module and names it in the message.
void DataModuleDefinitionsTest::everyDatasetUsesTheOneConnection()
{
    for (auto it = datasets.cbegin(); it != datasets.cend(); ++it) {
        // The pointer is tested first because the next two checks use it; a failed QVERIFY2 leaves
        // the test at once.
        QVERIFY2(it.value(), qPrintable(it.key()));
        QVERIFY2(it.value()->database() == dm->C_DB, qPrintable(it.key()));
        QVERIFY2(!it.value()->active(), qPrintable(it.key()));
    }
    // The procedure is not among the datasets of the map, so it is checked on its own.
    QVERIFY(dm->Get_max_code_book->database() == dm->C_DB);
    QCOMPARE(dm->Get_max_code_book->procName(), QStringLiteral("MAX_CODE_BOOK"));
}

// The statements are fixed to the letter, with their blanks, line breaks, semicolons and parameter
// names. The last column tells whether the dataset can write: the basket, the archive and the
// inventory register can, the remaining rows are read-only results.
void DataModuleDefinitionsTest::statements_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("updatable");

    // Both lines begin with a blank, which belongs to the text being compared.
    QTest::newRow("tBooksBask") << "tBooksBask" << lines({" SELECT *", " FROM T_BOOKS_BASK"}) << true;
    QTest::newRow("tBooksArxiv") << "tBooksArxiv" << lines({"SELECT * FROM t_books_arxiv;"}) << true;
    QTest::newRow("tInventBook") << "tInventBook" << lines({"SELECT * from INVENT_BOOK"}) << true;
    // There is no comma between the two literals, so the compiler joins them and the statement is
    // a single line. The union puts current and archived books into one list, in which tInventBook
    // looks up a book by its code. A union can't be written back, hence false.
    QTest::newRow("qBooksI") << "qBooksI"
                             << lines({"select CODE_BOOK, NAME_BOOK, CODE_YEAR, AMOUNT_COPIES  from  t_books  union all "
                                       "select CODE_BOOK, NAME_BOOK, CODE_YEAR, AMOUNT_COPIES  from t_books_arxiv "})
                             << false;
    // The reference lists' statements (a pattern cast for the server) are
    // checked by what they find, against a real catalogue (data_patterns).
    QTest::newRow("qSubFaculty") << "qSubFaculty"
                                 << lines({"select  code_subFaculty", "from  t_subfaculty where", "code_faculty  = :code;"})
                                 << false;
    QTest::newRow("qSpethial") << "qSpethial"
                               << lines({"select  code_Spethia  ", "from  t_Spethial where", "code_subfaculty  = :code;"})
                               << false;
    // The subjects come from the linking table t_betw, chosen by the speciality's code, and not
    // from the list of subjects.
    QTest::newRow("qPredmet") << "qPredmet"
                              << lines({"select  code_Predmet", "from t_betw where", "code_spethia  = :code;"}) << false;
    // From here on the rows select from stored procedures of the server. Parameters are matched by
    // name and not by position when a caller sets them, so renaming :crit, :fin or :year in a
    // statement would break its callers.
    QTest::newRow("qSum") << "qSum" << lines({"select * from summa(:crit,:year,:year1);"}) << false;
    QTest::newRow("qBooks_Find") << "qBooks_Find" << lines({"select * from FIND_BOOKS(:crit,:fin);"}) << false;
    QTest::newRow("qBooks_Find_Arxiv") << "qBooks_Find_Arxiv" << lines({"select * from FIND_BOOKS_ARXIV(:crit,:fin);"})
                                       << false;
    QTest::newRow("Get_count") << "Get_count" << lines({"select   counts  from get_count(:crit,:code);"}) << false;
    QTest::newRow("gFindPublishing") << "gFindPublishing" << lines({"select  *  from  FIND_PUBL(:fin);"}) << false;
    QTest::newRow("gFindIssue") << "gFindIssue" << lines({"select  *  from  FIND_ISSUE(:fin);"}) << false;
    QTest::newRow("gFindHeading") << "gFindHeading" << lines({"select  *  from  FIND_HEAD(:fin);"}) << false;
    QTest::newRow("gFindSeries") << "gFindSeries" << lines({"select  *  from  FIND_SERIES(:fin);"}) << false;
    QTest::newRow("gFindAutor") << "gFindAutor" << lines({"select  *  from  FIND_AUTOR(:fin);"}) << false;
    QTest::newRow("gFindAUTORS_SIGN") << "gFindAUTORS_SIGN" << lines({"select  *  from  FIND_AUTORS_SIGN(:fin);"})
                                      << false;
}

// Checks the text and whether the query accepts changes; it never opens the query.
void DataModuleDefinitionsTest::statements()
{
    QFETCH(QString, dataset);
    QFETCH(QString, sql);
    QFETCH(bool, updatable);
    // The cast gives a null pointer if the name is unknown or the dataset is a table and not a
    // query, so one check covers both.
    auto* q = qobject_cast<dbkit::Query*>(datasets.value(dataset));
    QVERIFY(q);
    QCOMPARE(q->sql(), sql);
    QCOMPARE(q->canModify(), updatable);
}

// Gives the four statements of tIssue in full. The OLD_ parameter carries the key as it was before
// the edit: when code 3 is changed to 5, the update sets 5 where the code is 3. The refresh uses
// the plain parameter, so it reads the row again under its new code.
void DataModuleDefinitionsTest::referenceListUpdates_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("insertSql");
    QTest::addColumn<QString>("modifySql");
    QTest::addColumn<QString>("deleteSql");
    QTest::addColumn<QString>("refreshSql");

    QTest::newRow("tIssueU") << "tIssue" << "insert into T_ISSUE (CODE_ISSUE, ISSUE) values (:CODE_ISSUE, :ISSUE)"
                             << "update T_ISSUE set CODE_ISSUE = :CODE_ISSUE, ISSUE = :ISSUE where CODE_ISSUE = "
                                ":OLD_CODE_ISSUE"
                             << "delete from T_ISSUE where CODE_ISSUE = :OLD_CODE_ISSUE"
                             << "Select CODE_ISSUE, ISSUE from T_ISSUE where CODE_ISSUE = :CODE_ISSUE";
}

// Compares literal texts, unlike bookUpdatesFollowTheSchema(), which derives its expectations from
// the catalogue.
void DataModuleDefinitionsTest::referenceListUpdates()
{
    QFETCH(QString, dataset);
    QFETCH(QString, insertSql);
    QFETCH(QString, modifySql);
    QFETCH(QString, deleteSql);
    QFETCH(QString, refreshSql);
    auto* q = qobject_cast<dbkit::Query*>(datasets.value(dataset));
    // The second half guards the pointer used below: a query without update statements has none to
    // give.
    QVERIFY(q && q->updateSql());
    const dbkit::UpdateSql* u = q->updateSql();
    QCOMPARE(u->insertSql(), insertSql);
    QCOMPARE(u->modifySql(), modifySql);
    QCOMPARE(u->deleteSql(), deleteSql);
    QCOMPARE(u->refreshSql(), refreshSql);
}

// Names the table and key behind each list, the columns that its statements leave out, and whether
// the columns must follow the table's order.
void DataModuleDefinitionsTest::bookUpdatesFollowTheSchema_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("notWritten");
    QTest::addColumn<bool>("inTableOrder");
    // The catalogue's own list has no exceptions: it writes NAME_DIR as well, unlike the two
    // below.
    QTest::newRow("tBooksU") << "tBooks" << "T_BOOKS" << "CODE_BOOK" << QStringList() << true;
    // The basket and the archive never write the attached document's path.
    QTest::newRow("tBooksBaskU") << "tBooksBask" << "T_BOOKS_BASK" << "CODE_BOOK" << QStringList{"NAME_DIR"} << true;
    QTest::newRow("tBooksArxivU") << "tBooksArxiv" << "T_BOOKS_ARXIV" << "CODE_BOOK" << QStringList{"NAME_DIR"}
                                  << true;
    // The register is keyed by its own CODE_INV and not by the book's code. Its statements name
    // the same columns as the table, but their order is not compared.
    QTest::newRow("tInventBookU") << "tInventBook" << "INVENT_BOOK" << "CODE_INV" << QStringList() << false;
}

// Reads the table's columns from the catalogue and takes the insert, update and refresh statements
// apart to compare them. A column added to the table thus fails this test until the three
// statements name it, or the row lists it as not written.
void DataModuleDefinitionsTest::bookUpdatesFollowTheSchema()
{
    QFETCH(QString, dataset);
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QStringList, notWritten);
    QFETCH(bool, inTableOrder);
    auto* q = qobject_cast<dbkit::Query*>(datasets.value(dataset));
    QVERIFY(q && q->updateSql());
    const dbkit::UpdateSql* u = q->updateSql();
    QStringList columns = schemaColumns(table);
    // A misspelt table name would give an empty list; this stops the test there with a clear
    // cause.
    QVERIFY(!columns.isEmpty());
    // removeOne() is false when the column does not exist, so an exception for a column that has
    // been renamed or dropped is reported too.
    for (const QString& c : notWritten)
        QVERIFY2(columns.removeOne(c), qPrintable(c));
    // With the order required, the lists must agree place by place; otherwise both are sorted, so
    // a column that is missing, extra or repeated still shows.
    const auto same = [&](const QStringList& written) {
        return inTableOrder ? written == columns : sortedCopy(written) == sortedCopy(columns);
    };
    QVERIFY2(same(insertColumns(u->insertSql())), qPrintable(u->insertSql()));
    QVERIFY2(same(modifiedColumns(u->modifySql())), qPrintable(u->modifySql()));
    QVERIFY2(same(refreshColumns(u->refreshSql())), qPrintable(u->refreshSql()));
    QVERIFY(u->insertSql().startsWith("insert into " + table + " ("));
    // Joining with ", :" puts a colon before each name after the first, whose colon is in the
    // literal. For CODE_ISSUE and ISSUE the ending is ") values (:CODE_ISSUE, :ISSUE)", so the
    // parameters must come in the order of the columns.
    QVERIFY(u->insertSql().endsWith(") values (:" + insertColumns(u->insertSql()).join(", :") + ")"));
    QVERIFY(u->modifySql().startsWith("update " + table + " set "));
    // The row is found by its old key, so a change of the key itself still reaches the right row.
    QVERIFY(u->modifySql().endsWith(" where " + key + " = :OLD_" + key));
    QCOMPARE(u->deleteSql(), "delete from " + table + " where " + key + " = :OLD_" + key);
    // The refresh looks for the current key, without OLD_, because it runs on the row as it has
    // just been written.
    QVERIFY(u->refreshSql().endsWith(" from " + table + " where " + key + " = :" + key));
}

// The copies between the catalogue, the basket and the archive are
// positional: each names every column of its source in the order of its
// definition, and the target has as many (the archive's heading links spell
// their column C0DE_HEADING, so names may differ there).
void DataModuleDefinitionsTest::copiesFollowTheSchema()
{
    // Captures the target, the column list and the source. The list must have no blanks after its
    // commas, and the text must stop after "code_book = ", as the book's code is not in the stored
    // statement. A select with * does not match and is reported, since it would hide the order of
    // the columns.
    const QRegularExpression copy(QStringLiteral("^INSERT INTO (\\w+) +select ([\\w,]+) from (\\w+) where code_book = $"));
    for (const QStringList& statements : {data::kToBasket, data::kToArchive, data::kFromBasket}) {
        for (const QString& statement : statements) {
            // The lists also hold deletions, which copy nothing and have no columns to compare.
            if (statement.startsWith(QLatin1String("DELETE")))
                continue;
            const QRegularExpressionMatch m = copy.match(statement);
            QVERIFY2(m.hasMatch(), qPrintable(statement));
            const QStringList named = m.captured(2).toUpper().split(QLatin1Char(','));
            // The system tables give names in upper case, so the statement's names are raised to
            // match. The comparison goes place by place, as a positional copy with two columns
            // swapped would put values into the wrong fields without an error from the server if
            // their types agree.
            QCOMPARE(named, schemaColumns(m.captured(3).toUpper()));
            // For the target only the number of columns can be required, not the names.
            QCOMPARE(named.size(), schemaColumns(m.captured(1).toUpper()).size());
        }
    }
}

// Lists what the windows show and enforce for plain fields; look-up fields have their own table
// further down. A field that has no label is expected to show its own name, so some rows repeat
// the name.
void DataModuleDefinitionsTest::fields_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");  // the name itself when the field has no label
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("required");

    // Builds a row named "dataset.field", such as "tBooks.DATA", so a failure points to the field.
    // Labels are Cyrillic and must be read as UTF-8; the dataset and field names here are plain
    // Latin.
    auto row = [](const char* ds, const char* f, const char* label, int size, int width, bool ro, bool req) {
        QTest::addRow("%s.%s", ds, f) << QString::fromLatin1(ds) << QString::fromLatin1(f) << QString::fromUtf8(label)
                                      << size << width << ro << req;
    };
    // tBooks: the card's grid and edit boxes.
    row("tBooks", "CODE_BOOK", "CODE_BOOK", kAny, kAny, true, false);
    // The title has size 199 here and 99 in the basket and the archive, so the lists do not share
    // one definition.
    row("tBooks", "NAME_BOOK", "Название книги", 199, 199, false, false);
    row("tBooks", "AMOUNT_PAGES", "Количество страниц", kAny, 5, false, false);
    row("tBooks", "PHOTO", "Фото", kAny, kAny, false, false);
    row("tBooks", "SUMMARY", "Аннотация", 99, 30, false, false);
    row("tBooks", "NOTE", "Примечание", 99, 30, false, false);
    row("tBooks", "INDE_", "Индекс основной", 99, 9, false, false);
    row("tBooks", "PADDING_INDEX", "Индекс дополнительный", 99, 9, false, false);
    row("tBooks", "AMOUNT_VOLUMES", "Тома", 50, 5, false, false);
    row("tBooks", "AMOUNT_COPIES", "Число экземпляров", kAny, 5, false, false);
    // The date is required and read-only at once: a book must have one, but it can't be typed in.
    // The inventory register treats its date in the same way, while the basket and the archive do
    // not require theirs.
    row("tBooks", "DATA", "Дата", kAny, 10, true, true);
    row("tBooks", "NAME_DIR", "NAME_DIR", 199, kAny, false, false);
    // tBooksBask: narrower texts; AMOUNT_PAGES through AMOUNT_VOLUMES and DATA read-only.
    row("tBooksBask", "CODE_BOOK", "CODE_BOOK", kAny, kAny, false, true);
    row("tBooksBask", "NAME_BOOK", "Название книги", 99, kAny, false, false);
    row("tBooksBask", "CODE_PUBLISHING", "CODE_PUBLISHING", kAny, kAny, false, false);
    row("tBooksBask", "CODE_YEAR", "CODE_YEAR", kAny, kAny, false, false);
    row("tBooksBask", "AMOUNT_PAGES", "Количество страниц", kAny, kAny, true, false);
    // Size 19 against 99 in tBooks. The archive differs again, with 99 for the note and 19 for the
    // main index.
    row("tBooksBask", "NOTE", "Примечание", 19, kAny, true, false);
    // The basket has no label for this column, so its name is shown, whereas tBooks and the
    // archive label it.
    row("tBooksBask", "INDE_", "INDE_", 19, kAny, true, false);
    row("tBooksBask", "PADDING_INDEX", "Индекс дополнительный", 19, kAny, true, false);
    row("tBooksBask", "AMOUNT_VOLUMES", "Тома", 50, kAny, true, false);
    row("tBooksBask", "AMOUNT_COPIES", "Число экземпляров", kAny, kAny, false, false);
    row("tBooksBask", "DATA", "Дата", kAny, kAny, true, false);
    // tBooksArxiv.
    row("tBooksArxiv", "CODE_BOOK", "CODE_BOOK", kAny, kAny, false, true);
    row("tBooksArxiv", "NAME_BOOK", "Название книги", 99, kAny, false, false);
    row("tBooksArxiv", "NOTE", "Примечание", 99, kAny, false, false);
    row("tBooksArxiv", "INDE_", "Индекс основной", 19, kAny, false, false);
    row("tBooksArxiv", "AMOUNT_COPIES", "Количество экземпляров", kAny, kAny, false, false);
    row("tBooksArxiv", "DATA", "Дата", kAny, kAny, true, false);
    // Registers.
    row("tInventBook", "NOMER_RECORD", "Номер записи в книге сум. учета", kAny, kAny, false, false);
    row("tInventBook", "PRISE", "Цена", 30, kAny, false, false);
    row("tInventBook", "SERIAL_NUMBER", "Порядковый номер", 20, kAny, false, false);
    row("tInventBook", "INV_NUMBER", "Инвентарный номер", 19, kAny, false, false);
    row("tInventBook", "NOMER_ACTA_VYB", "Номер акта выбытия", 20, kAny, false, false);
    row("tInventBook", "DATA", "Дата", kAny, kAny, true, true);
    row("tBETW_INV_NUMBER", "INV_NUMBER", "Инвентарный номер", 19, kAny, false, false);
    // Reference lists.
    row("tPublishingHouse", "PUBLISHING_HOUSE", "Издательство", 50, kAny, false, false);
    row("tIssue", "ISSUE", "Издание", 50, kAny, false, true);
    row("tYear", "YEAR", "Год", kAny, kAny, false, true);
    row("tAutors", "AUTOR", "Автор", 50, kAny, false, false);
    row("tCategory", "CATEGORY_AUT", "Категория автора", 50, kAny, false, true);
    // The code and the sign itself carry the same label, so the two can be told apart only by
    // name.
    row("tAutorsSign", "CODE_AUTORS_SIGN", "Авторский знак", kAny, kAny, false, false);
    row("tAutorsSign", "AUTORS_SIGN", "Авторский знак", 50, kAny, false, false);
    row("tHeading", "HEADING", "Рубрика", 50, kAny, false, true);
    row("tSeries", "SERIES", "Серия", 50, kAny, false, true);
    row("tPredmet", "PREDMET", "Предмет", 68, kAny, false, false);
    row("tFaculti", "FACULTY", "FACULTY", 50, kAny, false, false);
    // Faculty structure.
    row("tSubFaculti", "SUBFACULTY", "Кафедра", 100, kAny, false, false);
    row("tSpethial", "SPETHIAL", "Специальность", 100, kAny, false, false);
    row("tBetw", "CODE_PREDMET", "CODE_PREDMET", kAny, kAny, false, true);
    // The key is spelt CODE_SPETHIA, without the final L of SPETHIAL. Names are matched exactly,
    // so this spelling has to be kept in statements and look-ups too.
    row("tBetw", "CODE_SPETHIA", "CODE_SPETHIA", kAny, kAny, false, true);
    row("qSubFaculty", "CODE_SUBFACULTY", "CODE_SUBFACULTY", kAny, kAny, false, true);
    row("qSpethial", "CODE_SPETHIA", "CODE_SPETHIA", kAny, kAny, false, true);
    row("qPredmet", "CODE_PREDMET", "CODE_PREDMET", kAny, kAny, false, true);
    // Summary book and server calls.
    row("tSumBook", "STATISTIKA", "Итоги движения фонда", kAny, kAny, false, false);
    row("qSum", "SUMM", "SUMM", kAny, kAny, true, false);
    row("qSum", "SUM33", "SUM33", kAny, kAny, true, false);
    row("qBooks_Find", "Q_NAME_BOOK", "Q_NAME_BOOK", 99, kAny, false, false);
    row("qBooks_Find_Arxiv", "Q_NAME_BOOK", "Q_NAME_BOOK", 99, kAny, false, false);
    row("gFindPublishing", "NABOR", "NABOR", 199, kAny, false, false);
}

// Finds the field by its exact name and compares its definition; no data is read.
void DataModuleDefinitionsTest::fields()
{
    QFETCH(QString, dataset);
    QFETCH(QString, field);
    QFETCH(QString, label);
    QFETCH(int, size);
    QFETCH(int, width);
    QFETCH(bool, readOnly);
    QFETCH(bool, required);
    const dbkit::Field* f = fieldOf(dataset, field);
    QVERIFY2(f, "no such field");
    // A look-up of the same name would have a label and a size as well, so the kind is checked
    // before the rest.
    QVERIFY(!f->isLookup());
    QCOMPARE(f->displayLabel(), label);
    // -1 in the row means that the size is not laid down, so it is skipped; the same goes for the
    // width below.
    if (size != kAny)
        QCOMPARE(f->size(), size);
    if (width != kAny)
        QCOMPARE(f->displayWidth(), width);
    QCOMPARE(f->readOnly(), readOnly);
    QCOMPARE(f->required(), required);
}

// A look-up takes the value of key in its own row, finds it under listKey in the list and shows
// result from there. For tBooks.Publishing, code 1 in CODE_PUBLISHING is sought in
// tPublishingHouse and gives that row's PUBLISHING_HOUSE.
void DataModuleDefinitionsTest::lookups_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("listKey");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("readOnly");

    // Unlike in fields_data(), the field name is read as UTF-8, because two look-ups have Cyrillic
    // names: "Категория" and "Серии".
    auto row = [](const char* ds, const char* f, const char* label, const char* list, const char* key,
                  const char* listKey, const char* result, int size, int width, bool ro) {
        QTest::addRow("%s.%s", ds, f) << QString::fromLatin1(ds) << QString::fromUtf8(f) << QString::fromUtf8(label)
                                      << QString::fromLatin1(list) << QString::fromLatin1(key)
                                      << QString::fromLatin1(listKey) << QString::fromLatin1(result) << size << width
                                      << ro;
    };
    row("tBooks", "Issue", "Издание", "tIssue", "CODE_ISSUE", "CODE_ISSUE", "ISSUE", kAny, 5, false);
    // The two sides spell the key differently: CODE_AUTOR_SIGN in the book, CODE_AUTORS_SIGN in
    // the list.
    row("tBooks", "Autor_sign", "Авторский знак", "tAutorsSign", "CODE_AUTOR_SIGN", "CODE_AUTORS_SIGN", "AUTORS_SIGN",
        kAny, 5, false);
    row("tBooks", "Year", "Год", "tYear", "CODE_YEAR", "CODE_YEAR", "YEAR", kAny, 5, false);
    row("tBooks", "Publishing", "Издательство", "tPublishingHouse", "CODE_PUBLISHING", "CODE_PUBLISHING",
        "PUBLISHING_HOUSE", kAny, 19, false);
    // The basket's three look-ups are read-only, while those of the same names in tBooks can be
    // changed.
    row("tBooksBask", "Publishing", "Издательство", "tPublishingHouse", "CODE_PUBLISHING", "CODE_PUBLISHING",
        "PUBLISHING_HOUSE", kAny, kAny, true);
    row("tBooksBask", "Issue", "Издание", "tIssue", "CODE_ISSUE", "CODE_ISSUE", "ISSUE", kAny, kAny, true);
    row("tBooksBask", "Year", "Год", "tYear", "CODE_YEAR", "CODE_YEAR", "YEAR", kAny, kAny, true);
    row("tBooksArxiv", "Year", "Год издания", "tYear", "CODE_YEAR", "CODE_YEAR", "YEAR", kAny, kAny, false);
    row("tBooksArxiv", "Publishing", "Издательство", "tPublishingHouse", "CODE_PUBLISHING", "CODE_PUBLISHING",
        "PUBLISHING_HOUSE", kAny, kAny, false);
    // Despite its name this field gives the code of the year and not the year: it fetches
    // CODE_YEAR from qBooksI by the book's code.
    row("tInventBook", "Year", "Year", "qBooksI", "CODE_BOOK", "CODE_BOOK", "CODE_YEAR", kAny, kAny, false);
    // Continues the look-up above, whose result is its key. For book 112 in tst_dm's seed, Year
    // would be code 2 and Year1 the year 2005. Year must therefore be worked out before Year1, and
    // renaming it breaks this field.
    row("tInventBook", "Year1", "Год", "tYear", "Year", "CODE_YEAR", "YEAR", kAny, kAny, false);
    row("tInventBook", "Amount_copies", "Количество", "qBooksI", "CODE_BOOK", "CODE_BOOK", "AMOUNT_COPIES", kAny, kAny,
        false);
    // The title belongs to the book, not to the register, and is the only one of the register's
    // look-ups that is read-only.
    row("tInventBook", "Name", "Название", "qBooksI", "CODE_BOOK", "CODE_BOOK", "NAME_BOOK", kAny, kAny, true);
    row("tAutorsBook", "Категория", "Категория", "tCategory", "CODE_CATEGORY_AUT", "CODE_CATEGORY_AUT", "CATEGORY_AUT",
        kAny, kAny, false);
    // The author's name appears under "Autors" with size 40 here and in the archive, but under
    // "Autor" with size 99 in the register's list of authors.
    row("tAutorsBook", "Autors", "Автор", "tAutors", "CODE_AUTOR", "CODE_AUTOR", "AUTOR", 40, kAny, false);
    row("tBETW_HEADING", "VHeading", "Рубрика", "tHeading", "CODE_HEADING", "CODE_HEADING", "HEADING", kAny, kAny,
        false);
    row("tBetw_Predmet", "Predmet", "Предмет", "tPredmet", "CODE_PREDMET", "CODE_PREDMET", "PREDMET", kAny, kAny, false);
    // The names of such fields are not uniform ("VHeading", "Vseries", "Predmet"), so they can't
    // be derived from the list's name.
    row("tBetw_Series", "Vseries", "Серия", "tSeries", "CODE_SERIES", "CODE_SERIES", "SERIES", kAny, kAny, false);
    row("tAutorsBookArxiv", "Autors", "Автор", "tAutors", "CODE_AUTOR", "CODE_AUTOR", "AUTOR", 40, kAny, false);
    // The archive heading table spells its key with the digit zero.
    row("tBETW_HEADINGArxiv", "Heading", "Рубрика", "tHeading", "C0DE_HEADING", "CODE_HEADING", "HEADING", kAny, kAny,
        false);
    row("tBetw_PredmetArxiv", "Predmet", "Предмет", "tPredmet", "CODE_PREDMET", "CODE_PREDMET", "PREDMET", kAny, kAny,
        false);
    row("tBetw_SeriesArxiv", "Серии", "Серия", "tSeries", "CODE_SERIES", "CODE_SERIES", "SERIES", kAny, kAny, false);
    row("t_autors_book_inv", "Autor", "Автор", "tAutors", "CODE_AUTOR", "CODE_AUTOR", "AUTOR", 99, kAny, false);
    row("tSubFaculti", "Faculti", "Факультет", "tFaculti", "CODE_FACULTY", "CODE_FACULTY", "FACULTY", kAny, kAny, false);
    // The structure is a chain: a speciality finds its department in tSubFaculti, and that table
    // finds its faculty in tFaculti.
    row("tSpethial", "SubFaculti", "Кафедра", "tSubFaculti", "CODE_SUBFACULTY", "CODE_SUBFACULTY", "SUBFACULTY", kAny,
        kAny, false);
    row("tBetw", "Predmet", "Предмет", "tPredmet", "CODE_PREDMET", "CODE_PREDMET", "PREDMET", kAny, kAny, false);
    row("tBetw", "Spethial", "Специальность", "tSpethial", "CODE_SPETHIA", "CODE_SPETHIA", "SPETHIAL", kAny, kAny,
        false);
    // These three queries return only codes; the readable names come from the full tables, so
    // those have to be open for the names to appear.
    row("qSubFaculty", "SubFaculti", "Кафедра", "tSubFaculti", "CODE_SUBFACULTY", "CODE_SUBFACULTY", "SUBFACULTY", kAny,
        kAny, false);
    row("qSpethial", "Spethial", "Специальность", "tSpethial", "CODE_SPETHIA", "CODE_SPETHIA", "SPETHIAL", kAny, kAny,
        false);
    row("qPredmet", "Predmet", "Предмет", "tPredmet", "CODE_PREDMET", "CODE_PREDMET", "PREDMET", kAny, kAny, false);
}

// Checks that the field is a look-up and is wired to the right list and columns. Nothing is
// resolved here; tst_dm does that with real rows.
void DataModuleDefinitionsTest::lookups()
{
    QFETCH(QString, dataset);
    QFETCH(QString, field);
    QFETCH(QString, label);
    QFETCH(QString, list);
    QFETCH(QString, key);
    QFETCH(QString, listKey);
    QFETCH(QString, result);
    QFETCH(int, size);
    QFETCH(int, width);
    QFETCH(bool, readOnly);
    const dbkit::Field* f = fieldOf(dataset, field);
    QVERIFY2(f, "no such field");
    QVERIFY(f->isLookup());
    QCOMPARE(f->displayLabel(), label);
    // Compares addresses: the field must use the module's own list, not another dataset over the
    // same table.
    QVERIFY2(f->lookupDataset() == datasets.value(list), qPrintable(list));
    // The key is a list of names, and comparing it with a list of one also rules out a second key
    // column.
    QCOMPARE(f->keyFields(), QStringList{key});
    QCOMPARE(f->lookupKeyFields(), QStringList{listKey});
    QCOMPARE(f->lookupResultField(), result);
    if (size != kAny)
        QCOMPARE(f->size(), size);
    if (width != kAny)
        QCOMPARE(f->displayWidth(), width);
    QCOMPARE(f->readOnly(), readOnly);
}

// Compares names and labels place by place. The counted values begin at COPIES, the 6th column,
// and run to OTHERS, the 39th, which makes 34; STATISTIKA, the label, is the 40th. A column
// inserted among them would shift the figures behind it, so such a change also needs a matching
// change in the values supplied.
void DataModuleDefinitionsTest::summaryBookColumnsInOrder()
{
    // The computed totals row writes its counted values by position, so the
    // declared order is the stored order.
    const QList<QPair<const char*, const char*>> expected = {
        {"DATA", "Дата записи"},
        {"NUMBER_ACTA_VYB", "Номер,дата акта выбытия"},
        {"NUMBER_RECORD", "Номер записи по порядку"},
        {"SOURCE", "Источник поступления"},
        {"NUMBER_DOKUMENT", "Номер сопроводительного документа"},
        {"COPIES", "Экземпляров"},
        {"PRISE_RUB", "руб."},
        {"PRISE_KOP", "коп."},
        {"DOKUMENT", "Документы,не принятые на баланс"},
        {"NAME", "названий(всего)"},
        {"COPIES_TOTAL", "экземпляров(всего)"},
        {"BOOKS", "книги"},
        {"JOURNALS", "журналы"},
        {"NEWSPAPERS", "газеты"},
        {"NORM_TEXN_DOC", "нормативно-технические документы"},
        {"THESISES", "диссертации"},
        {"OTHER", "другие виды документов"},
        {"SCIENTIFIC", "научные"},
        {"NAMES_SCHOLASTIC", "названий(учебные)"},
        {"COPIES_SCHOLASTIC", "экземпляров(учебные)"},
        {"ART_LITER", "Художественная литература"},
        {"TOTAL_1", "всего(зарубежные)"},
        {"BOOKS_IN", "книги(зарубежные)"},
        {"JOURNALS_IN", "журналы(зарубежные)"},
        {"FOND", "обменный фонд"},
        {"FOND_BOOKS", "фонд редких книг"},
        {"MICROFILMS", "микрофильмы"},
        {"MICROFICHES", "микрофиши"},
        {"DISKETTES", "дискеты"},
        {"CD_ROM", "CD-ROM"},
        {"MULTIMEDIA", "мультимедиа"},
        {"AUDIO_DOC", "аудиовизуальные документы"},
        {"LANGVIGE", "на русском"},
        {"LANGVIGE1", "на других языках"},
        {"OLD_V", "ветхость"},
        {"OLDA", "устарелость"},
        {"LOSS", "утрата"},
        {"NEPROF", "непрофильность"},
        {"OTHERS", "другие причины"},
        {"STATISTIKA", "Итоги движения фонда"},
    };
    const QList<dbkit::Field*> fields = dm->tSumBook->fields();
    // The sizes are compared first because the loop indexes both lists with one counter.
    QCOMPARE(fields.size(), expected.size());
    for (int i = 0; i < fields.size(); ++i) {
        QCOMPARE(fields[i]->name(), QString::fromLatin1(expected[i].first));
        QCOMPARE(fields[i]->displayLabel(), QString::fromUtf8(expected[i].second));
    }
    QCOMPARE(dm->tSumBook->tableName(), QStringLiteral("T_SUM_BOOK1"));
}

// Names the table behind each detail list and the source it follows. Details of current books
// follow tBooks_, archived ones tBooksArxiv_; mixing them up would show one book's details under
// another list.
void DataModuleDefinitionsTest::masterDetailLinks_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("master");  // data source name, empty for none

    QTest::newRow("tAutorsBook") << "tAutorsBook" << "T_AUTORS_BOOK" << "tBooks_";
    QTest::newRow("tBETW_HEADING") << "tBETW_HEADING" << "T_BETW_HEADING" << "tBooks_";
    QTest::newRow("tBETW_INV_NUMBER") << "tBETW_INV_NUMBER" << "T_BETW_INV_NUMBER" << "tBooks_";
    QTest::newRow("tBetw_Predmet") << "tBetw_Predmet" << "T_BETW_PREDMET" << "tBooks_";
    QTest::newRow("tBetw_Series") << "tBetw_Series" << "T_BETW_SERIES" << "tBooks_";
    QTest::newRow("tAutorsBookArxiv") << "tAutorsBookArxiv" << "T_AUTORS_BOOK_ARXIV" << "tBooksArxiv_";
    QTest::newRow("tBETW_HEADINGArxiv") << "tBETW_HEADINGArxiv" << "T_BETW_HEADING_ARXIV" << "tBooksArxiv_";
    QTest::newRow("tBETW_INV_NUMBERArxiv") << "tBETW_INV_NUMBERArxiv" << "T_BETW_INV_NUMBER_ARXIV" << "tBooksArxiv_";
    QTest::newRow("tBetw_PredmetArxiv") << "tBetw_PredmetArxiv" << "T_BETW_PREDMET_ARXIV" << "tBooksArxiv_";
    QTest::newRow("tBetw_SeriesArxiv") << "tBetw_SeriesArxiv" << "T_BETW_SERIES_ARXIV" << "tBooksArxiv_";
    // The same table as tAutorsBook, opened a second time so that it can follow the inventory
    // register instead of the book list.
    QTest::newRow("t_autors_book_inv") << "t_autors_book_inv" << "T_AUTORS_BOOK" << "tInventBook_";
    // The last three tables are not tied to a master, so they hold their rows whatever is current
    // elsewhere.
    QTest::newRow("tSubFaculti") << "tSubFaculti" << "T_SUBFACULTY" << "";
    QTest::newRow("tSpethial") << "tSpethial" << "T_SPETHIAL" << "";
    QTest::newRow("tBetw") << "tBetw" << "T_BETW" << "";
}

// A detail list is linked by CODE_BOOK on both sides and ordered by the same column; lists without
// a master only have their table and the absence of a source checked.
void DataModuleDefinitionsTest::masterDetailLinks()
{
    QFETCH(QString, dataset);
    QFETCH(QString, table);
    QFETCH(QString, master);
    // Unlike the lists in statements(), these must be tables: the cast fails for a query.
    auto* t = qobject_cast<dbkit::Table*>(datasets.value(dataset));
    QVERIFY(t);
    QCOMPARE(t->tableName(), table);
    if (master.isEmpty()) {
        QVERIFY(t->masterSource() == nullptr);
        // The checks of the link below have no meaning without a master.
        return;
    }
    // The map is built from the same module, so equal addresses mean that it is the very source
    // the windows bind to.
    QVERIFY2(t->masterSource() == sourcesOf(*dm).value(master), qPrintable(master));
    const QStringList code{QStringLiteral("CODE_BOOK")};
    QCOMPARE(t->masterFields(), code);
    QCOMPARE(t->detailFields(), code);
    QCOMPARE(t->orderFields(), code);
}

// The two lists together name the forty sources of sourcesOf(), divided by their automatic edit
// setting. A new source belongs in one of them and in that map.
void DataModuleDefinitionsTest::dataSources_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("dataset");
    QTest::addColumn<bool>("autoEdit");

    // Most names are the dataset's with an underscore added, but tBETW_SERIES_ and tAutorsBookInv_
    // serve tBetw_Series and t_autors_book_inv, so the pairs are written out and not derived.
    const QList<QPair<const char*, const char*>> on = {
        {"tBooks_", "tBooks"},
        {"tBooksBask_", "tBooksBask"},
        {"tBooksArxiv_", "tBooksArxiv"},
        {"tInventBook_", "tInventBook"},
        {"tAutorsBook_", "tAutorsBook"},
        {"tAutorsBookArxiv_", "tAutorsBookArxiv"},
        {"tBETW_HEADING_", "tBETW_HEADING"},
        {"tBETW_HEADINGArxiv_", "tBETW_HEADINGArxiv"},
        {"tBETW_INV_NUMBER_", "tBETW_INV_NUMBER"},
        {"tBETW_INV_NUMBERArxiv_", "tBETW_INV_NUMBERArxiv"},
        {"tBetw_Predmet_", "tBetw_Predmet"},
        {"tBETW_SERIES_", "tBetw_Series"},
        {"tBetw_SeriesArxiv_", "tBetw_SeriesArxiv"},
        {"tAutorsBookInv_", "t_autors_book_inv"},
        {"tSumBook_", "tSumBook"},
        {"tPublishingHouse_", "tPublishingHouse"},
        {"tYear_", "tYear"},
        {"tAutorsSign_", "tAutorsSign"},
        {"tPredmet_", "tPredmet"},
        {"tFaculti_", "tFaculti"},
        {"tSubFaculti_", "tSubFaculti"},
        {"tSpethial_", "tSpethial"},
        {"tBetw_", "tBetw"},
        {"qSubFaculty_", "qSubFaculty"},
        {"qSpethial_", "qSpethial"},
        {"qPredmet_", "qPredmet"},
        {"qBooks_Find_", "qBooks_Find"},
        {"qBooks_Find_Arxiv_", "qBooks_Find_Arxiv"},
        {"gFindPublishing_", "gFindPublishing"},
        {"gFindIssue_", "gFindIssue"},
        {"gFindHeading_", "gFindHeading"},
        {"gFindSeries_", "gFindSeries"},
        {"gFindAutor_", "gFindAutor"},
        {"gFindAUTORS_SIGN_", "gFindAUTORS_SIGN"},
    };
    // tBetw_PredmetArxiv_ is the only source of an archive list in this group; the other archive
    // sources have automatic edit on. The rest are reference lists, though not all of them:
    // publishers, years, signs and subjects are in the group above.
    const QList<QPair<const char*, const char*>> off = {
        {"tBetw_PredmetArxiv_", "tBetw_PredmetArxiv"},
        {"tIssue_", "tIssue"},
        {"tAutors_", "tAutors"},
        {"tCategory_", "tCategory"},
        {"tHeading_", "tHeading"},
        {"tSeries_", "tSeries"},
    };
    // The source's name also serves as the name of the row, so a failure shows at once which
    // source is meant.
    for (const auto& [s, d] : on)
        QTest::newRow(s) << QString::fromLatin1(s) << QString::fromLatin1(d) << true;
    for (const auto& [s, d] : off)
        QTest::newRow(s) << QString::fromLatin1(s) << QString::fromLatin1(d) << false;
}

// Checks that the source serves the expected dataset and has the expected edit setting, without
// opening anything.
void DataModuleDefinitionsTest::dataSources()
{
    QFETCH(QString, source);
    QFETCH(QString, dataset);
    QFETCH(bool, autoEdit);
    const dbkit::DataSource* s = sourcesOf(*dm).value(source);
    // An unknown name gives a null pointer, which is reported here before it is used.
    QVERIFY2(s, "no such data source");
    QVERIFY(s->dataset() == datasets.value(dataset));
    QCOMPARE(s->autoEdit(), autoEdit);
}

QTEST_GUILESS_MAIN(DataModuleDefinitionsTest)
#include "tst_dm_definitions.moc"
