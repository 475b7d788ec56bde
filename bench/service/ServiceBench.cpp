// Backup and labels at catalogue size. For each size: a synthetic catalogue
// held open by the data module (its transaction active, as in the running
// program); the backup through the program's own engine with its manifest,
// the restore into a new database and its check against the manifest, and
// barcode labels of every copy laid out and written as a PDF.
//
//   bench_service [SIZE ...]   (default 20000)

#include "admin/Catalogue.h"
#include "backup/VerifiedCopy.h"
#include "data/ConfigFile.h"
#include "data/DM.h"
#include "data/Schema.h"
#include "dbkit/Error.h"
#include "labels/LabelReader.h"
#include "labels/LabelSheet.h"
#include "reportkit/PdfExporter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <cstdio>

namespace {

double seconds(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e9;
}

void runSize(int books)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("bench.fdb"));
    admin::createGeneratedCatalogue(name, books);
    const QString programDir = dir.filePath(QStringLiteral("program/"));
    QDir().mkpath(programDir);
    data::writeConfigLines(programDir + QStringLiteral("shelfwise.ini"), {name});
    TDM_frm dm;
    dm.programDir = programDir;
    dm.DataModuleCreate();

    const QString file = dir.filePath(QStringLiteral("bench.fbk"));
    QElapsedTimer t;
    t.start();
    const backup::BackupReport made = backup::makeBackup(name, file, {});
    const double backupS = seconds(t);
    t.restart();
    const backup::RestoreReport restored =
        backup::restoreVerified(file, dir.filePath(QStringLiteral("restored.fdb")), {}, false);
    const double restoreS = seconds(t);
    t.restart();
    backup::readManifest(name, {});
    const double manifestS = seconds(t);
    std::printf("%6d books: database %.1f MB, %lld rows in %lld tables; backup %.1f MB in %.2f s (manifest %.2f s "
                "of it); restore and check %.2f s, %s\n",
                books, QFileInfo(name).size() / 1e6, static_cast<long long>(made.manifest.rowCount()),
                static_cast<long long>(made.manifest.tables.size()), made.bytes / 1e6, backupS, manifestS, restoreS,
                restored.verified ? "equal" : "NOT VERIFIED");

    t.restart();
    const labels::LabelReader reader(dm.C_DB);
    labels::LabelRun run;
    run.items = reader.forBooks(reader.allBooks());
    const double readS = seconds(t);
    t.restart();
    const reportkit::PreparedReport sheets = labels::prepareLabels(run);
    const double layoutS = seconds(t);
    t.restart();
    reportkit::PdfExporter::write(sheets, dir.filePath(QStringLiteral("labels.pdf")));
    const double pdfS = seconds(t);
    std::printf("%6d books: %lld barcode labels on %d sheets; read %.2f s, encode and lay out %.2f s, PDF %.2f s "
                "(%.1f MB)\n",
                books, static_cast<long long>(run.items.size()), sheets.pageCount(), readS, layoutS, pdfS,
                QFileInfo(dir.filePath(QStringLiteral("labels.pdf"))).size() / 1e6);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {20000};
    try {
        for (int n : sizes)
            runSize(n);
    } catch (const dbkit::Error& e) {
        std::fprintf(stderr, "bench_service: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
