// shelfwise-admin backup: a backup file of a catalogue, local or on a server,
// with the manifest a restore is checked against.

#include "CommandOptions.h"

#include "backup/VerifiedCopy.h"

#include <cstdio>

namespace {

int run(const QStringList& args)
{
    const admin::CommandOptions o = admin::CommandOptions::parse(
        args, {QStringLiteral("--user"), QStringLiteral("--password")}, {});
    if (o.positional.size() != 2)
        admin::fail(QStringLiteral("backup needs DATABASE and FILE"));
    const backup::BackupReport report =
        backup::makeBackup(o.positional[0], o.positional[1], {o.user(), o.password()});
    std::printf("%s: %lld bytes, %lld tables, %lld rows\n", qPrintable(o.positional[1]),
                static_cast<long long>(report.bytes), static_cast<long long>(report.manifest.tables.size()),
                static_cast<long long>(report.manifest.rowCount()));
    return 0;
}

const admin::CommandRegistration registration{{
    "backup",
    "shelfwise-admin backup DATABASE FILE [--user NAME] [--password PW]\n"
    "    writes FILE (gbak format) and FILE.sums; DATABASE is a path or host:path",
    &run,
}};

} // namespace
