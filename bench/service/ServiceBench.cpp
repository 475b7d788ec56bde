// Backup and labels at catalogue size. For each size: a synthetic catalogue
// held open by the data module (its transaction active, as in the running
// program); the backup through the program's own engine with its manifest,
// the restore into a new database and its check against the manifest (each
// beside the plain gbak stream it builds on), on a server the replacement of
// a catalogue beside a plain restore, and
// barcode labels of every copy laid out and written as a PDF.
//
//   bench_service [SIZE ...]   (default 20000)

#include "admin/Catalogue.h"
#include "backup/DatabaseFile.h"
#include "backup/VerifiedCopy.h"
#include "data/ConfigFile.h"
#include "data/DM.h"
#include "data/Schema.h"
#include "dbkit/Error.h"
#include "labels/LabelReader.h"
#include "labels/LabelSheet.h"
#include "reportkit/PdfExporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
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
    // The reference: the stream alone, as gbak writes it.
    t.start();
    backup::backupDatabase(name, dir.filePath(QStringLiteral("plain.fbk")), {});
    const double plainS = seconds(t);
    t.restart();
    const backup::BackupReport made = backup::makeBackup(name, file, {});
    const double backupS = seconds(t);
    t.restart();
    backup::restoreDatabase(file, dir.filePath(QStringLiteral("plain.fdb")), {}, false);
    const double plainRestoreS = seconds(t);
    t.restart();
    const backup::RestoreReport restored =
        backup::restoreVerified(file, dir.filePath(QStringLiteral("restored.fdb")), {}, false);
    const double restoreS = seconds(t);
    t.restart();
    backup::readManifest(name, {});
    const double manifestS = seconds(t);
    std::printf("%6d books: database %.1f MB, %lld rows in %lld tables; backup %.1f MB proven by a trial restore in "
                "%.2f s (the stream alone %.2f s); restore and check %.2f s (the restore alone %.2f s; reading the "
                "sums %.2f s), %s\n",
                books, QFileInfo(name).size() / 1e6, static_cast<long long>(made.manifest.rowCount()),
                static_cast<long long>(made.manifest.tables.size()), made.bytes / 1e6, backupS, plainS, restoreS,
                plainRestoreS, manifestS, restored.verified ? "equal" : "NOT VERIFIED");
    std::fflush(stdout);

    // On a server (SHELFWISE_TEST_SERVER, SHELFWISE_TEST_PASSWORD): the
    // all-or-nothing replacement beside a plain restore to a new name.
    const QString server = qEnvironmentVariable("SHELFWISE_TEST_SERVER");
    if (!server.isEmpty()) {
        const backup::Credentials login{QStringLiteral("SYSDBA"), qEnvironmentVariable("SHELFWISE_TEST_PASSWORD")};
        const QString target = server + QStringLiteral("/bench-service-%1.fdb").arg(QCoreApplication::applicationPid());
        t.restart();
        backup::restoreDatabase(file, target, login, false);
        const double serverPlainS = seconds(t);
        t.restart();
        backup::restoreVerified(file, target, login, true);
        const double serverReplaceS = seconds(t);
        backup::dropDatabase(target, login);
        std::printf("%6d books on the server: restore over the catalogue, proven, old one kept until then %.2f s "
                    "(a plain restore to a new name %.2f s)\n",
                    books, serverReplaceS, serverPlainS);
    }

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
