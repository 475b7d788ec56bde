/*
 * Sets up a seven-column book list on an A4 portrait page. The constructor fixes the look and
 * hands the cells the addresses of the object's own field elements; the data comes later through
 * setSource(), which has to be called before the report is run.
 */
#include "reports/BookListReport.h"

#include "reportkit/Units.h"

namespace reports {

using reportkit::Cell;

const QString BookListReport::kDefaultTitle = QStringLiteral("Книги");

BookListReport::BookListReport()
{
    QuickRep.setTitle(kDefaultTitle);
    // Side margins of 3 mm leave 204 mm of the 210 mm page; the columns below add up to 194 mm.
    QuickRep.setPageSetup(reportkit::PageSetup::a4Portrait(QMarginsF(3, 10, 3, 10)));
    QuickRep.setBaseFont(reportkit::fontOfPixels(QStringLiteral("Arial"), 13));
    QuickRep.setTitleFont(reportkit::fontOfPixels(QStringLiteral("Arial"), 24, true, true));

    const Qt::Alignment left = Qt::AlignLeft;
    const Qt::Alignment centre = Qt::AlignHCenter;
    QuickRep.addColumn({QStringLiteral("Название")}, 68, Cell::element(&QRNAME_BOOK).aligned(left));
    QuickRep.addColumn({QStringLiteral("Издательство")}, 41,
                       Cell::element(&QRPublishing).aligned(left));
    QuickRep.addColumn({QStringLiteral("Издание")}, 30, Cell::element(&QRIssue).aligned(left));
    QuickRep.addColumn({QStringLiteral("Год")}, 10, Cell::element(&QRYear).aligned(centre));
    QuickRep.addColumn({QStringLiteral("Автор. знак")}, 16,
                       Cell::element(&QRAutor_sign).aligned(centre));
    // "Класс. индекс" heads the last two columns in the upper half.
    const int main = QuickRep.addColumn({QStringLiteral("осн.")}, 15,
                                        Cell::element(&QRINDE_).aligned(centre), 1);
    const int extra = QuickRep.addColumn({QStringLiteral("доп.")}, 14,
                                         Cell::element(&QRPADDING_INDEX).aligned(centre), 1);
    // Spans both index columns at level 0; their own captions were added at level 1 to make room
    // for it.
    QuickRep.columnHeader().addCell(main, extra, 0, 0, {QStringLiteral("Класс. индекс")});
}

void BookListReport::setSource(reportkit::RecordSource* source)
{
    QuickRep.setSource(source);
    // Each element holds its own source. One missing from this list would not follow the report to
    // the new source, so an element added for a new column belongs here too.
    for (reportkit::FieldElement* e : {&QRNAME_BOOK, &QRPublishing, &QRIssue, &QRYear,
                                       &QRAutor_sign, &QRINDE_, &QRPADDING_INDEX})
        e->setSource(source);
}

} // namespace reports
