#pragma once

#include <QWidget>

namespace reportkit {

class PreparedReport;

// Shows one page of a prepared report at a zoom, painted by the same code
// that paints the printer's and the PDF's pages. Only the page in view is
// painted, when it is shown.
class PageView : public QWidget {
    Q_OBJECT
public:
    explicit PageView(const PreparedReport& report, QWidget* parent = nullptr);

    int page() const { return m_page; }
    void setPage(int index);
    // Screen pixels per millimetre of paper at zoom 1.0 (the widget's dpi).
    double basePixelsPerMm() const;
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    // The page's size on screen at the current zoom.
    QSize pageSizePixels() const;
    // The report changed (e.g. new pagination): re-size and repaint.
    void reportChanged();

    QSize sizeHint() const override;

signals:
    void pagePainted(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PreparedReport& m_report;
    int m_page = 0;
    double m_zoom = 1.0;
};

} // namespace reportkit
