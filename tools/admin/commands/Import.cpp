// shelfwise-admin import: a file of MARC records into the catalogue.

#include "MarcOptions.h"
#include "admin/InactiveIndexes.h"
#include "copycat/Importer.h"
#include "copycat/DbkitSession.h"

#include <QFile>

#include <cstdio>

namespace {

int run(const QStringList& args)
{
    using namespace admin;
    const marcopts::Options o = marcopts::parse(args, {QStringLiteral("--duplicates")});
    if (o.positional.size() != 2)
        fail(QStringLiteral("import needs DATABASE and FILE"));
    const QString path = o.positional[1];
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    copycat::ImportReport report;
    marcopts::withDatabase(o.positional[0], o, [&](dbkit::Session& connection) {
        // Forced writes stay on: an import goes into a catalogue of real
        // books, which a power cut during a load with writes left to the
        // system could leave damaged (generate, for test catalogues only,
        // switches them off).
        // The descending title index is built after the load by one sort;
        // the ascending one finds duplicates by title, and the descending
        // code index gives each new book its code, so they stay.
        InactiveIndexes inactive(connection.database(), {QStringLiteral("T_BOOKS")},
                                 {QStringLiteral("T_BOOKS_NAME_IDX"), QStringLiteral("T_BOOKS_CODE_DESC")});
        copycat::DbkitSession session(connection.database(), copycat::DbkitSession::Mode::OneTransaction);
        copycat::ImportOptions options;
        options.format = marcopts::formatFor(o, path);
        options.scheme = o.scheme;
        options.charset = o.charset;
        options.allowDuplicates = o.flags.contains(QStringLiteral("--duplicates"));
        copycat::Importer importer(session, options);
        importer.onProblem = [](const QString& line) {
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        };
        report = importer.run(file);
        inactive.activate();
    });
    // The bulk session packed the quick-find index and recomputed the index
    // statistics once, before its commit.
    std::printf("%s\n", report.summary().toLocal8Bit().constData());
    if (!report.fatal.isEmpty())
        return 1;
    return report.refused > 0 ? 2 : 0;
}

admin::CommandRegistration registration{
    {"import",
     "shelfwise-admin import DATABASE FILE [--format iso2709|marcxml] [--scheme marc21|rusmarc]\n"
     "       [--charset utf-8|marc-8|cp1251] [--duplicates] [--user NAME] [--password PW]\n"
     "  каждая запись вносится целиком или не вносится; повреждённые, небиблиографические\n"
     "  записи, записи без заглавия и уже имеющиеся в каталоге (001+003, ISBN или\n"
     "  заглавие, первый автор и год) называются в stderr и пропускаются (последние\n"
     "  вносятся с --duplicates); сокращённые значения и исправленные байты тоже\n"
     "  называются. Код выхода 2 - часть записей не внесена",
     run}};

} // namespace
