#pragma once
// Running statements on the kit's attachment, in the connection's one
// transaction, with errors turned into dbkit::Error carrying the server's
// text. Statements are prepared once per text and executed again from then
// on. Internal to the kit.

#include "dbkit/FbClient.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace dbkit {

class Database;

namespace sqlexec {

// An executed statement: the open cursor of a select, or the single output
// row of RETURNING / EXECUTE PROCEDURE, or just the rows it affected.
class Result {
public:
    // A select: rows come from an open cursor.
    bool isSelect() const { return m_cursor != nullptr; }
    // A select, or a statement with an output row (RETURNING, EXECUTE
    // PROCEDURE), which reads as a result of one row.
    bool returnsRows() const { return m_cursor != nullptr || !m_columns.isEmpty(); }
    const QList<fb::ColumnInfo>& columns() const { return m_columns; }
    // Moves to the next row (the output row, once, for a statement without
    // a cursor). False at the end. Throws Error.
    bool next();
    const QList<QVariant>& row() const { return m_row; }
    QVariant value(int column) const { return m_row.value(column); }
    // Rows inserted, updated or deleted; -1 for a select.
    int rowsAffected() const { return m_affected; }

private:
    friend std::unique_ptr<Result> run(Database*, const QString&, const QList<QVariant>&);
    QList<fb::ColumnInfo> m_columns;
    std::unique_ptr<fb::ResultSet> m_cursor;
    QList<QVariant> m_output;
    bool m_outputRead = true;
    QList<QVariant> m_row;
    int m_affected = -1;
};

// The server's plan for `sql` (prepared, not executed); empty when none.
// Throws Error as run() does.
QString plan(Database* database, const QString& sql);

// Prepares (or takes the prepared) `sql` with '?' marks, binds `values` in
// order and executes it. Throws Error unless connected with an active
// transaction, or with the server's text.
std::unique_ptr<Result> run(Database* database, const QString& sql, const QList<QVariant>& values = {});

} // namespace sqlexec
} // namespace dbkit
