/*
 * Makes backups together with a manifest of their source, and restores them with a comparison
 * before a local target takes its final name. makeBackup saves the manifest beside the file;
 * restoreVerified later reads it back, or reads the manifest of a live source instead, and
 * compares it with that of the restored database. A local restore is built under a temporary name
 * and renamed at the end, while a remote one goes straight to its target. Failures reach the
 * caller as exceptions, after the clean-up that applies to them.
 */
#include "backup/VerifiedCopy.h"

#include "backup/FbAttachment.h"
#include "backup/FbStatus.h"
#include "dbkit/Error.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace backup {

namespace {

// Attaches to the database and drops it through that attachment. Nothing is reported if either
// call fails: this runs while another exception is being handled, and that one is what the caller
// should see.
void drop(const QString& database, const Credentials& credentials)
{
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    auto add = [&dpb](char tag, const QByteArray& value) {
        // Each entry is a tag, one length byte and the value, so a value can be at most 255 bytes
        // long, counted in UTF-8.
        dpb.append(tag).append(char(value.size())).append(value);
    };
    add(char(isc_dpb_user_name), credentials.user.toUtf8());
    if (!credentials.password.isEmpty())
        add(char(isc_dpb_password), credentials.password.toUtf8());
    const QByteArray name = database.toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (isc_attach_database(status, 0, name.constData(), &db, short(dpb.size()), dpb.constData()) == 0)
        isc_drop_database(status, &db);
}

// A local database about to be replaced must not be in use: a program that
// holds it open would go on writing into the file the rename unlinks, and
// its work would be lost. Another process's embedded engine refuses the
// attachment; this engine's own users show in the monitoring table.
void requireUnused(const QString& path, const Credentials& credentials)
{
    // A missing file has no users, and attaching to it would fail and be reported as busy.
    if (!QFileInfo::exists(path))
        return;
    qint64 others = 0;
    try {
        Attachment a(path, credentials);
        // The check's own connection and the engine's system attachments are left out, so an idle
        // database counts 0. A null flag is taken as an ordinary user.
        Cursor c(a, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                                   "CURRENT_CONNECTION AND COALESCE(MON$SYSTEM_FLAG, 0) = 0"));
        if (c.next())
            others = c.integer(0);
    } catch (const dbkit::Error& e) {
        throw dbkit::Error(QStringLiteral("База данных «%1» занята или недоступна, заменить её нельзя: %2")
                               .arg(path, e.message()));
    }
    if (others > 0)
        throw dbkit::Error(QStringLiteral("База данных «%1» открыта (%2 соединений); закройте программы, "
                                          "работающие с ней, и повторите восстановление")
                               .arg(path)
                               .arg(others));
}

void writeManifest(const QString& path, const Manifest& manifest)
{
    QSaveFile out(path);
    // Without the fallback, open fails where no temporary file can be created, instead of writing
    // over the old manifest directly. An incomplete write never reaches commit, so the file
    // already there stays as it was.
    out.setDirectWriteFallback(false);
    const QByteArray text = manifest.toText();
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        throw dbkit::Error(QStringLiteral("Не удаётся записать контрольные суммы «%1»: %2")
                               .arg(path, out.errorString()));
}

} // namespace

BackupReport makeBackup(const QString& database, const QString& file, const Credentials& credentials,
                        const Progress& progress)
{
    BackupReport report;
    backupDatabase(database, file, credentials, [&](qint64 done, qint64 total) {
        // Keeps the latest count, which ends up as the reported size. The wrapper is passed even
        // when the caller gave no progress, since the size is needed anyway.
        report.bytes = done;
        if (progress)
            progress(done, total);
    });
    try {
        report.manifest = readManifest(database, credentials);
        writeManifest(manifestPath(file), report.manifest);
    } catch (...) {
        // A backup whose manifest is missing could not be proven later.
        QFile::remove(file);
        throw;
    }
    return report;
}

RestoreReport restoreVerified(const QString& file, const QString& database, const Credentials& credentials,
                              bool replace, const std::optional<QString>& source, const Progress& progress)
{
    const DatabaseName target = DatabaseName::parse(database);
    // Refused before the long work begins. Only a local path can be looked up this way; for a
    // remote target the replace flag is handed to restoreDatabase.
    if (!replace && target.isLocal() && QFileInfo::exists(target.path))
        throw dbkit::Error(
            QStringLiteral("База данных «%1» уже существует; восстановление поверх неё не запрошено")
                .arg(database));

    if (replace && target.isLocal())
        requireUnused(target.path, credentials);  // before the work; again before the rename

    // A given source takes precedence over the manifest file. With neither, expected stays empty
    // and the report remains unverified, but a manifest that exists and cannot be read is an
    // error.
    std::optional<Manifest> expected;
    if (source) {
        expected = readManifest(*source, credentials);
    } else if (QFile sums(manifestPath(file)); sums.exists()) {
        if (!sums.open(QIODevice::ReadOnly))
            throw dbkit::Error(QStringLiteral("Не удаётся прочитать «%1»: %2").arg(sums.fileName(), sums.errorString()));
        expected = Manifest::fromText(sums.readAll());
    }

    // A local target is built beside itself and renamed when proven.
    QString restoreName = database;
    if (target.isLocal()) {
        // For "/data/lib.fdb" and process 4711 this is "/data/lib.fdb.restoring-4711". Staying in
        // the target's folder keeps the rename within one file system. A leftover of the same name
        // is removed first, because a local restore is run without replace.
        restoreName = QStringLiteral("%1.restoring-%2").arg(target.path).arg(QCoreApplication::applicationPid());
        QFile::remove(restoreName);
    }
    RestoreReport report;
    bool restored = false;
    try {
        restoreDatabase(file, restoreName, credentials, replace && !target.isLocal(), progress);
        // Tells the handler below whether the restore itself finished or was refused.
        restored = true;
        report.manifest = readManifest(restoreName, credentials);
        if (expected) {
            const QStringList diff = differences(*expected, report.manifest);
            if (!diff.isEmpty())
                throw dbkit::Error(QStringLiteral("Восстановленная база не совпадает с источником: ")
                                   + diff.join(QStringLiteral("; ")));
            report.verified = true;
        }
    } catch (...) {
        if (target.isLocal())
            QFile::remove(restoreName);
        else if (restored && !replace)
            // Only a database this restore made is dropped: a refused
            // restore must never touch the one already there.
            drop(restoreName, credentials);
        throw;
    }
    if (target.isLocal()) {
        if (replace)
            requireUnused(target.path, credentials);
        // The name was free at the start but may have been taken during the restore, and the
        // rename below would overwrite it without asking.
        if (!replace && QFileInfo::exists(target.path)) {
            QFile::remove(restoreName);
            throw dbkit::Error(QStringLiteral("База данных «%1» появилась во время восстановления").arg(database));
        }
        // rename(2) replaces atomically; QFile::rename would refuse an existing name.
        if (std::rename(QFile::encodeName(restoreName).constData(), QFile::encodeName(target.path).constData()) != 0) {
            QFile::remove(restoreName);
            throw dbkit::Error(QStringLiteral("Не удаётся переименовать восстановленную базу в «%1»").arg(database));
        }
    }
    return report;
}

} // namespace backup
