/*
 * Shows a report run page by page in a dialog and drives its lay-out. A zero-interval timer feeds
 * the run in slices, while paging, saving and printing pull the pages they need straight away.
 * After the run or the page changes, updateControls() brings the spin box, the count label and the
 * buttons back in line and stops the timer once the walk is over. Zoom is worked out again
 * whenever the mode, the paper or the room changes.
 */
#include "reportkit/PreviewWindow.h"

#include "reportkit/Exporters.h"
#include "reportkit/PageView.h"
#include "reportkit/PreviewHooks.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace reportkit {

namespace {

// One entry of the zoom box. The factor counts only for Fixed; the two fitting modes compute their
// own zoom in applyZoom().
struct ZoomChoice {
    const char* text;
    PreviewWindow::ZoomMode mode;
    double factor;
};

// The position here is the combo box index, both when the box is filled and when a choice is
// looked up. Entry 1 has to stay the page-width one, as the constructor preselects it to match the
// initial m_zoomMode.
const ZoomChoice kZoomChoices[] = {
    {"Страница целиком", PreviewWindow::ZoomMode::WholePage, 1.0},
    {"По ширине", PreviewWindow::ZoomMode::PageWidth, 1.0},
    {"50%", PreviewWindow::ZoomMode::Fixed, 0.5},
    {"75%", PreviewWindow::ZoomMode::Fixed, 0.75},
    {"100%", PreviewWindow::ZoomMode::Fixed, 1.0},
    {"150%", PreviewWindow::ZoomMode::Fixed, 1.5},
    {"200%", PreviewWindow::ZoomMode::Fixed, 2.0},
};

// While the last page is not known the spin box lets any number be typed;
// going there lays out as far as it takes.
constexpr int kUncountedPages = 99999;
// One slice of background lay-out: short enough that typing, paging and
// painting never wait noticeably for it.
constexpr qint64 kSliceNs = 15'000'000;

} // namespace

// A finished report becomes a run with no walk left, so the timer never starts and the page count
// is final from the outset.
PreviewWindow::PreviewWindow(PreparedReport report, QWidget* parent)
    : PreviewWindow(ReportRun(std::move(report)), parent)
{
}

