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
    const int column = int(m_header.columnWidthsMm().size());
    m_header.appendColumn(widthMm);
    m_header.addCell(column, column, captionLevel, -1, caption);
    m_detail.add(detailCell.at(m_nextColumnLeftMm, widthMm));
    m_nextColumnLeftMm += widthMm;
    return column;
}

PreparedReport Report::prepare() const
{
    PreparedReport out;
    out.page = m_page;
    out.title = m_title;
    out.printedAt = QDateTime::currentDateTime();
    out.baseFont = m_baseFont;
    out.printIfEmpty = m_printIfEmpty;

    const double width = m_page.contentWidthMm();
    BandLayouter layouter(m_baseFont, width);
    CellContext context;
    context.source = m_source;
    context.title = m_title;
    context.printedAt = out.printedAt;

    struct Walk {
        RecordSource* source;
        explicit Walk(RecordSource* s) : source(s)
        {
            if (source)
                source->beginWalk();
        }
        ~Walk()
        {
            if (source)
                source->endWalk();
        }
    } walk(m_source);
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
    for (const BandRow& row : m_detail.rows)
        for (const Cell& cell : row.cells)
            out.columns.append({cell.leftMm, cell.widthMm > 0 ? cell.widthMm : width - cell.leftMm,
                                cell.alignment});

    if (m_source && !m_detail.isEmpty()) {
        for (; !m_source->eof(); m_source->next())
            out.details.append(layouter.layout(m_detail, context));
    }

    out.footer = m_footer;
    if (!m_footer.isEmpty()) {
        CellContext sample = context;
        sample.source = nullptr;
        sample.page = 1;
        out.footerHeightMm = layouter.layout(m_footer, sample).heightMm;
    }
    out.paginate();
    return out;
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
    PreparedReport prepared = prepare();
    if (prepared.pageCount() == 0)
        return;
    PreviewWindow window(std::move(prepared), parent);
    window.exec();
}

} // namespace reportkit
