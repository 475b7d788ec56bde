/*
 * Builds, runs and formats queries over T_HISTORY, and moves old rows out to a text file. A filter
 * goes through historySql() for the text and bindHistory() for the values, and the two must be
 * given the same filter so that the named parameters match. kHistoryColumns is the shared order:
 * the select list, the export header, the reading of fields and historyLine() all follow it.
 * exportAndPrune() joins these steps, and deletes only after the file has been committed.
 */
#include "accounts/HistoryLog.h"

#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/Query.h"

#include <QSaveFile>

namespace accounts {

const QStringList kHistoryColumns{
    QStringLiteral("CODE_HISTORY"), QStringLiteral("CHANGED_AT"), QStringLiteral("USER_NAME"),
    QStringLiteral("TABLE_NAME"),   QStringLiteral("ROW_KEY"),    QStringLiteral("CODE_BOOK"),
    QStringLiteral("ACTION"),       QStringLiteral("FIELD_NAME"), QStringLiteral("OLD_VALUE"),
    QStringLiteral("NEW_VALUE"),
};

// The neutral "1 = 1" lets each set condition be appended with a leading " and ", whichever comes
// first. A filter with only a user gives "... where 1 = 1 and USER_NAME = :user order by
// CODE_HISTORY"; an empty filter selects the whole table.
QString historySql(const HistoryFilter& filter)
{
    QString sql = QStringLiteral("select ") + kHistoryColumns.join(QStringLiteral(", "))
        + QStringLiteral(" from T_HISTORY where 1 = 1");
    if (!filter.user.isEmpty())
        sql += QStringLiteral(" and USER_NAME = :user");
    if (filter.since.isValid())
        sql += QStringLiteral(" and CHANGED_AT >= :since");
    if (filter.until.isValid())
        sql += QStringLiteral(" and CHANGED_AT < :until");
    if (!filter.table.isEmpty())
        sql += QStringLiteral(" and TABLE_NAME = :tbl");
    if (filter.book)
        sql += QStringLiteral(" and CODE_BOOK = :book");
    return sql + QStringLiteral(" order by CODE_HISTORY");
}

// Each test here repeats the one in historySql(). Change both together, or the statement will name
// a parameter that is not set, or the reverse.
void bindHistory(dbkit::Query& query, const HistoryFilter& filter)
{
    if (!filter.user.isEmpty())
        query.setParam(QStringLiteral("user"), filter.user.toUpper());
    if (filter.since.isValid())
        query.setParam(QStringLiteral("since"), filter.since);
    if (filter.until.isValid())
        query.setParam(QStringLiteral("until"), filter.until);
    if (!filter.table.isEmpty())
        query.setParam(QStringLiteral("tbl"), filter.table.toUpper());
    if (filter.book)
        query.setParam(QStringLiteral("book"), *filter.book);
}

QStringList historyTables()
{
    QStringList tables;
    // Each suffix goes round all six base names, so the list starts with T_BOOKS and its link
    // tables, then the same six with _BASK, then with _ARXIV: 18 names, and 20 with the two added
    // at the end, which have no suffixed forms.
    for (const char* suffix : {"", "_BASK", "_ARXIV"}) {
        const QString s = QLatin1String(suffix);
        for (const char* t : {"T_BOOKS", "T_AUTORS_BOOK", "T_BETW_HEADING", "T_BETW_INV_NUMBER", "T_BETW_PREDMET",
                              "T_BETW_SERIES"})
            tables << QLatin1String(t) + s;
    }
    return tables << QStringLiteral("INVENT_BOOK") << QStringLiteral("T_SUM_BOOK1");
}

QString actionCaption(const QString& action)
{
    if (action == QLatin1String("I"))
        return QStringLiteral("добавление");
    if (action == QLatin1String("U"))
        return QStringLiteral("изменение");
    if (action == QLatin1String("D"))
        return QStringLiteral("удаление");
    // An unknown code is returned as it came, so it stays visible to the reader.
    return action;
}

QString historyLine(const QVariantList& row)
{
    QStringList cells;
    // The loop runs over the columns, not the row: value(i) past the end gives an invalid
    // QVariant, which becomes an empty cell. A short row therefore still yields ten cells and nine
    // tabs.
    for (int i = 0; i < kHistoryColumns.size(); ++i) {
        const QVariant v = row.value(i);
        QString text = v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                         : v.toString();
        // A value never breaks the line or the columns of the export.
        text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '))
            .replace(QLatin1Char('\r'), QLatin1Char(' '));
        cells << text;
    }
    return cells.join(QLatin1Char('\t'));
}

int exportAndPrune(dbkit::Database& database, const QDateTime& before, const QString& path)
{
    // An invalid date would make historySql() leave out the :until condition and export the whole
    // history, so it is refused before anything is read.
    if (!before.isValid())
        throw dbkit::Error(QStringLiteral("Не задана дата, до которой удаляется история"));
    HistoryFilter filter;
    filter.until = before;
    dbkit::Query query;
    query.setDatabase(&database);
    query.setSql(historySql(filter));
    bindHistory(query, filter);
    query.open();
    // QSaveFile writes to a temporary file and replaces `path` only in commit(). An exception on
    // the way leaves a file already there as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw dbkit::Error(QStringLiteral("Не удалось открыть файл %1: %2").arg(path, file.errorString()));
    file.write(kHistoryColumns.join(QLatin1Char('\t')).toUtf8() + '\n');
    int count = 0;
    QVariant last;
    for (query.first(); !query.eof(); query.next()) {
        QVariantList row;
        for (const QString& column : kHistoryColumns)
            row << query.field(column)->value();
        // Rows come ordered by CODE_HISTORY, so after the loop this holds the highest code
        // exported.
        last = row.value(0);
        file.write(historyLine(row).toUtf8() + '\n');
        ++count;
    }
    query.close();
    // commit() also reports an earlier failed write, which is why the write() calls above are not
    // checked one by one. Throwing here keeps the delete from running.
    if (!file.commit())
        throw dbkit::Error(QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString()));
    // With no rows `last` was never set and there is nothing to delete. The file has still been
    // written, with its header line alone.
    if (count == 0)
        return 0;
    // Exactly the rows written: any row that came in meanwhile has a later code.
    dbkit::Query prune;
    prune.setDatabase(&database);
    prune.setSql(QStringLiteral("delete from T_HISTORY where CHANGED_AT < :until and CODE_HISTORY <= :last"));
    prune.setParam(QStringLiteral("until"), before);
    prune.setParam(QStringLiteral("last"), last);
    return prune.execSql();
}

} // namespace accounts
