#include "backup/DatabaseFile.h"

#include "backup/FbAttachment.h"
#include "dbkit/Error.h"

#include <firebird/Interface.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <cerrno>

namespace backup {

namespace {

// The embedded engine passes the system's error number; a server passes
// only its text.
bool isMissing(const dbkit::Error& e)
{
    return e.hasCode(dbkit::fb::kSystemErrorBase + ENOENT)
        || (e.hasCode(isc_io_open_err) && e.message().contains(QLatin1String("No such file or directory")));
}

// The server, not the database, is out of reach: nothing can be said about
// the file, and nothing must be assumed.
bool isUnreachable(const dbkit::Error& e)
{
    return e.hasCode(isc_network_error) || e.hasCode(isc_net_connect_err) || e.hasCode(isc_login)
        || e.hasCode(isc_net_read_err) || e.hasCode(isc_net_write_err);
}

} // namespace

DatabaseState inspect(const QString& database, const Credentials& credentials)
{
    const DatabaseName name = DatabaseName::parse(database);
    if (name.isLocal() && !QFileInfo::exists(name.path))
        return {};
    try {
        Attachment a(database, credentials);
        Cursor c(a, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                                   "CURRENT_CONNECTION AND COALESCE(MON$SYSTEM_FLAG, 0) = 0"));
        DatabaseState state{Presence::Present, 0, {}};
        if (c.next())
            state.others = c.integer(0);
        return state;
    } catch (const dbkit::Error& e) {
        if (isMissing(e))
            return {};
        if (isUnreachable(e))
            throw;
        return {Presence::Busy, 0, e.message()};
    }
}

void dropDatabase(const QString& database, const Credentials& credentials, int patienceMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const DatabaseName name = DatabaseName::parse(database);
        if (name.isLocal() && !QFileInfo::exists(name.path))
            return;
        try {
            Attachment a(database, credentials);
            a.drop();
            return;
        } catch (const dbkit::Error& e) {
            if (isMissing(e))
                return;
            // An interrupted restore keeps its database shut down, and an
            // attachment of its own, until the server has noticed.
            if (isUnreachable(e) || clock.elapsed() >= patienceMs)
                throw;
        }
        QThread::msleep(250);
    }
}

void dropQuietly(const QString& database, const Credentials& credentials) noexcept
{
    try {
        dropDatabase(database, credentials);
    } catch (...) {
        // Reported by the caller's own error; the next restore removes it.
    }
}

void createMark(const QString& database, const Credentials& credentials)
{
    dbkit::fb::AttachOptions options;
    options.user = credentials.user;
    options.password = credentials.password;
    options.charset.clear();
    dbkit::fb::Attachment::create(database, options)->detach();
}

QString attachmentsText(qint64 count)
{
    return QStringLiteral("подключений: %1").arg(count);
}

} // namespace backup