PreviewWindow::PreviewWindow(ReportRun run, QWidget* parent)
    : QDialog(parent), m_run(std::move(run))
{
    // Page one is laid out before the view and the controls are built, so they have something to
    // show at once.
    m_run.ensurePage(0);
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(900, 1000);

    m_toolbar = new QWidget(this);
    auto* bar = new QHBoxLayout(m_toolbar);
    bar->setContentsMargins(4, 4, 4, 4);

    cbZoom = new QComboBox(m_toolbar);
    cbZoom->setObjectName(QStringLiteral("cbZoom"));
    cbZoom->setToolTip(QStringLiteral("Масштаб"));
    for (const ZoomChoice& z : kZoomChoices)
        cbZoom->addItem(QString::fromUtf8(z.text));
    // Selected before the signal is connected: the handler ends in applyZoom(), which needs m_view
    // and m_scroll, and neither exists yet.
    cbZoom->setCurrentIndex(1);
    bar->addWidget(cbZoom);
    connect(cbZoom, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && i < int(std::size(kZoomChoices)))
            setZoomMode(kZoomChoices[i].mode, kZoomChoices[i].factor);
    });

    QStyle* s = style();
    // addButton() appends to the toolbar's layout, so the order of creation from here on is the
    // order on screen.
    bFirst = addButton(QStringLiteral("bFirst"), QString(), QStringLiteral("Первая страница"));
    bFirst->setIcon(s->standardIcon(QStyle::SP_MediaSkipBackward));
    bPrior = addButton(QStringLiteral("bPrior"), QString(), QStringLiteral("Предыдущая страница"));
    bPrior->setIcon(s->standardIcon(QStyle::SP_MediaSeekBackward));
    sePage = new QSpinBox(m_toolbar);
    sePage->setObjectName(QStringLiteral("sePage"));
    sePage->setToolTip(QStringLiteral("Номер страницы"));
    bar->addWidget(sePage);
    lPageCount = new QLabel(m_toolbar);
    bar->addWidget(lPageCount);
    bNext = addButton(QStringLiteral("bNext"), QString(), QStringLiteral("Следующая страница"));
    bNext->setIcon(s->standardIcon(QStyle::SP_MediaSeekForward));
    bLast = addButton(QStringLiteral("bLast"), QString(), QStringLiteral("Последняя страница"));
    bLast->setIcon(s->standardIcon(QStyle::SP_MediaSkipForward));
    bar->addSpacing(12);
    QToolButton* bPageSetup = addButton(QStringLiteral("bPageSetup"), QStringLiteral("Настройка"),
                                        QStringLiteral("Настройка принтера"));
    QToolButton* bPrint = addButton(QStringLiteral("bPrint"), QStringLiteral("Печать"),
                                    QStringLiteral("Печать отчета"));
    QToolButton* bSave = addButton(QStringLiteral("bSave"), QStringLiteral("Сохранить"),
                                   QStringLiteral("Сохранить отчет в файл"));
    bar->addStretch(1);
    QToolButton* bClose = addButton(QStringLiteral("bClose"), QStringLiteral("Закрыть"),
                                    QStringLiteral("Закрыть просмотр"));

    connect(bFirst, &QToolButton::clicked, this, &PreviewWindow::bFirstClick);
    connect(bPrior, &QToolButton::clicked, this, &PreviewWindow::bPriorClick);
    connect(bNext, &QToolButton::clicked, this, &PreviewWindow::bNextClick);
    connect(bLast, &QToolButton::clicked, this, &PreviewWindow::bLastClick);
    connect(bPageSetup, &QToolButton::clicked, this, &PreviewWindow::bPageSetupClick);
    connect(bPrint, &QToolButton::clicked, this, &PreviewWindow::bPrintClick);
    connect(bSave, &QToolButton::clicked, this, &PreviewWindow::bSaveClick);
    connect(bClose, &QToolButton::clicked, this, &QDialog::accept);
    // The box counts from 1 and the window from 0: typing 5 opens index 4.
    connect(sePage, &QSpinBox::valueChanged, this, [this](int page) { setCurrentPage(page - 1); });

    m_view = new PageView(m_run.laidOut());
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("saPages"));
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The view was created without a parent; the scroll area takes ownership of it here.
    m_scroll->setWidget(m_view);
    // Two filters for two purposes: the viewport reports resizes for the fitting zooms, the scroll
    // area hands over its paging keys.
    m_scroll->viewport()->installEventFilter(this);
    m_scroll->installEventFilter(this);
    m_scroll->setFocusPolicy(Qt::StrongFocus);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_scroll, 1);

    m_layOutTimer = new QTimer(this);
    // With interval 0 the timer fires whenever the event loop has worked off its pending events.
    m_layOutTimer->setInterval(0);
    connect(m_layOutTimer, &QTimer::timeout, this, &PreviewWindow::layOutSlice);
    if (m_run.isWalking())
        m_layOutTimer->start();

    updateControls();
    applyZoom();
    // Keys turn pages from the start, not the zoom box first in the tab order.
    m_scroll->setFocus(Qt::OtherFocusReason);
}

PreviewWindow::~PreviewWindow() = default;

const PreparedReport& PreviewWindow::report()
{
    // Completing the run also changes the page count, so the controls are refreshed, which stops
    // the timer too. On a finished run this costs nothing.
    if (m_run.isWalking()) {
        m_run.complete();
        updateControls();
    }
    return m_run.laidOut();
}

void PreviewWindow::layOutSlice()
{
    QElapsedTimer slice;
    slice.start();
    // The clock is read between batches of 8 records, so a slice may overrun its 15 ms by the time
    // one batch takes, but a started slice makes progress even when records are slow.
    while (m_run.isWalking() && slice.nsecsElapsed() < kSliceNs)
        m_run.layOutSome(8);
    updateControls();
}

// Accepting and rejecting a QDialog both end here. The timer stops first so that no further slice
// is due, then the run gives up its walk and moves the source to its end before exec() returns to
// the caller.
void PreviewWindow::done(int result)
{
    m_layOutTimer->stop();
    m_run.stop();
    QDialog::done(result);
}

QToolButton* PreviewWindow::addButton(const QString& objectName, const QString& text,
                                      const QString& hint)
{
    auto* b = new QToolButton(m_toolbar);
    b->setObjectName(objectName);
    b->setText(text);
    b->setToolTip(hint);
    b->setCursor(Qt::PointingHandCursor);
    // A button without text shows only its icon, which the caller sets afterwards; one with text
    // shows no icon.
    b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
    m_toolbar->layout()->addWidget(b);
    return b;
}

