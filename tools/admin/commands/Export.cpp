// shelfwise-admin export: the catalogue as a file of MARC records.

#include "MarcOptions.h"
#include "copycat/Exporter.h"
#include "copycat/CatalogueStore.h"
#include "copycat/DbkitSession.h"

#include <QSaveFile>

#include <cstdio>

namespace {

int run(const QStringList& args)
{
    using namespace admin;
    const marcopts::Options o = marcopts::parse(args);
    if (o.positional.size() != 2)
        fail(QStringLiteral("export needs DATABASE and FILE"));
    const QString path = o.positional[1];
    // Written beside the target and renamed at the end: a failed export never
    // leaves half a file under the name asked for.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    copycat::ExportReport report;
    marcopts::withDatabase(o.positional[0], o, [&](dbkit::Session& connection) {
        copycat::DbkitSession session(connection.database());
        copycat::CatalogueStore store(session);
        report = copycat::exportBooks(session, store.allCodes(), file, marcopts::formatFor(o, path), o.scheme);
    });
    if (!file.commit())
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    std::printf("Записей выгружено: %d\n", report.written);
    return 0;
}

admin::CommandRegistration registration{
    {"export",
     "shelfwise-admin export DATABASE FILE [--format iso2709|marcxml] [--scheme marc21|rusmarc]\n"
     "       [--user NAME] [--password PW]\n"
     "  все книги каталога в UTF-8; имя файла на .xml означает MARCXML; экземпляры,\n"
     "  инвентарные номера и предметы - в поле местонахождения (852/876, RUSMARC 899)",
     run}};

} // namespace
