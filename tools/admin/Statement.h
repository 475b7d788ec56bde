#pragma once
// A prepared statement of the admin tool that fails loudly: every error
// becomes a dbkit::Error with the server's own text, so a half-filled
// catalogue is never reported as a success.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <QVariantList>

class QSqlError;

namespace admin {

class Statement {
public:
    // Prepares `sql` (positional '?' parameters) on the connection.
    Statement(const QSqlDatabase& db, const QString& sql);

    // Binds `values` in order and executes. A statement with RETURNING or a
    // select is positioned on its first row, readable through value().
    Statement& exec(const QVariantList& values = {});

    // Column `column` of the current row; an invalid variant without a row.
    QVariant value(int column = 0) const;

    QSqlQuery& query() { return m_query; }

    // Runs one unprepared statement, for blocks whose text holds only our own
    // fixed fragments and integers (no parameters are parsed out of it).
    static void run(const QSqlDatabase& db, const QString& sql);

    [[noreturn]] static void fail(const QSqlError& error);

private:
    QSqlQuery m_query;
    bool m_onRow = false;
};

// A typed null for binding: the driver needs to know the column type.
QVariant nullInt();
QVariant nullText();

} // namespace admin
