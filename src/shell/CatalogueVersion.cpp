/*
 * Compares the schema version stored in the attached catalogue with the one this program knows,
 * and decides whether the session goes on, goes on read-only, or ends. checkCatalogueVersion picks
 * the case and passes an accepted upgrade to upgrade(); both fall back on openReadOnly(). Those
 * two close the shared data module's connection and attach again through DataModuleCreate(), so
 * anything read from the old attachment must be taken before they run. Their result is simply
 * whether the connection is up afterwards.
 */
#include "shell/CatalogueVersion.h"

#include "dbkit/DatabaseName.h"
#include "backup/VerifiedCopy.h"
#include "data/DM.h"
#include "data/Schema.h"
#include "dbkit/DatabaseAdmin.h"
#include "dbkit/Error.h"
#include "dbkit/Sql.h"
#include "uikit/Application.h"
#include "uikit/Dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

const QString kCaption = QStringLiteral("Версия каталога");

// The name test comes first, so a local catalogue is accepted without a query. On a server
// CURRENT_ROLE is the role in force for this attachment: someone granted SW_ADMIN who logged in
// without it does not count as an administrator.
bool isAdministrator(dbkit::Database* database)
{
    if (dbkit::isLocalDatabaseName(database->databaseName()))
        return true;
    const QString user = dbkit::scalar(*database, QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")).toString().trimmed();
    const QString role = dbkit::scalar(*database, QStringLiteral("SELECT CURRENT_ROLE FROM RDB$DATABASE")).toString().trimmed();
    return user.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) == 0 || role == QLatin1String("SW_ADMIN")
           || role == QLatin1String("RDB$ADMIN");
}

QString versionText(const std::optional<int>& version)
{
    return version ? QStringLiteral("версии %1").arg(*version) : QStringLiteral("без отметки версии");
}

const QString kReadOnly = QStringLiteral("до обновления каталог открыт только для чтения: изменения сохранить нельзя.");

// The data module attached again over a read-only transaction: the
// librarian reads, the server refuses every write. The login asks again
// unless `password` was just typed for the upgrade.
bool openReadOnly(TDM_frm& dm, const std::optional<QString>& password = std::nullopt)
{
    dm.C_DB->close();
    // Set between closing and attaching, because a transaction takes its access mode when it
    // starts. Nothing here sets it back, so the session stays read-only.
    dm.C_TR->setReadOnly(true);
    const dbkit::Database::LoginCallback login = dm.login;
    if (password)
        dm.login = [password](const QString&, const QString&) { return password; };
    uikit::guarded([&dm] { dm.DataModuleCreate(); });
    // The substitute login serves this one attachment; with the original back, a later one asks as
    // usual.
    dm.login = login;
    return dm.C_DB->connected();
}

