#pragma once

#include "reportkit/Band.h"
#include "reportkit/ColumnHeader.h"
#include "reportkit/PageSetup.h"
#include "reportkit/PreparedReport.h"
#include "reportkit/ReportRun.h"

#include <QFont>
#include <QString>

class QPrinter;
class QWidget;

namespace reportkit {

class RecordSource;

// A banded report: page, fonts and bands, run over one record source.
//
// Bands print in this order: the title band (first page only, light grey,
// the title in bold italic with an optional second line), an optional band
// printed once after the title, the column header (every page), one detail
// band per record and the page footer (every page, light grey, bold: date and
// time of printing at the left, page number at the right).
//
// prepare() walks the source from its first record to its last, in its own
// order and filter, and leaves the cursor at the end; every output (preview,
// printer, PDF, text, CSV, HTML) is made from the prepared result. start()
// begins the same walk and lays out only as far as its pages are asked for;
// the preview runs that way, so its first page does not wait for the last.
class Report {
public:
    Report();

    void setTitle(const QString& title) { m_title = title; }
    QString title() const { return m_title; }
    // A second title line beneath the title; default font: the base font, bold.
    void setSubtitle(const QString& text, const std::optional<QFont>& font = {});
    void setTitleFont(const QFont& font) { m_titleFont = font; }
    QFont titleFont() const { return m_titleFont; }

    void setPageSetup(const PageSetup& setup) { m_page = setup; }
    PageSetup pageSetup() const { return m_page; }
    void setBaseFont(const QFont& font) { m_baseFont = font; }
    QFont baseFont() const { return m_baseFont; }

    void setSource(RecordSource* source) { m_source = source; }
    RecordSource* source() const { return m_source; }
    // When false, a source without records gives no page at all.
    void setPrintIfEmpty(bool on) { m_printIfEmpty = on; }
    bool printIfEmpty() const { return m_printIfEmpty; }

    Band& headingBand() { return m_heading; }
    ColumnHeader& columnHeader() { return m_header; }
    Band& detailBand() { return m_detail; }
    Band& footerBand() { return m_footer; }

    // Appends a column at the right of the last one: a detail cell of the
    // given width and a header cell from captionLevel down to the bottom
    // header level. Group captions above columns go to columnHeader().
    // Returns the column's index.
    int addColumn(const QStringList& caption, double widthMm, Cell detailCell,
                  int captionLevel = 0);

    PreparedReport prepare() const;
    // Begins a run: the bands above the details are laid out, the records
    // as their pages are needed (see ReportRun).
    ReportRun start() const;

    // Prepares and writes in one go; false when the file cannot be written.
    bool exportPdf(const QString& path) const;
    bool exportText(const QString& path) const;
    bool exportCsv(const QString& path) const;
    bool exportHtml(const QString& path) const;
    void print(QPrinter& printer) const;

    // Starts a run and shows it in the preview window; returns when it is
    // closed, the source's cursor at its end. A report without pages (empty
    // source, printIfEmpty off) shows nothing.
    void preview(QWidget* parent = nullptr) const;

    static const QString kDateCaption;
    static const QString kPageCaption;
    static const QString kDateTimeFormat;
    static QColor bandGrey();

private:
    QString m_title;
    QString m_subtitle;
    std::optional<QFont> m_subtitleFont;
    QFont m_titleFont;
    QFont m_baseFont;
    PageSetup m_page;
    RecordSource* m_source = nullptr;
    bool m_printIfEmpty = true;
    Band m_heading;
    ColumnHeader m_header;
    Band m_detail;
    Band m_footer;
    double m_nextColumnLeftMm = 0;
};

} // namespace reportkit
