#pragma once
// Reading, exporting and pruning the history of changes (T_HISTORY, written
// by the triggers of data/sql/history.sql). Statements are composed from
// fixed fragments; every filter value is a bound parameter.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace dbkit {
class Database;
class Query;
}

namespace accounts {

struct HistoryFilter {
    QString user;        // exact user name (upper-cased); empty: everyone
    QDateTime since;     // from this instant on; invalid: from the start
    QDateTime until;     // before this instant; invalid: up to now
    QString table;       // "T_BOOKS"; empty: every table
    std::optional<int> book;  // one book's rows, in every table it went through
};

// The history columns in the order history statements return them.
extern const QStringList kHistoryColumns;

// "select ... from T_HISTORY where ... order by CODE_HISTORY" for `filter`,
// with the parameters it names (":user", ":since", ":until", ":tbl", ":book").
QString historySql(const HistoryFilter& filter);
// Sets the parameters of historySql(filter) on `query`.
void bindHistory(dbkit::Query& query, const HistoryFilter& filter);

// The tables the history follows, in the order of history.sql.
QStringList historyTables();

// What a row of history says: "I", "U", "D" as the librarian reads them.
QString actionCaption(const QString& action);

// One row of history as a line of text (for the admin tool and exports):
// tab-separated columns in kHistoryColumns order.
QString historyLine(const QVariantList& row);

// Writes every row before `before` to `path` (UTF-8, a header line, then
// historyLine() lines), then deletes them, in the attachment's transaction.
// Returns the number of rows. Nothing is deleted unless the file was written
// whole. Throws dbkit::Error.
int exportAndPrune(dbkit::Database& database, const QDateTime& before, const QString& path);

} // namespace accounts
