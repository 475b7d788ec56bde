#pragma once
// Firebird's own client library (the object API of fbclient) as the kit uses
// it: an attachment, transactions started with the parameter block the kit
// chooses, statements prepared once and executed many times, result sets
// fetched lazily, blobs; creating and dropping databases, their write mode,
// the Services API, and a cursor that reads values as stored. Internal to
// the kit and to backup (which reads bytes and talks to the service
// manager); errors come out as dbkit::Error with the server's text and
// status codes.

#include "dbkit/Field.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace Firebird {
class IAttachment;
class IMessageMetadata;
class IResultSet;
class IService;
class IStatement;
class ITransaction;
}

namespace dbkit::fb {

// An operating-system error number the engine passed on (isc_arg_unix),
// kept among an Error's codes above the engine's own code range.
constexpr long kSystemErrorBase = 1L << 30;

// What an attachment tells the server in its parameter block. One builder
// for every attach, create and drop, of the kit and of backup.
struct AttachOptions {
    QString user = QStringLiteral("SYSDBA");
    QString password;  // empty: none (the embedded engine checks none)
    QString role;      // empty: none; the server grants it only to a user it was granted to
    // The connection's character set; empty: none, so text arrives as stored.
    QString charset = QStringLiteral("UTF8");
    // Switches the database's forced writes on attaching; nullopt leaves them.
    std::optional<bool> forcedWrites;
    // A new database's page size, SQL dialect (0: the engine's) and default
    // character set (empty: the engine's).
    int pageSize = 0;
    int sqlDialect = 0;
    QString databaseCharset;
};
// The parameter block for `options`, file names in UTF8 as statement texts.
QByteArray attachParameters(const AttachOptions& options);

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
    Attachment(const QString& databaseName, const AttachOptions& options);
    // Creates the database (the engine refuses an existing one), attached.
    static std::unique_ptr<Attachment> create(const QString& databaseName, const AttachOptions& options);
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
    // Drops the database; the engine refuses while anyone else is attached.
    // The attachment ends either way.
    void drop();
    // The answer to the database information `items` (isc_info_...).
    QByteArray info(const QByteArray& items);
    // Cursors open now (result sets not yet read to their end or closed).
    int openCursors() const { return m_openCursors; }

private:
    friend class ResultSet;
    Attachment() = default;
    Firebird::IAttachment* m_attachment = nullptr;
    int m_openCursors = 0;
    QHash<QString, std::shared_ptr<Statement>> m_cache;
};

// A select whose output columns are read in the types the server describes,
// as the engine stores them: text in its column's character set (on an
// attachment without one), blobs by content. What backup's checksums are
// made of; the bytes must never change.
class RawCursor {
public:
    RawCursor(Attachment& attachment, Firebird::ITransaction* transaction, const QString& sql);
    ~RawCursor();
    RawCursor(const RawCursor&) = delete;
    RawCursor& operator=(const RawCursor&) = delete;

    bool next();
    int columns() const { return int(m_columns.size()); }
    bool isNull(int i) const;
    // The value's bytes as stored: a CHAR with its padding, a VARCHAR
    // without its length, a number in its native layout; a blob's content.
    QByteArray bytes(int i) const;
    // bytes() as UTF8, blanks trimmed.
    QString text(int i) const { return QString::fromUtf8(bytes(i)).trimmed(); }
    // A SMALLINT, INTEGER or BIGINT column's value, unscaled; 0 for others.
    qint64 integer(int i) const;

private:
    struct Column {
        unsigned type = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
        unsigned length = 0;
    };
    void release() noexcept;
    Firebird::IAttachment* m_attachment;
    Firebird::ITransaction* m_transaction;
    Firebird::IStatement* m_statement = nullptr;
    Firebird::IMessageMetadata* m_metadata = nullptr;
    Firebird::IResultSet* m_cursor = nullptr;
    std::vector<unsigned char> m_buffer;
    std::vector<Column> m_columns;
};

// An attachment to a service manager ("service_mgr" for the embedded
// engine, "host:service_mgr" and the like for a server), detached on
// destruction.
class Service {
public:
    Service(const QString& serviceName, const QString& user, const QString& password);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    // Starts the action the request block describes (isc_action_svc_...).
    void start(const QByteArray& request);
    // Sends `send` (may be empty) and asks for the `receive` items; the
    // answer fills `answer`.
    void query(const QByteArray& send, const QByteArray& receive, std::vector<char>& answer);

private:
    Firebird::IService* m_service = nullptr;
};

// What this process has asked of the engine, by kind: across a network each
// is about one request and its answer (a cursor's opening counts with its
// first fetch; further fetches come a batch of rows at a time). Tests count
// an action's requests with it; nothing in the program reads it.
struct Requests {
    qint64 prepares = 0;
    qint64 executions = 0;    // statements without a cursor, execute immediate
    qint64 cursors = 0;       // cursors opened
    qint64 transactions = 0;  // started, committed, rolled back
    qint64 blobs = 0;         // blobs read or written
    qint64 infos = 0;         // row counts and other information asked
    qint64 total() const { return prepares + executions + cursors + transactions + blobs + infos; }
    Requests operator-(const Requests& o) const
    {
        return {prepares - o.prepares, executions - o.executions, cursors - o.cursors,
                transactions - o.transactions, blobs - o.blobs, infos - o.infos};
    }
};
Requests requests();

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
// A read-only snapshot: every table as of one moment.
QByteArray snapshotParameters();

} // namespace dbkit::fb
