// shelfwise-admin backup: a backup file of a catalogue, local or on a server,
// with the manifest a restore is checked against.

#include "CommandOptions.h"

#include "backup/VerifiedCopy.h"
#include "dbkit/Error.h"

#include <cstdio>

namespace {

// The sentence for the librarian, then the engine's text on lines of its
// own for the administrator: not folded into one line like other failures.
int refused(const dbkit::Error& e)
{
    std::fprintf(stderr, "shelfwise-admin: %s\n", e.message().toLocal8Bit().constData());
    return 1;
}

int run(const QStringList& args)
{
    const admin::CommandOptions o = admin::CommandOptions::parse(
        args, {QStringLiteral("--user"), QStringLiteral("--password")}, {});
    if (o.positional.size() != 2)
        admin::fail(QStringLiteral("backup needs DATABASE and FILE"));
    backup::BackupReport report;
    try {
        report = backup::makeBackup(o.positional[0], o.positional[1], {o.user(), o.password()});
    } catch (const dbkit::Error& e) {
        return refused(e);
    }
    std::printf("%s: %lld bytes, %lld tables, %lld rows\n", qPrintable(o.positional[1]),
                static_cast<long long>(report.bytes), static_cast<long long>(report.manifest.tables.size()),
                static_cast<long long>(report.manifest.rowCount()));
    return 0;
}

const admin::CommandRegistration registration{{
    "backup",
    "shelfwise-admin backup DATABASE FILE [--user NAME] [--password PW]\n"
    "    пишет ФАЙЛ копии (формат gbak) и ФАЙЛ.sums - контрольные суммы, прочитанные\n"
    "    из пробного восстановления этого ФАЙЛА; DATABASE - путь или сервер:путь",
    &run,
}};

} // namespace
