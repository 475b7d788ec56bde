#include "labels/LabelSheet.h"

#include "labels/LabelDrawing.h"

#include <QDateTime>

namespace labels {

reportkit::PreparedReport prepareLabels(const LabelRun& run)
{
    const SheetLayout& l = run.layout;
    reportkit::PreparedReport report;
    report.title = run.kind == LabelKind::Barcode ? QStringLiteral("Этикетки со штрих-кодом")
                                                  : QStringLiteral("Корешковые этикетки");
    report.printedAt = QDateTime::currentDateTime();
    report.printIfEmpty = false;
    // The grid is the content area; the margins are what is left around it.
    // A hair more room below keeps rows whose pitch is not a whole number of
    // millimetres from spilling onto the next sheet by rounding.
    const double gridW = (l.columns - 1) * l.pitchMm.width() + l.labelMm.width();
    const double gridH = l.rows * l.pitchMm.height();
    const QMarginsF margins(l.firstMm.x(), l.firstMm.y(), std::max(0.0, l.pageMm.width() - l.firstMm.x() - gridW),
                            std::max(0.0, l.pageMm.height() - l.firstMm.y() - gridH - 0.01));
    report.page = reportkit::PageSetup::custom(l.pageMm.width(), l.pageMm.height(), margins);

    const QList<Placement> placements = place(l, int(run.items.size()), run.start);
    int currentRow = -1;  // rows counted across pages
    for (qsizetype i = 0; i < run.items.size(); ++i) {
        const Placement& p = placements[i];
        const int row = p.page * l.rows + p.slot / l.columns;
        // Rows skipped at the start of a partly used sheet stay empty bands.
        while (currentRow < row) {
            reportkit::PreparedBand band;
            band.heightMm = l.pitchMm.height();
            report.details.append(band);
            ++currentRow;
        }
        auto drawing = std::make_shared<LabelDrawing>(run.items[i], run.kind);
        reportkit::PreparedCell cell;
        const int column = p.slot % l.columns;
        cell.rectMm = QRectF(QPointF(column * l.pitchMm.width(), 0), l.labelMm);
        cell.text = run.kind == LabelKind::Barcode
            ? QString::number(run.items[i].code) + QLatin1Char(' ') + run.items[i].inventoryNumber
            : run.items[i].index + QLatin1Char(' ') + run.items[i].authorSign;
        cell.text = cell.text.trimmed();
        cell.drawing = drawing;
        report.details.last().cells.append(cell);
    }
    report.paginate();
    return report;
}

} // namespace labels
