// shelfwise-admin history: prints the history of changes of a catalogue,
// filtered by book, user, table and period; with --prune-before it writes
// the older rows to a file and only then deletes them.

#include "CommandOptions.h"
#include "Secret.h"
#include "accounts/HistoryLog.h"
#include "accounts/Login.h"
#include "dbkit/Database.h"
#include "dbkit/DatabaseAdmin.h"
#include "dbkit/Error.h"
#include "dbkit/Query.h"
#include "dbkit/Transaction.h"

#include <cstdio>

namespace {

using admin::fail;

// An absent or empty option gives an invalid QDateTime, which the caller tests with isValid();
// text that fits none of the formats fails the command instead of being taken as no date.
QDateTime date(const admin::CommandOptions& o, const QString& option)
{
    const QString text = o.value(option);
    if (text.isEmpty())
        return {};
    // A format must match the whole text, so "2024-03-05 14:30" fails the first and is taken by
    // the second. A date alone means midnight at its start.
    for (const char* format : {"yyyy-MM-dd", "yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss"}) {
        const QDateTime d = QDateTime::fromString(text, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    fail(QStringLiteral("%1 needs a date as YYYY-MM-DD [HH:MM[:SS]]").arg(option));
}

// Lists the history, or with --prune-before exports and deletes the old part of it. The options
// are checked before the password is asked for, so a mistyped date costs no login.
int history(const QStringList& args)
{
    const admin::CommandOptions o = admin::CommandOptions::parse(
        args,
        {QStringLiteral("--book"), QStringLiteral("--user"), QStringLiteral("--since"), QStringLiteral("--until"),
         QStringLiteral("--table"), QStringLiteral("--prune-before"), QStringLiteral("--export"),
         QStringLiteral("--login")},
        {});
    if (o.positional.size() != 1)
        fail(QStringLiteral("usage: shelfwise-admin history DATABASE [--book CODE] [--user NAME] [--since DATE]"));
    const QString name = o.positional[0];
    accounts::HistoryFilter filter;
    filter.user = o.value(QStringLiteral("--user"));
    filter.since = date(o, QStringLiteral("--since"));
    // Given as a bare date, the bound passed on is the start of that day: --until 2024-03-05
    // becomes 2024-03-05 00:00:00, not its end.
    filter.until = date(o, QStringLiteral("--until"));
    filter.table = o.value(QStringLiteral("--table"));
    if (o.values.contains(QStringLiteral("--book"))) {
        bool ok = false;
        // toInt returns 0 for text that is not a number, so ok is what tells a mistyped code from
        // a real 0.
        filter.book = o.value(QStringLiteral("--book")).toInt(&ok);
        if (!ok)
            fail(QStringLiteral("--book needs a book code"));
    }
    const QDateTime before = date(o, QStringLiteral("--prune-before"));
    if (before.isValid() && o.value(QStringLiteral("--export")).isEmpty())
        fail(QStringLiteral("--prune-before needs --export FILE: old history is kept in a file before it goes"));

    // The reader of the history logs in as a librarian would (--login,
    // SYSDBA unless told), with the role granted to them.
    const QString login = o.value(QStringLiteral("--login"), QStringLiteral("SYSDBA"));
    // ISC_PASSWORD comes first. The prompt appears only for a server catalogue; a local one goes
    // on with an empty password, so scripts are not stopped by a question.
    QString password = qEnvironmentVariable("ISC_PASSWORD");
    if (password.isEmpty() && !dbkit::isLocalDatabaseName(name))
        password = admin::readSecret(QStringLiteral("Password of %1: ").arg(login));
    dbkit::Database db;
    db.setDatabaseName(name);
    db.setParams(accounts::loginParams(name, login, password));
    // Answers a login request with the password already in hand, whatever names it is called with.
    // The lambda keeps its own copy, so it does not depend on the local variable.
    db.setLoginCallback([password](const QString&, const QString&) { return std::optional<QString>(password); });
    // Declared after db, and so destroyed before it: the transaction holds a pointer to the
    // database and must not outlive it.
    dbkit::Transaction transaction(&db);
    // Holds the writes until the commit, so the deletions of a prune are not made durable
    // statement by statement.
    transaction.setDurableWrites(false);
    db.connect();
    transaction.start();
    if (before.isValid()) {
        // Pruning takes only the date and the file; the book, user, table and period filters apply
        // to the listing alone. The commit follows only if this call returns, and the count is
        // printed only after the commit.
        const int pruned = accounts::exportAndPrune(db, before, o.value(QStringLiteral("--export")));
        transaction.commit();
        std::printf("%d history rows before %s written to %s and deleted\n", pruned,
                    qPrintable(before.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                    qPrintable(o.value(QStringLiteral("--export"))));
        return 0;
    }
    dbkit::Query query;
    query.setDatabase(&db);
    query.setSql(accounts::historySql(filter));
    accounts::bindHistory(query, filter);
    query.open();
    std::printf("%s\n", qPrintable(accounts::kHistoryColumns.join(QLatin1Char('\t'))));
    for (query.first(); !query.eof(); query.next()) {
        QVariantList row;
        // The same column list makes the header line and picks the fields, so the values stay
        // under their headings when a column is added or moved.
        for (const QString& column : accounts::kHistoryColumns)
            row << query.field(column)->value();
        std::printf("%s\n", accounts::historyLine(row).toUtf8().constData());
    }
    query.close();
    // The listing has changed nothing; the commit just ends the transaction, after the query that
    // reads through it is closed.
    transaction.commit();
    return 0;
}

const admin::CommandRegistration registration{{
    "history",
    "shelfwise-admin history DATABASE [--book CODE] [--user NAME] [--since DATE] [--until DATE] [--table TABLE]\n"
    "shelfwise-admin history DATABASE --prune-before DATE --export FILE\n"
    "    prints the history of changes (tab-separated); or writes the rows before DATE to FILE and\n"
    "    then deletes them. DATE is YYYY-MM-DD [HH:MM[:SS]]. The tool logs in as --login NAME\n"
    "    (SYSDBA) with ISC_PASSWORD or a prompt",
    history,
}};

} // namespace