// Backs up, upgrades and attaches again. False when the program must end.
bool upgrade(TDM_frm& dm, const QString& programDir)
{
    uikit::Dialogs& dialogs = uikit::Dialogs::instance();
    // Name and user are kept from the open connection, for the backup and the upgrade run after it
    // is closed.
    const QString name = dm.C_DB->databaseName();
    const QString user = dm.C_DB->userName();
    // The embedded engine checks no password; a server wants it for the
    // upgrade's own attachment, and gets it again when the module attaches.
    std::optional<QString> password = QString();
    // Cancelling the prompt ends the program before anything was closed or changed. For a local
    // name the prompt is skipped and the optional still holds a value, so *password below is valid
    // on both paths.
    if (!dbkit::isLocalDatabaseName(name)) {
        password = dialogs.password(nullptr, name, user);
        if (!password)
            return false;
    }
    // The upgrade runs alone on the catalogue: this program's attachment too
    // must go.
    dm.C_DB->close();

    // Declared outside the hook, which fills it by reference, because the closing message shows
    // the path.
    QString backupFile;
    data::UpgradeHooks hooks;
    hooks.backup = [&](int fromVersion) {
        const QString folder = programDir + QStringLiteral("backup");
        QDir().mkpath(folder);
        // For version 3 of a catalogue file catalog.fdb the name is catalog.v3-, the time stamp,
        // then .fbk. The seconds in the stamp keep repeated attempts from sharing a file name.
        backupFile = QStringLiteral("%1/%2.v%3-%4.fbk")
                         .arg(folder, QFileInfo(dbkit::DatabaseName::parse(name).path).completeBaseName())
                         .arg(fromVersion)
                         .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
        backup::makeBackup(name, backupFile, {user, *password});
    };
    data::UpgradeResult result;
    try {
        dbkit::CreateOptions options;
        options.user = user;
        options.password = *password;
        result = data::upgradeCatalogue(name, options, hooks);
    } catch (const dbkit::Error& e) {
        // The password typed above is passed on, so falling back to read-only does not prompt a
        // second time.
        dialogs.error(nullptr, kCaption, QStringLiteral("Каталог не обновлён; ") + kReadOnly + QLatin1Char('\n') + e.message());
        return openReadOnly(dm, password);
    }
    // The upgrade itself went through here, but the resulting schema is not the expected one. The
    // program ends with the connection still closed, so nobody works on that catalogue; the box
    // lists at most the first ten differences.
    if (!result.differences.isEmpty()) {
        dialogs.error(nullptr, kCaption,
                      QStringLiteral("Каталог обновлён до версии %1, но его схема отличается от схемы нового "
                                     "каталога; проверьте её командой shelfwise-admin upgrade.\n%2")
                          .arg(result.toVersion)
                          .arg(result.differences.mid(0, 10).join(QLatin1Char('\n'))));
        return false;
    }
    dialogs.message(nullptr, kCaption,
                    QStringLiteral("Каталог обновлён с версии %1 до версии %2. Резервная копия прежнего каталога: %3")
                        .arg(result.fromVersion)
                        .arg(result.toVersion)
                        .arg(QDir::toNativeSeparators(backupFile)));

    // The same login swap as in openReadOnly, but the transaction mode is left alone, so the
    // upgraded catalogue opens for writing.
    const dbkit::Database::LoginCallback login = dm.login;
    dm.login = [password](const QString&, const QString&) { return password; };
    uikit::guarded([&dm] { dm.DataModuleCreate(); });
    dm.login = login;
    return dm.C_DB->connected();
}

} // namespace

bool checkCatalogueVersion(TDM_frm& dm, const QString& programDir)
{
    // Without a connection there is no version to compare, and no box is shown from here.
    if (!dm.C_DB->connected())
        return true;
    // Empty means the catalogue carries no version mark. Both tests below need a value, so an
    // unmarked catalogue is handled like an older one: with known = 5, a stored 5 passes, 6 is
    // refused, and 4 or empty goes on to the upgrade question.
    std::optional<int> stored;
    bool administrator = false;
    try {
        stored = data::storedVersion(*dm.C_DB);
        administrator = isAdministrator(dm.C_DB);
    } catch (const dbkit::Error&) {
        // A module that attached but could not start its transaction has
        // said so already; the version waits for the next start.
        return true;
    }
    const int known = data::currentSchemaVersion();
    if (stored && *stored == known)
        return true;
    uikit::Dialogs& dialogs = uikit::Dialogs::instance();
    if (stored && *stored > known) {
        dialogs.error(nullptr, kCaption,
                      QStringLiteral("Каталог версии %1 создан более новой версией программы; эта программа знает "
                                     "версии до %2. Установите на этом рабочем месте новую версию программы; "
                                     "каталог не изменён.")
                          .arg(*stored)
                          .arg(known));
        return false;
    }
    if (!administrator) {
        dialogs.message(nullptr, kCaption,
                        QStringLiteral("Каталог %1 создан предыдущей версией программы (эта программа — версии %2). "
                                       "Попросите администратора обновить его; ")
                                .arg(versionText(stored))
                                .arg(known)
                            + kReadOnly);
        return openReadOnly(dm);
    }
    if (!dialogs.confirm(nullptr, kCaption,
                         QStringLiteral("Каталог %1 создан предыдущей версией программы (эта программа — версии %2). "
                                        "Обновить его сейчас? Сначала будет сделана резервная копия в папке backup "
                                        "программы; на других рабочих местах программа должна быть закрыта.")
                             .arg(versionText(stored))
                             .arg(known))) {
        dialogs.message(nullptr, kCaption, QStringLiteral("Каталог не обновлён; ") + kReadOnly);
        return openReadOnly(dm);
    }
    return upgrade(dm, programDir);
}
