#pragma once
// Firebird's own client library (the object API of fbclient) as the kit uses
// it: an attachment, transactions started with the parameter block the kit
// chooses, statements prepared once and executed many times, result sets
// fetched lazily, blobs. Internal to the kit; errors come out as
// dbkit::Error with the server's text and status codes.

#include "dbkit/Field.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace Firebird {
class IAttachment;
class IMessageMetadata;
class IResultSet;
class IStatement;
class ITransaction;
}

namespace dbkit::fb {

// A column of a result: its alias, its kit type and size in characters.
struct ColumnInfo {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;
};

// One message (the input parameters or an output row) laid out by metadata.
struct Message {
    Firebird::IMessageMetadata* metadata = nullptr;
    std::vector<unsigned char> buffer;
    ~Message();
    void reset(Firebird::IMessageMetadata* meta);  // takes the reference
};

class Statement;

// An open forward-only cursor of a statement.
class ResultSet {
public:
    ResultSet(std::shared_ptr<Statement> statement, Firebird::IResultSet* cursor,
              Firebird::ITransaction* transaction);
    ~ResultSet();
    ResultSet(const ResultSet&) = delete;
    ResultSet& operator=(const ResultSet&) = delete;
    // Reads the next row into `row` (nulls as invalid QVariants, text blobs as
    // QString). False at the end, the cursor then closed.
    bool fetch(QList<QVariant>& row);

private:
    void close() noexcept;
    std::shared_ptr<Statement> m_statement;
    Firebird::IResultSet* m_cursor;
    Firebird::ITransaction* m_transaction;
};

class Attachment;

// A prepared statement with its input and output layouts.
class Statement : public std::enable_shared_from_this<Statement> {
public:
    Statement(Attachment* attachment, Firebird::ITransaction* transaction, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool hasCursor() const { return m_hasCursor; }
    bool busy() const { return m_busy; }
    const QList<ColumnInfo>& columns() const { return m_columns; }
    int inputCount() const { return m_inputCount; }
    // The server's plan of the statement ("PLAN (T ORDER I)"); empty when
    // it gives none.
    QString plan() const;

    // Runs a statement without a cursor; its output row (RETURNING, EXECUTE
    // PROCEDURE), if any, goes to `output`. Returns the number of this
    // execution (1, 2, ...), which affectedRecords() answers for until the
    // next one.
    int execute(Firebird::ITransaction* transaction, const QList<QVariant>& values, QList<QVariant>* output);
    int executions() const { return m_executions; }
    // The rows the last execution inserted, updated or deleted. A request
    // to the server of its own, so asked only by those who use the count.
    int affectedRecords();
    // Opens the cursor of a select.
    std::unique_ptr<ResultSet> open(Firebird::ITransaction* transaction, const QList<QVariant>& values);

private:
    friend class ResultSet;
    void bind(Firebird::ITransaction* transaction, const QList<QVariant>& values);
    void readRow(Firebird::ITransaction* transaction, QList<QVariant>& row) const;

    Attachment* m_attachment;
    Firebird::IStatement* m_statement = nullptr;
    Firebird::IMessageMetadata* m_described = nullptr;  // inputs as the server describes them
    Message m_input;
    Message m_output;
    QList<ColumnInfo> m_columns;
    int m_inputCount = 0;
    bool m_hasCursor = false;
    bool m_busy = false;
    int m_executions = 0;
};

// The attachment and its cache of prepared statements, keyed by text.
class Attachment {
public:
    // `role` (empty: none) is the SQL role the attachment works with; the
    // server grants it only to a user it was granted to.
    Attachment(const QString& databaseName, const QString& user, const QString& password,
               const QString& role = QString());
    ~Attachment();
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    Firebird::IAttachment* get() const { return m_attachment; }
    // A prepared statement for `sql`: the cached one unless its cursor is
    // open, then a new one.
    std::shared_ptr<Statement> prepare(Firebird::ITransaction* transaction, const QString& sql);
    // Runs a statement once, without keeping it (savepoints).
    void executeImmediate(Firebird::ITransaction* transaction, const QString& sql);
    Firebird::ITransaction* startTransaction(const QByteArray& parameters);
    void detach();
    // Cursors open now (result sets not yet read to their end or closed).
    int openCursors() const { return m_openCursors; }

private:
    friend class ResultSet;
    Firebird::IAttachment* m_attachment = nullptr;
    int m_openCursors = 0;
    QHash<QString, std::shared_ptr<Statement>> m_cache;
};

void commit(Firebird::ITransaction*& transaction);
void rollback(Firebird::ITransaction*& transaction) noexcept;
void commitRetaining(Firebird::ITransaction* transaction);
// The parameter block of the kit's write transactions: read committed,
// record versions, read-write (read-only with `readOnly`: the server refuses
// every write), waiting `lockTimeout` seconds for a locked row.
QByteArray readCommittedParameters(int lockTimeout, bool readOnly = false);
// The parameter block of the kit's reads: read committed, record versions,
// read-only. The server counts such a transaction as committed from its
// start, so however long it lives it keeps no record version alive and
// holds back neither the oldest active nor the oldest snapshot.
QByteArray readOnlyParameters();

} // namespace dbkit::fb
