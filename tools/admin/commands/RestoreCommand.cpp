// shelfwise-admin restore: a catalogue from a backup file, checked row by row
// against the manifest made with the backup (or a source database).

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
        args, {QStringLiteral("--user"), QStringLiteral("--password"), QStringLiteral("--source")},
        {QStringLiteral("--replace")});
    if (o.positional.size() != 2)
        admin::fail(QStringLiteral("restore needs FILE and DATABASE"));
    std::optional<QString> source;
    if (o.values.contains(QStringLiteral("--source")))
        source = o.value(QStringLiteral("--source"));
    backup::RestoreReport report;
    try {
        report = backup::restoreVerified(o.positional[0], o.positional[1], {o.user(), o.password()},
                                         o.has(QStringLiteral("--replace")), source);
    } catch (const dbkit::Error& e) {
        return refused(e);
    }
    std::printf("%s: %lld tables, %lld rows, %s\n", qPrintable(o.positional[1]),
                static_cast<long long>(report.manifest.tables.size()),
                static_cast<long long>(report.manifest.rowCount()),
                report.verified ? "verified equal to the source" : "not verified (no FILE.sums, no --source)");
    return 0;
}

const admin::CommandRegistration registration{{
    "restore",
    "shelfwise-admin restore FILE DATABASE [--replace] [--source DATABASE] [--user NAME] [--password PW]\n"
    "    восстанавливает рядом с DATABASE, сверяет каждую таблицу с FILE.sums (или с --source)\n"
    "    и только потом занимает имя DATABASE; существующий каталог заменяет только с\n"
    "    --replace и не тогда, когда его открыли другие; неудачное или прерванное\n"
    "    восстановление оставляет DATABASE как был",
    &run,
}};

} // namespace
