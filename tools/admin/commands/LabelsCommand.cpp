// shelfwise-admin labels: barcode or spine labels of chosen books (or a range
// of inventory numbers, or the whole catalogue) as a PDF, for batch printing.

#include "CommandOptions.h"

#include "dbkit/Database.h"
#include "dbkit/Transaction.h"
#include "labels/LabelReader.h"
#include "labels/LabelSheet.h"
#include "reportkit/PdfExporter.h"

#include <cstdio>

namespace {

// Keeps the order and any repeats, so "12, 13,,12" gives 12, 13, 12: empty parts are skipped and
// blanks around a number trimmed. A part of blanks alone is not empty to split() and fails as a
// bad code.
QList<int> codesFrom(const QString& text)
{
    QList<int> codes;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int code = part.trimmed().toInt(&ok);
        if (!ok)
            admin::fail(QStringLiteral("--codes takes book codes separated by commas, not '%1'").arg(part));
        codes.append(code);
    }
    return codes;
}

// Settles kind, layout, start position and the choice of books before connecting, then reads the
// labels, closes the transaction and writes the PDF. Only the text of --codes is parsed after the
// connection is open.
int run(const QStringList& args)
{
    const QString codesOption = QStringLiteral("--codes"), kindOption = QStringLiteral("--kind"),
                  layoutOption = QStringLiteral("--layout"), startOption = QStringLiteral("--start"),
                  fromOption = QStringLiteral("--from"), toOption = QStringLiteral("--to");
    const admin::CommandOptions o = admin::CommandOptions::parse(
        args,
        {codesOption, kindOption, layoutOption, startOption, fromOption, toOption, QStringLiteral("--user"),
         QStringLiteral("--password")},
        {});
    if (o.positional.size() != 2)
        admin::fail(QStringLiteral("labels needs DATABASE and OUT.pdf"));

    labels::LabelRun run;
    const QString kind = o.value(kindOption, QStringLiteral("barcode"));
    // Only spine sets the kind. For barcode, given or by default, run.kind keeps the value
    // LabelRun starts with.
    if (kind == QLatin1String("spine"))
        run.kind = labels::LabelKind::Spine;
    else if (kind != QLatin1String("barcode"))
        admin::fail(QStringLiteral("--kind is barcode or spine"));
    if (o.values.contains(layoutOption)) {
        // A null result means an unknown name; the message then lists the names from all(), so it
        // follows the layouts that exist.
        const labels::SheetLayout* layout = labels::SheetLayout::byName(o.value(layoutOption));
        if (!layout) {
            QStringList names;
            for (const labels::SheetLayout& l : labels::SheetLayout::all())
                names.append(l.name);
            admin::fail(QStringLiteral("unknown layout; one of %1").arg(names.join(QStringLiteral(", "))));
        }
        run.layout = *layout;
    }
    bool ok = true;
    // Must come after the layout is chosen, because the upper limit is that layout's perPage():
    // with 24 labels on a page 24 passes and 25 is refused. Without --layout the limit is that of
    // the default layout.
    run.start = o.value(startOption, QStringLiteral("1")).toInt(&ok);
    if (!ok || run.start < 1 || run.start > run.layout.perPage())
        admin::fail(QStringLiteral("--start is a position from 1 to %1").arg(run.layout.perPage()));
    // True when exactly one of the two is present: a range with one open end is refused, both or
    // neither pass.
    if (o.values.contains(fromOption) != o.values.contains(toOption))
        admin::fail(QStringLiteral("--from and --to go together"));
    // The check above has made --from stand for the pair, so testing it alone is enough here and
    // where the books are read.
    if (o.values.contains(fromOption) && o.values.contains(codesOption))
        admin::fail(QStringLiteral("give --codes or --from/--to, not both"));

    dbkit::Database database;
    o.attach(database, o.positional[0]);
    dbkit::Transaction transaction(&database);
    transaction.start();
    const labels::LabelReader reader(&database);
    // A range of inventory numbers comes first, then the listed codes, and with neither option the
    // whole catalogue.
    if (o.values.contains(fromOption))
        run.items = reader.forInventoryRange(o.value(fromOption), o.value(toOption));
    else
        run.items = reader.forBooks(o.values.contains(codesOption) ? codesFrom(o.value(codesOption))
                                                                   : reader.allBooks());
    // Nothing was written, so there is nothing to commit. The labels are already in run.items, and
    // laying out the PDF, which may take long, holds no transaction open.
    transaction.rollback();
    // Tested before the exporter runs, so an empty selection creates no PDF and does not replace
    // an existing one.
    if (run.items.isEmpty())
        admin::fail(QStringLiteral("no labels: none of the books was found"));

    const reportkit::PreparedReport report = labels::prepareLabels(run);
    if (!reportkit::PdfExporter::write(report, o.positional[1]))
        admin::fail(QStringLiteral("cannot write %1").arg(o.positional[1]));
    std::printf("%s: %lld labels on %d pages\n", qPrintable(o.positional[1]),
                static_cast<long long>(run.items.size()), report.pageCount());
    return 0;
}

const admin::CommandRegistration registration{{
    "labels",
    "shelfwise-admin labels DATABASE OUT.pdf [--codes 12,13,...] [--from INV --to INV]\n"
    "    [--kind barcode|spine] [--layout a4-3x8|a4-4x10|a4-2x7|roll-58x40] [--start N]\n"
    "    [--user NAME] [--password PW]\n"
    "    этикетки со штрих-кодом (Code 128, кириллический инвентарный номер - QR) или\n"
    "    корешковые (индекс и авторский знак) в PDF; --start - первая свободная позиция листа",
    &run,
}};

} // namespace
