#pragma once
// Running statements on the kit's attachment, with errors turned into
// dbkit::Error carrying the server's text. Statements are prepared once per
// text and executed again from then on. Internal to the kit.
//
// Which server transaction (see Transaction.h): a statement that writes, a
// select that locks (WITH LOCK, FOR UPDATE), and any statement while a write
// transaction runs go to the write transaction. Any other select reads in
// the connection's shared read-only read-committed transaction (see
// Transaction::sharedRead), kept by its Result while its cursor is read (a
// select the server refuses there because it writes, a selectable
// procedure say, runs again in the write transaction).

#include "dbkit/FbClient.h"
#include "dbkit/Transaction.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <deque>
#include <memory>

namespace Firebird {
class ITransaction;
}

namespace dbkit {

class Database;
class Transaction;

namespace sqlexec {

// An executed statement: the open cursor of a select, or the single output
// row of RETURNING / EXECUTE PROCEDURE, or just the rows it affected.
class Result {
public:
    ~Result();
    // A select: rows come from an open cursor.
    bool isSelect() const { return m_cursor != nullptr || m_given; }
    // A select, or a statement with an output row (RETURNING, EXECUTE
    // PROCEDURE), which reads as a result of one row.
    bool returnsRows() const { return m_cursor != nullptr || m_given || !m_columns.isEmpty(); }
    const QList<fb::ColumnInfo>& columns() const { return m_columns; }
    // Moves to the next row (the output row, once, for a statement without
    // a cursor). False at the end. Throws Error.
    bool next();
    const QList<QVariant>& row() const { return m_row; }
    QVariant value(int column) const { return m_row.value(column); }
    // Rows inserted, updated or deleted; -1 for a select. Asked of the
    // server on the first call (a request of its own across the network),
    // so it must come before the same statement text runs again.
    int rowsAffected();

    // A result of rows already read (by a statement that answered for
    // several datasets at once): it reads like a select's, with no cursor
    // and no transaction behind it.
    static std::unique_ptr<Result> ofRows(QList<fb::ColumnInfo> columns, std::deque<QList<QVariant>> rows);

private:
    friend std::unique_ptr<Result> run(Database*, const QString&, const QList<QVariant>&);
    friend std::unique_ptr<Result> runIn(Database*, const QString&, const QList<QVariant>&, bool);
    void finish(bool ok) noexcept;
    void take(Result& other);
    QList<fb::ColumnInfo> m_columns;
    std::unique_ptr<fb::ResultSet> m_cursor;
    Database* m_database = nullptr;
    QPointer<Transaction> m_transaction;
    Firebird::ITransaction* m_read = nullptr;  // the read's own transaction
    std::shared_ptr<Transaction::SharedRead> m_shared;  // or the scope's, kept while the cursor reads
    bool m_counted = false;                    // a cursor of the write transaction
    bool m_delivered = false;                  // a row was read
    QString m_sql;
    QList<QVariant> m_values;
    QList<QVariant> m_output;
    bool m_outputRead = true;
    QList<QVariant> m_row;
    int m_affected = -1;
    std::shared_ptr<fb::Statement> m_executed;  // asked for m_affected on demand
    int m_execution = 0;
    bool m_given = false;                       // rows of ofRows()
    std::deque<QList<QVariant>> m_givenRows;
};

// The server's plan for `sql` (prepared, not executed); empty when none.
// Throws Error as run() does.
QString plan(Database* database, const QString& sql);

// Prepares (or takes the prepared) `sql` with '?' marks, binds `values` in
// order and executes it. Throws Error unless connected with an active
// transaction, or with the server's text.
std::unique_ptr<Result> run(Database* database, const QString& sql, const QList<QVariant>& values = {});
// The same, in the write transaction whatever the statement when `write`.
std::unique_ptr<Result> runIn(Database* database, const QString& sql, const QList<QVariant>& values, bool write);

} // namespace sqlexec
} // namespace dbkit
