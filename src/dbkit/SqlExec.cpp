#include "dbkit/SqlExec.h"

#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/Transaction.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace dbkit::sqlexec {

QString errorText(const QSqlError& error)
{
    const QString server = error.databaseText().trimmed();
    return server.isEmpty() ? error.text() : server;
}

QSqlQuery newQuery(Database* database)
{
    if (!database)
        throw Error(QStringLiteral("Набор данных не связан с базой данных"));
    Transaction* transaction = database->transaction();
    if (!transaction)
        throw Error(QStringLiteral("У базы данных нет транзакции"));
    transaction->checkActive();
    return QSqlQuery(database->connection());
}

namespace {

bool isNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

// The driver marks a parameter null only when the server describes it as
// nullable; one standing for a NOT NULL column (an INSERT of a key left to
// a trigger) would receive 0 instead. A NULL literal in its place is null
// everywhere.
QString withNullLiterals(const QString& sql, const QList<QVariant>& values, QList<QVariant>& bound)
{
    QString text;
    text.reserve(sql.size() + 16);
    const int n = int(sql.size());
    int mark = 0;
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const int end = j < n ? j + 1 : n;
            text += sql.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            int end = int(sql.indexOf(QLatin1Char('\n'), i));
            end = end < 0 ? n : end;
            text += sql.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int end = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            end = end < 0 ? n : end + 2;
            text += sql.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('?')) {
            const QVariant value = values.value(mark++);
            if (isNullValue(value)) {
                text += QStringLiteral("NULL");
            } else {
                text += c;
                bound << value;
            }
            ++i;
        } else {
            text += c;
            ++i;
        }
    }
    return text;
}

} // namespace

void run(QSqlQuery& query, const QString& sql, const QList<QVariant>& values)
{
    QList<QVariant> bound;
    const QString text = withNullLiterals(sql, values, bound);
    if (!query.prepare(text))
        throw Error(errorText(query.lastError()));
    for (const QVariant& value : std::as_const(bound))
        query.addBindValue(value);
    if (!query.exec())
        throw Error(errorText(query.lastError()));
}

bool isTextBlob(const QSqlField& field)
{
    // The driver reports a BLOB's character set in the precision: only text
    // BLOBs have one.
    return field.metaType().id() == QMetaType::QByteArray && field.precision() > 0;
}

QList<QVariant> readRow(const QSqlQuery& query, const QSqlRecord& record)
{
    const int n = record.count();
    QList<QVariant> row;
    row.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (query.isNull(i)) {
            row << QVariant();
            continue;
        }
        QVariant value = query.value(i);
        if (value.metaType().id() == QMetaType::QByteArray && isTextBlob(record.field(i)))
            value = QString::fromUtf8(value.toByteArray());
        row << value;
    }
    return row;
}

} // namespace dbkit::sqlexec
