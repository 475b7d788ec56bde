/*
 * Turns a report's settings, bands and record source into a run, and sends the result to files, a
 * printer or the preview. start() lays out everything that does not repeat per record, then hands
 * over to the run's cutter; prepare() is the same run driven to its end. The exports and print()
 * use prepare(), while preview() keeps the run open and lets the window pull pages from it.
 */
#include "reportkit/Report.h"

#include "reportkit/BandLayouter.h"
#include "reportkit/Exporters.h"
#include "reportkit/PreviewWindow.h"
#include "reportkit/RecordSource.h"
#include "reportkit/Units.h"

#include <QPrinter>

namespace reportkit {

const QString Report::kDateCaption = QStringLiteral("Дата ");
const QString Report::kPageCaption = QStringLiteral("Страница ");
const QString Report::kDateTimeFormat = QStringLiteral("dd.MM.yyyy H:mm:ss");

QColor Report::bandGrey() { return QColor(0xDC, 0xDC, 0xDC); }

Report::Report()
    : m_titleFont(fontOfPixels(QStringLiteral("Arial"), 24, true, true)),
      m_baseFont(fontOfPixels(QStringLiteral("Arial"), 13)),
      m_page(PageSetup::a4Portrait(QMarginsF(10, 10, 10, 10)))
{
    m_footer.background = bandGrey();
    m_footer.paddingMm = 0.5;
    m_footer.addRow();
    // The two halves are laid out against the printable width at run time.
    m_footer.add(Cell::printedAt(kDateCaption, kDateTimeFormat).aligned(Qt::AlignLeft));
    m_footer.add(Cell::pageNumber(kPageCaption).aligned(Qt::AlignRight));
}

void Report::setSubtitle(const QString& text, const std::optional<QFont>& font)
{
    m_subtitle = text;
    m_subtitleFont = font;
}

int Report::addColumn(const QStringList& caption, double widthMm, Cell detailCell,
                      int captionLevel)
{
    // The count before appending is the new column's index.
    const int column = int(m_header.columnWidthsMm().size());
    m_header.appendColumn(widthMm);
    m_header.addCell(column, column, captionLevel, -1, caption);
    // Each column starts where the previous one ended: widths of 20 and 30 mm put the cells at 0
    // and 20, and the next one at 50.
    m_detail.add(detailCell.at(m_nextColumnLeftMm, widthMm));
    m_nextColumnLeftMm += widthMm;
    return column;
}

PreparedReport Report::prepare() const { return start().takeComplete(); }

ReportRun Report::start() const
{
    ReportRun run;
    PreparedReport& out = run.m_report;
    out.page = m_page;
    out.title = m_title;
    out.printedAt = QDateTime::currentDateTime();
    out.baseFont = m_baseFont;
    out.printIfEmpty = m_printIfEmpty;

    const double width = m_page.contentWidthMm();
    // Creating the walker calls beginWalk() on the source, so this has to precede first(). The
    // walker's destructor calls endWalk(), also when something below throws.
    run.m_walker = std::make_unique<ReportRun::Walker>(m_source, m_detail, m_baseFont, width);
    BandLayouter& layouter = run.m_walker->layouter;
    CellContext& context = run.m_walker->context;
    context.title = m_title;
    context.printedAt = out.printedAt;
    // The cursor goes to the first record before any band is laid out, as the context handed to
    // the title and heading bands refers to the source.
    if (m_source)
        m_source->first();

    Band title;
    title.background = bandGrey();
    title.paddingMm = 1.5;
    title.add(Cell::reportTitle().aligned(Qt::AlignHCenter).withFont(m_titleFont));
    if (!m_subtitle.isEmpty()) {
        QFont bold = m_baseFont;
        bold.setBold(true);
        title.addRow();
        title.add(Cell::literal(m_subtitle).aligned(Qt::AlignHCenter)
                      .withFont(m_subtitleFont ? *m_subtitleFont : bold));
    }
    out.titleBand = layouter.layout(title, context);
    if (!m_heading.isEmpty())
        out.headingBand = layouter.layout(m_heading, context);
    out.header = layouter.layout(m_header);
    out.headerModel = m_header;
    // A cell without a width reaches to the right edge: at 50 mm on a 190 mm wide content area it
    // is recorded as 140 mm.
    for (const BandRow& row : m_detail.rows)
        for (const Cell& cell : row.cells)
            out.columns.append({cell.leftMm, cell.widthMm > 0 ? cell.widthMm : width - cell.leftMm,
                                cell.alignment});

    // The pages are cut as the walk goes, so the footer is measured first;
    // it holds page texts (date, page number), not the records'.
    out.footer = m_footer;
    if (!m_footer.isEmpty()) {
        // A copy of the context is changed, so the walk's own context keeps its source and page.
        CellContext sample = context;
        sample.source = nullptr;
        sample.page = 1;
        out.footerHeightMm = layouter.layout(m_footer, sample).heightMm;
    }
    // Must come last: the cutter takes the page frame from the report here, so the paper and the
    // band heights have to be in place.
    run.startCutting();
    return run;
}

bool Report::exportPdf(const QString& path) const { return PdfExporter::write(prepare(), path); }

bool Report::exportText(const QString& path) const { return TextExporter::write(prepare(), path); }

bool Report::exportCsv(const QString& path) const { return CsvExporter::write(prepare(), path); }

bool Report::exportHtml(const QString& path) const { return HtmlExporter::write(prepare(), path); }

void Report::print(QPrinter& printer) const
{
    printer.setPageLayout(m_page.pageLayout());
    ReportPrinter::print(prepare(), printer);
}

void Report::preview(QWidget* parent) const
{
    ReportRun run = start();
    // Lays out just enough for one page. When there is none, the walk has already reached the end
    // of the source and no window opens.
    if (!run.ensurePage(0))
        return;
    PreviewWindow window(std::move(run), parent);
    window.exec();
}

} // namespace reportkit
