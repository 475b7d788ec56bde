#pragma once

#include "reportkit/PreparedReport.h"
#include "reportkit/ReportRun.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QTimer;
class QToolButton;

namespace reportkit {

class PageView;

// The print preview: pages as the printer gets them, zoom, page navigation,
// printer set-up, printing, saving as PDF, plain text, CSV or HTML, close.
// Modal questions (file name, printer) go through PreviewHooks.
//
// Given a run that is still walking, the window shows page one as soon as
// it is laid out and lays out the rest in short slices while the event loop
// is idle; the page count reads "из N…" until the last page is known. Paging
// past the pages laid out, the last page, printing, saving and asking for
// report() lay out what they need at once. Closing the window stops the run,
// its source at its end as after a full run.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreviewWindow(PreparedReport report, QWidget* parent = nullptr);
    explicit PreviewWindow(ReportRun run, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // The whole report; lays out whatever the run has not laid out yet.
    const PreparedReport& report();
    const ReportRun& run() const { return m_run; }
    PageView* pageView() const { return m_view; }
    int currentPage() const;  // 0-based
    void setCurrentPage(int index);

    enum class ZoomMode { WholePage, PageWidth, Fixed };
    void setZoomMode(ZoomMode mode, double factor = 1.0);

    enum class Format { Pdf, Text, Csv, Html };
    // Writes the prepared report; the format follows the file's suffix
    // (.pdf, .txt, .csv, .htm/.html), else `fallback`.
    bool saveTo(const QString& path, Format fallback = Format::Pdf);
    // The file filters offered by "save", in Format order.
    static QString saveFilters();

    // The printer the window prints to, set up for the report's paper.
    QPrinter& printer();

public slots:
    void bFirstClick();
    void bPriorClick();
    void bNextClick();
    void bLastClick();
    void bPageSetupClick();
    void bPrintClick();
    void bSaveClick();

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QToolButton* addButton(const QString& objectName, const QString& text, const QString& hint);
    void applyZoom();
    void updateControls();
    void layOutSlice();

    ReportRun m_run;
    QTimer* m_layOutTimer = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    ZoomMode m_zoomMode = ZoomMode::PageWidth;
    double m_zoomFactor = 1.0;

    QWidget* m_toolbar = nullptr;
    QScrollArea* m_scroll = nullptr;
    PageView* m_view = nullptr;
    QComboBox* cbZoom = nullptr;
    QSpinBox* sePage = nullptr;
    QLabel* lPageCount = nullptr;
    QToolButton* bFirst = nullptr;
    QToolButton* bPrior = nullptr;
    QToolButton* bNext = nullptr;
    QToolButton* bLast = nullptr;
};

} // namespace reportkit
