#pragma once
// Running statements on the kit's connection with errors turned into
// dbkit::Error carrying the server's text. Internal to the kit.

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

class QSqlError;
class QSqlField;
class QSqlRecord;

namespace dbkit {

class Database;

namespace sqlexec {

// The server's message when there is one, else the driver's.
QString errorText(const QSqlError& error);
// A query on the database's connection; throws Error unless connected with
// an active transaction.
QSqlQuery newQuery(Database* database);
// Prepares `sql` ('?' marks), binds `values` in order and executes. Throws.
void run(QSqlQuery& query, const QString& sql, const QList<QVariant>& values);
// The current row of an executed query: nulls as invalid QVariants, text
// BLOBs as QString.
QList<QVariant> readRow(const QSqlQuery& query, const QSqlRecord& record);
// True for a field the driver reports as a text BLOB.
bool isTextBlob(const QSqlField& field);

} // namespace sqlexec
} // namespace dbkit
