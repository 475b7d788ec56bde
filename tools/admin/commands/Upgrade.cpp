// shelfwise-admin upgrade: brings a catalogue made by an earlier version to
// this one, after a backup, step by step, and proves the result has the
// schema of a new catalogue.

#include "CommandOptions.h"

#include "backup/DatabaseName.h"
#include "backup/VerifiedCopy.h"
#include "data/Schema.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

// Beside a local catalogue; in the working directory for one on a server,
// as a backup always lands on this machine.
QString defaultBackupFile(const QString& database, int fromVersion)
{
    const backup::DatabaseName name = backup::DatabaseName::parse(database);
    const QFileInfo file(name.path);
    // completeBaseName() drops only the last suffix: main.old.fdb at version 3 gives main.old.v3-
    // followed by the time and .fbk. The time, down to the second, keeps the backups of repeated
    // runs apart.
    const QString base = QStringLiteral("%1.v%2-%3.fbk")
                             .arg(file.completeBaseName())
                             .arg(fromVersion)
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    return name.isLocal() ? file.absoluteDir().filePath(base) : QDir::current().filePath(base);
}

// Flushed line by line, so that progress shows at once even when stdout is a pipe or a file.
void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Hands the work to data::upgradeCatalogue(), which calls back through the hooks for progress
// lines and for the backup, then turns its result into a closing message or a failure.
int run(const QStringList& args)
{
    const admin::CommandOptions o = admin::CommandOptions::parse(
        args, {QStringLiteral("--user"), QStringLiteral("--password"), QStringLiteral("--backup")}, {});
    if (o.positional.size() != 1)
        admin::fail(QStringLiteral("upgrade needs DATABASE"));
    const QString database = o.positional[0];
    dbkit::CreateOptions options;
    options.user = o.user();
    options.password = o.password();

    data::UpgradeHooks hooks;
    hooks.report = say;
    // The version found is known only when the hook is called, so the default file name is made
    // here and not up front. The captured references stay valid because everything they name
    // outlives the upgradeCatalogue() call.
    hooks.backup = [&](int fromVersion) {
        const QString file = o.value(QStringLiteral("--backup"), defaultBackupFile(database, fromVersion));
        const backup::BackupReport report = backup::makeBackup(database, file, {options.user, options.password});
        say(QStringLiteral("резервная копия: %1 (%2 строк, контрольные суммы в %3)")
                .arg(file)
                .arg(report.manifest.rowCount())
                .arg(backup::manifestPath(file)));
    };
    const data::UpgradeResult result = data::upgradeCatalogue(database, options, hooks);
    // Each difference goes to stderr before the failure line that counts them. The messages
    // further down are reached only with an empty list, which is why all three may say that the
    // schema matches.
    if (!result.differences.isEmpty()) {
        for (const QString& line : result.differences)
            std::fprintf(stderr, "%s\n", qPrintable(line));
        admin::fail(QStringLiteral("Схема каталога версии %1 отличается от схемы нового каталога (%2 различий, выше)")
                        .arg(result.toVersion)
                        .arg(result.differences.size()));
    }
    // Equal versions without a stamp mean the catalogue was already current; equal versions with
    // one mean that only the version mark was set; different versions mean that upgrade steps ran.
    if (result.fromVersion == result.toVersion && !result.stamped)
        say(QStringLiteral("каталог уже версии %1; схема совпадает со схемой нового каталога").arg(result.toVersion));
    else if (result.fromVersion == result.toVersion)
        say(QStringLiteral("каталог отмечен версией %1; схема совпадает со схемой нового каталога").arg(result.toVersion));
    else
        say(QStringLiteral("каталог обновлён с версии %1 до %2; схема совпадает со схемой нового каталога")
                .arg(result.fromVersion)
                .arg(result.toVersion));
    return 0;
}

const admin::CommandRegistration registration{{
    "upgrade",
    "shelfwise-admin upgrade DATABASE [--backup FILE] [--user NAME] [--password PW]\n"
    "    делает резервную копию и обновляет каталог прежней версии до этой, шаг за шагом;\n"
    "    затем сверяет его схему со схемой нового каталога",
    &run,
}};

} // namespace