int PreviewWindow::currentPage() const { return m_view->page(); }

// Lays out further only when the page is not there yet: with 3 pages known, index 7 walks on until
// 8 pages exist or the records run out. The index is passed to the view as given, and
// updateControls() then reads the page back from the view.
void PreviewWindow::setCurrentPage(int index)
{
    if (index >= m_run.pagesKnown())
        m_run.ensurePage(index);
    m_view->setPage(index);
    m_scroll->verticalScrollBar()->setValue(0);
    updateControls();
}

void PreviewWindow::setZoomMode(ZoomMode mode, double factor)
{
    m_zoomMode = mode;
    m_zoomFactor = factor;
    applyZoom();
}

// Turns the zoom mode into a factor for the view. Example for page width: at 4 pixels per mm a 210
// mm page is 840 pixels wide; a viewport of 868 leaves 840 after the margin, a hidden scroll bar
// of 16 leaves 824, and the zoom is about 0.98.
void PreviewWindow::applyZoom()
{
    const QSizeF mm = m_run.laidOut().page.sizeMm();
    const double ppm = m_view->basePixelsPerMm();
    // Room inside the scroll area, less the grey margin the view keeps.
    const QSize room = m_scroll->viewport()->size() - QSize(24 + 4, 24 + 4);
    double zoom = m_zoomFactor;
    if (m_zoomMode == ZoomMode::PageWidth) {
        // A page fitted to the width is taller than the room: keep the
        // vertical scroll bar's place free.
        const int bar = m_scroll->verticalScrollBar()->isVisible()
                            ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // A visible bar has already narrowed the viewport, so only a hidden one is subtracted.
        // Otherwise its appearance would change the zoom, and the resize would come back here
        // through eventFilter().
        zoom = (room.width() - bar) / (mm.width() * ppm);
    }
    else if (m_zoomMode == ZoomMode::WholePage)
        zoom = std::min(room.width() / (mm.width() * ppm), room.height() / (mm.height() * ppm));
    m_view->setZoom(zoom);
}

void PreviewWindow::updateControls()
{
    const int count = m_run.pagesKnown();
    // A walking run has at least the page it is filling still to come.
    const bool counting = m_run.isWalking();
    // Stopping here covers every way a walk can end, be it a slice, a jump to the last page or
    // report().
    if (!counting)
        m_layOutTimer->stop();
    const int page = m_view->page();
    // Without the blocker, setRange() and setValue() could call setCurrentPage() through
    // valueChanged, which comes back here and also scrolls the page to its top.
    const QSignalBlocker block(sePage);
    // With 12 pages known the range is 1 to 99999 while the walk goes on and 1 to 12 once it is
    // over. A finished report without pages gets 0 to 0.
    sePage->setRange(count > 0 ? 1 : 0, counting ? kUncountedPages : count);
    sePage->setValue(page + 1);
    lPageCount->setText(counting ? QStringLiteral("из %1…").arg(count)
                                 : QStringLiteral("из %1").arg(count));
    lPageCount->setToolTip(counting ? QStringLiteral("Страницы еще считаются") : QString());
    bFirst->setEnabled(page > 0);
    bPrior->setEnabled(page > 0);
    bNext->setEnabled(counting || page + 1 < count);
    bLast->setEnabled(counting || page + 1 < count);
}

void PreviewWindow::bFirstClick() { setCurrentPage(0); }

void PreviewWindow::bPriorClick() { setCurrentPage(currentPage() - 1); }

// On the last page known so far this makes setCurrentPage() lay out the following one.
void PreviewWindow::bNextClick() { setCurrentPage(currentPage() + 1); }

// report() finishes the walk first, so the count used is the final one.
void PreviewWindow::bLastClick() { setCurrentPage(report().pageCount() - 1); }

// Created at first use and then kept, so what the user picks in page set-up is still in force when
// printing. The report's paper and title are copied in only at creation.
QPrinter& PreviewWindow::printer()
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setPageLayout(m_run.laidOut().page.pageLayout());
        m_printer->setDocName(m_run.laidOut().title);
    }
    return *m_printer;
}

