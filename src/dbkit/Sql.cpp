/*
 * Runs statements straight on a connection, splits and runs scripts, and keeps a connection of its
 * own for a tool or fixture. Reads go through forEachRow(), on which select() and scalar() are
 * built; exec() asks for the write transaction outright, and runScript() sends the pieces of
 * splitScript() to the attachment without parameters. They share the one transaction the Database
 * hands out, so a write pending there is committed or rolled back together with the others.
 */
#include "dbkit/Sql.h"

#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/FbClient.h"
#include "dbkit/SqlExec.h"
#include "dbkit/Transaction.h"

namespace dbkit {

// The order matters: rows are read out first, which closes the cursor and takes it off the
// transaction's count, then the affected rows are asked for, and the transaction is told last. A
// failure leaves by exception before writeCompleted().
int exec(Database& database, const QString& sql, const QVariantList& values)
{
    const std::unique_ptr<sqlexec::Result> result = sqlexec::runIn(&database, sql, values, true);
    // A block or procedure that returns rows is read to its end: only then
    // has it done all it writes.
    if (result->isSelect())
        while (result->next()) {
        }
    const int affected = result->rowsAffected();
    database.transaction()->writeCompleted();
    return affected;
}

void forEachRow(Database& database, const QString& sql, const QVariantList& values,
                const std::function<void(const QVariantList& row)>& row)
{
    const std::unique_ptr<sqlexec::Result> result = sqlexec::run(&database, sql, values);
    while (result->next())
        row(result->row());
    // A statement without a cursor has been executed by now, whether or not it gave an output row:
    // a plain INSERT calls `row` zero times and still gets here. If `row` throws, this step is
    // skipped.
    if (!result->isSelect())
        database.transaction()->writeCompleted();  // INSERT ... RETURNING, EXECUTE PROCEDURE
}

QList<QVariantList> select(Database& database, const QString& sql, const QVariantList& values)
{
    QList<QVariantList> rows;
    forEachRow(database, sql, values, [&rows](const QVariantList& r) { rows << r; });
    return rows;
}

QVariant scalar(Database& database, const QString& sql, const QVariantList& values)
{
    QVariant first;
    // A flag marks the first row because its value may itself be NULL: for the rows NULL, 5 the
    // answer is NULL, not 5. The remaining rows are still fetched, so a query that matches many
    // costs a full read.
    bool seen = false;
    forEachRow(database, sql, values, [&](const QVariantList& r) {
        if (!seen)
            first = r.value(0);
        seen = true;
    });
    return first;
}

// One pass over the text, with `current` as the statement so far. Literals are copied whole and
// comments replaced by blanks before the terminator is looked for, so a terminator inside either
// does not split. A last statement without a terminator is still returned; blank ones are dropped.
QStringList splitScript(const QString& script)
{
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    const int n = int(script.size());
    int i = 0;
    auto flush = [&]() {
        const QString s = current.trimmed();
        if (!s.isEmpty())
            statements << s;
        current.clear();
    };
    while (i < n) {
        const QChar c = script[i];
        // SET TERM is a client directive: handle it at the start of a statement.
        if (current.trimmed().isEmpty()) {
            // With ";" in force, "SET TERM ^ ;" ends at the ";" and makes "^" the terminator, so a
            // procedure body keeps its semicolons; a later "SET TERM ; ^" ends at the "^" and
            // restores ";". Blanks and replaced comments before the directive are already in
            // `current`, hence the trimmed test above.
            static const QString setTerm = QStringLiteral("SET TERM");
            if (script.mid(i, setTerm.size()).compare(setTerm, Qt::CaseInsensitive) == 0) {
                int end = int(script.indexOf(terminator, i + setTerm.size()));
                if (end < 0)
                    end = n;
                const QString next = script.mid(i + setTerm.size(), end - i - setTerm.size()).trimmed();
                i = end + int(terminator.size());
                terminator = next;
                current.clear();
                continue;
            }
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote stands for a quote inside the literal, so both are stepped over:
            // 'it''s; ok' is taken as one piece. An unclosed literal runs to the end of the
            // script: j stops at n, i becomes n + 1 and the loop ends.
            int j = i + 1;
            while (j < n) {
                if (script[j] == c) {
                    if (j + 1 < n && script[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            current += script.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            const int end = int(script.indexOf(QLatin1Char('\n'), i));
            i = end < 0 ? n : end + 1;
            current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*')) {
            const int end = int(script.indexOf(QStringLiteral("*/"), i + 2));
            i = end < 0 ? n : end + 2;
            current += QLatin1Char(' ');
            continue;
        }
        if (script.mid(i, terminator.size()) == terminator) {
            flush();
            i += int(terminator.size());
            continue;
        }
        current += c;
        ++i;
    }
    flush();
    return statements;
}

namespace {

bool isDdl(const QString& statement)
{
    static const char* const kinds[] = {"CREATE", "ALTER", "RECREATE", "DROP", "GRANT", "REVOKE", "COMMENT", "DECLARE"};
    for (const char* kind : kinds)
        if (statement.startsWith(QLatin1String(kind), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

// The commit after a DDL statement takes along whatever is pending. For INSERT, CREATE TABLE and
// then a failing UPDATE, the first two stay. Changes the connection had pending before the script
// are committed or rolled back with it in the same way.
void runScript(Database& database, const QString& script)
{
    const QStringList statements = splitScript(script);
    Transaction* transaction = database.transaction();
    if (!transaction)
        throw Error(QStringLiteral("Транзакция не активна"));
    for (const QString& statement : statements) {
        try {
            database.attachment()->executeImmediate(transaction->handle(), statement);
            transaction->statementWrote();
            if (isDdl(statement))
                transaction->commitRetaining();
        } catch (const Error& e) {
            // The rollback ends the transaction, so it is started again to leave the caller an
            // active one.
            transaction->rollback();
            transaction->start();
            throw Error(e.message() + QStringLiteral("\nStatement: ") + statement.left(200));
        }
    }
    transaction->commitRetaining();
}

Session::Session(const QString& name, const CreateOptions& options, const QString& role)
    : m_name(name)
    , m_options(options)
    , m_role(role)
{
    open();
}

Session::~Session()
{
    try {
        close();
    } catch (...) {
        // Detaching a dead connection: nothing is left to keep.
    }
}

void Session::open()
{
    m_database = std::make_unique<Database>();
    m_database->setDatabaseName(m_name);
    QStringList params{QStringLiteral("user_name=") + m_options.user};
    if (!m_role.isEmpty())
        params << QStringLiteral("role=") + m_role;
    m_database->setParams(params);
    const QString password = m_options.password;
    m_database->setLoginCallback([password](const QString&, const QString&) { return std::optional<QString>(password); });
    m_database->connect();
    m_transaction = new Transaction(m_database.get(), m_database.get());
    // With this off, the writeCompleted() that exec() calls leaves the write pending until
    // commit().
    m_transaction->setDurableWrites(false);
    m_transaction->start();
}

void Session::commit()
{
    m_transaction->commitRetaining();
}

void Session::rollback()
{
    m_transaction->rollback();
    m_transaction->start();
}

// Does nothing on a closed session, so the destructor may follow an explicit close(). Until
// reopen(), database() and transaction() have no object to return.
void Session::close()
{
    if (!m_database)
        return;
    if (m_transaction && m_transaction->active())
        m_transaction->rollback();
    m_database->close();
    m_database.reset();
    m_transaction = nullptr;
}

void Session::reopen()
{
    close();
    open();
}

} // namespace dbkit
