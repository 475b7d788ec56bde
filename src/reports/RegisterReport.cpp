/*
 * Builds the column layout of a printed register in one of two variants and ties it to its data.
 * The constructor fixes title, paper, fonts and columns once, before any source is known;
 * setSource() then supplies the row source, which the report walks, and the author source, which
 * is only read beside it. Both must be set before the report runs for rows and authors to print.
 */
#include "reports/RegisterReport.h"

#include "reportkit/RecordSource.h"
#include "reportkit/Units.h"

namespace reports {

using reportkit::Cell;

const QString RegisterReport::kInventoryTitle = QStringLiteral("Инвентарная книга");
// Spelled as the register has always been titled.
const QString RegisterReport::kRegistrationTitle = QStringLiteral("Регистрационая книга");

// The author cell keeps a pointer to this object, so the object has to stay at its address while
// its report is in use; the class is not copyable.
RegisterReport::RegisterReport(Kind kind) : m_kind(kind)
{
    QuickRep.setTitle(kind == Inventory ? kInventoryTitle : kRegistrationTitle);
    QuickRep.setPageSetup(reportkit::PageSetup::a4Landscape(QMarginsF(10, 10, 10, 10)));
    QuickRep.setBaseFont(reportkit::fontOfPixels(QStringLiteral("Arial"), 13));
    QuickRep.setTitleFont(reportkit::fontOfPixels(QStringLiteral("Arial"), 24, true, true));

    const Qt::Alignment left = Qt::AlignLeft;
    const Qt::Alignment centre = Qt::AlignHCenter;
    // The author follows the row; the source is bound later.
    const Cell author([this](const reportkit::CellContext&) {
        // Looks up m_authors each time a row is laid out, so binding it after construction works.
        // Without a source, or at its end, the cell stays blank.
        return m_authors && !m_authors->eof() ? m_authors->text(QStringLiteral("Autor")) : QString();
    });
    auto add = [this](const QStringList& caption, double widthMm, Cell cell, Qt::Alignment alignment) {
        QuickRep.addColumn(caption, widthMm, cell.aligned(alignment));
    };
    // A price is never broken in the middle of its number ("162" over
    // "0.00"): its column takes the page's spare width and does not wrap.
    const Cell price = Cell::field(QStringLiteral("PRISE")).wrapped(false);
    // Columns print in the order added. Either set of widths must fit the 277 mm between the
    // margins (297 - 10 - 10): here 31 + 34 + 24 + 88 + 44 + 10 + 17 + 29 = 277.
    if (kind == Inventory) {
        QuickRep.detailBand().ruleBelow = true;
        add({QStringLiteral("Дата")}, 31, Cell::field(QStringLiteral("DATA")), left);
        add({QStringLiteral("Номер записи "), QStringLiteral("в книге сум. учета")}, 34,
            Cell::field(QStringLiteral("NOMER_RECORD")), centre);
        add({QStringLiteral("Инвентарный"), QStringLiteral("номер")}, 24, Cell::field(QStringLiteral("INV_NUMBER")),
            centre);
        add({QStringLiteral("Название")}, 88, Cell::field(QStringLiteral("Name")), left);
        add({QStringLiteral("Автор")}, 44, author, left);
        add({QStringLiteral("Год")}, 10, Cell::field(QStringLiteral("Year1")), centre);
        add({QStringLiteral("Цена")}, 17, price, centre);
        add({QStringLiteral("Номер акта "), QStringLiteral("выбытия")}, 29,
            Cell::field(QStringLiteral("NOMER_ACTA_VYB")), centre);
    } else {
        // These nine also fill 277 mm, so widening one means narrowing another.
        add({QStringLiteral("Дата")}, 31, Cell::field(QStringLiteral("DATA")), centre);
        add({QStringLiteral("Порядковый"), QStringLiteral("номер ")}, 23,
            Cell::field(QStringLiteral("SERIAL_NUMBER")), centre);
        add({QStringLiteral("Название")}, 75, Cell::field(QStringLiteral("Name")), left);
        add({QStringLiteral("Автор")}, 44, author, left);
        add({QStringLiteral("Год")}, 10, Cell::field(QStringLiteral("Year1")), centre);
        add({QStringLiteral("Количество")}, 21, Cell::field(QStringLiteral("Amount_copies")), centre);
        add({QStringLiteral("Номер записи"), QStringLiteral("в книги сум. учета")}, 34,
            Cell::field(QStringLiteral("NOMER_RECORD")), centre);
        add({QStringLiteral("Цена")}, 16, price, centre);
        add({QStringLiteral("Номер акта "), QStringLiteral("выбытия")}, 23,
            Cell::field(QStringLiteral("NOMER_ACTA_VYB")), centre);
    }
}

// Nothing here moves the authors' cursor: it must already stand on the current row's authors when
// that row is laid out.
void RegisterReport::setSource(reportkit::RecordSource* rows, reportkit::RecordSource* authors)
{
    QuickRep.setSource(rows);
    m_authors = authors;
}

} // namespace reports