void PreviewWindow::bPageSetupClick()
{
    QPrinter& p = printer();
    if (!PreviewHooks::pageSetupDialog || !PreviewHooks::pageSetupDialog(this, p))
        return;
    // The paper may have changed: cut the pages anew, keeping the margins.
    const PageSetup current = m_run.laidOut().page;
    // Paper and orientation come from the printer, the margins from the report, because the report
    // paints its own.
    const PageSetup chosen = PageSetup::fromPageLayout(p.pageLayout(), current.marginsMm());
    if (!(chosen == current)) {
        m_run.setPageSetup(chosen);
        // Larger paper may need fewer pages for the same bands: if five pages shrink to three
        // while index 4 is shown, a walking run lays out more records to reach it again.
        m_run.ensurePage(currentPage());
        m_view->reportChanged();
        // The fitting zooms depend on the page size in mm, which has just changed.
        applyZoom();
        updateControls();
    }
}

void PreviewWindow::bPrintClick()
{
    QPrinter& p = printer();
    if (!PreviewHooks::printDialog || !PreviewHooks::printDialog(this, p))
        return;
    // The report is completed only after the dialog is accepted, so cancelling does not cost a
    // full lay-out.
    if (!ReportPrinter::print(report(), p) && PreviewHooks::errorReporter)
        PreviewHooks::errorReporter(this, QStringLiteral("Не удалось напечатать отчет"));
}

QString PreviewWindow::saveFilters()
{
    return QStringLiteral("Документ PDF (*.pdf);;Текстовый файл (*.txt);;"
                          "Файл CSV (*.csv);;Страница HTML (*.htm *.html)");
}

// The suffix is compared in lower case and outranks the fallback: "a.PDF" is written as PDF even
// when CSV was the filter, while "a.dat" takes the fallback.
bool PreviewWindow::saveTo(const QString& path, Format fallback)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    Format format = fallback;
    if (suffix == QLatin1String("pdf"))
        format = Format::Pdf;
    else if (suffix == QLatin1String("txt"))
        format = Format::Text;
    else if (suffix == QLatin1String("csv"))
        format = Format::Csv;
    else if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        format = Format::Html;
    switch (format) {
    case Format::Pdf: return PdfExporter::write(report(), path);
    case Format::Text: return TextExporter::write(report(), path);
    case Format::Csv: return CsvExporter::write(report(), path);
    case Format::Html: return HtmlExporter::write(report(), path);
    }
    return false;
}

void PreviewWindow::bSaveClick()
{
    if (!PreviewHooks::saveFileChooser)
        return;
    QString filter;
    QString path = PreviewHooks::saveFileChooser(this, QStringLiteral("Сохранить отчет"),
                                                 saveFilters(), &filter);
    if (path.isEmpty())
        return;
    const QStringList filters = saveFilters().split(QStringLiteral(";;"));
    // The filter's position doubles as the Format value and as the index into the suffixes, so
    // saveFilters(), the enum and this table must keep one order. The CSV filter is at 2, giving
    // Format::Csv and ".csv"; an unknown or empty filter gives -1, raised to 0, which is PDF.
    const int chosen = std::max(int(filters.indexOf(filter)), 0);
    static const char* const suffixes[] = {".pdf", ".txt", ".csv", ".html"};
    // Only a name with no suffix at all is extended; "v1.2" already has the suffix "2" and stays
    // as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1String(suffixes[chosen]);
    if (!saveTo(path, Format(chosen)) && PreviewHooks::errorReporter)
        PreviewHooks::errorReporter(this, QStringLiteral("Не удалось записать файл ") + path);
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The fitting zooms follow the room the pages actually get.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize
        && m_zoomMode != ZoomMode::Fixed)
        applyZoom();
    // The pages have the focus; their scroll area would take PageUp/PageDown
    // and Ctrl+Home/End for itself, which turn the pages instead.
    if (watched == m_scroll && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        if (key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp
            || (ctrl && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End))) {
            // Handled here and reported as consumed, so the scroll area does not scroll as well.
            // Home and End without Ctrl are left to it.
            keyPressEvent(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Reached from eventFilter() and from keys the child widgets leave unhandled. Whatever is not a
// paging key goes on to QDialog, which keeps Escape closing the window.
void PreviewWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown: bNextClick(); return;
    case Qt::Key_PageUp: bPriorClick(); return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) { bFirstClick(); return; }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) { bLastClick(); return; }
        break;
    default: break;
    }
    QDialog::keyPressEvent(event);
}

} // namespace reportkit
