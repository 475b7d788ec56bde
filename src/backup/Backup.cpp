#include "backup/Backup.h"

#include "backup/Refusal.h"
#include "backup/ServiceConnection.h"
#include "dbkit/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <firebird/Interface.h>

#include <cerrno>
#include <cstring>

namespace backup {

namespace {

QString fileError(const QString& what, const QFileDevice& file)
{
    // The three-argument arg() fills its places in one pass, so a "%1" inside a path or a message
    // is left as it is.
    return QStringLiteral("%1 «%2»: %3").arg(what, QFileInfo(file.fileName()).absoluteFilePath(),
                                             file.errorString());
}

// Qt reports a full disk as "Unknown error" once its buffer is flushed;
// errno, read at once, still says what happened.
QString writeError(const QFileDevice& file)
{
    // Taken before anything else, since later calls may overwrite errno. The callers set it to 0
    // before the write, so a code left by an earlier call is not taken for this one.
    const int code = errno;
    QString reason = file.errorString();
    // These codes (no space, quota used up, file too large) override Qt's text; another code is
    // used only where Qt has no useful text of its own.
    if (code == ENOSPC || code == EDQUOT || code == EFBIG)
        reason = QStringLiteral("на диске нет места (%1)").arg(QString::fromLocal8Bit(std::strerror(code)));
    else if (code != 0 && (reason.isEmpty() || reason == QLatin1String("Unknown error")))
        reason = QString::fromLocal8Bit(std::strerror(code));
    return QStringLiteral("Не удаётся записать файл копии «%1»: %2")
        .arg(QFileInfo(file.fileName()).absoluteFilePath(), reason);
}

qint64 localSize(const DatabaseName& name)
{
    // A server's path means nothing on this machine, so its size is given as 0, "unknown".
    return name.isLocal() ? QFileInfo(name.path).size() : 0;
}

} // namespace

void backupDatabase(const QString& database, const QString& file, const Credentials& credentials,
                    const Progress& progress)
{
    const DatabaseName name = DatabaseName::parse(database);
    if (name.path.isEmpty())
        throw dbkit::Error(QStringLiteral("Не указана база данных"));
    QSaveFile out(file);
    // A copy written in place would leave half a backup under the final name.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        throw dbkit::Error(fileError(QStringLiteral("Не удаётся создать файл копии"), out));

    ServiceConnection service(name, credentials);
    ServiceParameters request(char(isc_action_svc_backup));
    request.text(char(isc_spb_dbname), name.path).text(char(isc_spb_bkp_file), QStringLiteral("stdout"));
    service.start(request);

    const qint64 total = localSize(name);
    qint64 done = 0;
    try {
        service.receive([&](const char* data, int size) {
            errno = 0;
            if (out.write(data, size) != size)
                throw dbkit::Error(writeError(out));
            done += size;
            if (progress)
                progress(done, total);
        });
    } catch (const dbkit::Error& e) {
        // A sink that failed (a full disk) leaves the service running: let it
        // run out, so no engine thread writes on while this process ends.
        if (e.codes().isEmpty())
            try {
                service.receive([](const char*, int) {});
            } catch (const dbkit::Error&) {
                // Its own end is no news beside the failure reported.
            }
        // An embedded catalogue open in a running program belongs to that
        // program's engine: only it can copy the catalogue.
        if (e.message().contains(QLatin1String("engine instance, incompatible")))
            throw refusal(QStringLiteral("База «%1» открыта программой на этом компьютере: сделайте копию из неё, "
                                         "«Сервис → Резервная копия…».")
                              .arg(database),
                          e);
        throw;
    }
    if (done == 0)
        throw dbkit::Error(QStringLiteral("Служба не выдала копию базы «%1»").arg(database));
    // commit() flushes and syncs before the rename; a full disk shows here.
    errno = 0;
    if (!out.commit())
        throw dbkit::Error(writeError(out));
}

void restoreDatabase(const QString& file, const QString& database, const Credentials& credentials,
                     bool replace, const Progress& progress)
{
    const DatabaseName name = DatabaseName::parse(database);
    if (name.path.isEmpty())
        throw dbkit::Error(QStringLiteral("Не указана база данных"));
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw dbkit::Error(fileError(QStringLiteral("Не удаётся открыть файл копии"), in));
    // Only a local path can be looked up here; for a server the engine itself refuses, because the
    // request below then carries the create option.
    if (!replace && name.isLocal() && QFileInfo::exists(name.path))
        throw dbkit::Error(
            QStringLiteral("База данных «%1» уже существует; восстановление поверх неё не запрошено")
                .arg(database));

    ServiceConnection service(name, credentials);
    ServiceParameters request(char(isc_action_svc_restore));
    request.text(char(isc_spb_bkp_file), QStringLiteral("stdin"))
        .text(char(isc_spb_dbname), name.path)
        .number(char(isc_spb_options), replace ? isc_spb_res_replace : isc_spb_res_create);
    service.start(request);

    const qint64 total = in.size();
    qint64 done = 0;
    // At the end of the file read() gives 0, which feed() passes on as an empty block. The total
    // is exact here, being the size of the copy itself.
    service.feed([&](char* data, int max) -> int {
        const qint64 n = in.read(data, max);
        if (n < 0)
            throw dbkit::Error(fileError(QStringLiteral("Не удаётся прочитать файл копии"), in));
        done += n;
        if (progress)
            progress(done, total);
        return int(n);
    });
}

} // namespace backup
