/*
 * Drives the preview window as a user would, finding its controls by object name, clicking and
 * typing, then checking the current page, zoom, written files and record source. The window gets
 * either a report prepared in full or a run still walking its source, and the lazy tests hold the
 * second to the results of the first. PreviewHooks replaces the dialogs and is shared state, so
 * init installs hooks that cancel or fail and cleanup restores the defaults. The source is a
 * member because a started run goes on reading it after the helper that made it has returned.
 */
#include "SampleReport.h"

#include "reportkit/PageView.h"
#include "reportkit/PreviewHooks.h"
#include "reportkit/PreviewWindow.h"
#include "reportkit/TextExporter.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace reportkit;

// The tests run in the order of their slots and share m_dir, so files that one leaves there are
// visible to those after it.
class TstPreviewWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void navigatesPages();
    void zoomModes();
    void pageIsPaintedOnTheSheet();
    void savesEveryFormat_data();
    void savesEveryFormat();
    void cancelledSaveWritesNothing();
    void failedSaveIsReported();
    void printsThroughTheDialogHook();
    void pageSetupRepaginates();
    void previewReturnsWhenClosed();
    void lazyPreviewPagesAsTheFullOne();
    void lazyPreviewGoesToATypedPage();
    void keysTurnPagesFromTheStart();
    void lazyPreviewCountsWhileIdle();
    void lazyPreviewSavesAndPrintsEveryPage();
    void closingALazyPreviewLeavesTheSourceAtItsEnd();

private:
    ReportRun started(int rows);
    PreparedReport prepared(int rows);
    QTemporaryDir m_dir;
    MemoryRecordSource m_source;
    Report m_report;
};

void TstPreviewWindow::init()
{
    // An error no test expected counts as a failure. QFAIL returns from this lambda alone, so the
    // test body runs on, already marked as failed.
    PreviewHooks::errorReporter = [](QWidget*, const QString& m) { QFAIL(qPrintable(m)); };
    // The dialogs answer as if cancelled, so a test never blocks on a modal window by accident. A
    // test that needs an accepted dialog installs its own hook.
    PreviewHooks::printDialog = [](QWidget*, QPrinter&) { return false; };
    PreviewHooks::pageSetupDialog = [](QWidget*, QPrinter&) { return false; };
    PreviewHooks::saveFileChooser = [](QWidget*, const QString&, const QString&, QString*) {
        return QString();
    };
}

// Some tests install lambdas that capture their locals by reference, so the hooks must not outlive
// the test. Qt Test calls this after a failed test too.
void TstPreviewWindow::cleanup() { PreviewHooks::restoreDefaults(); }

PreparedReport TstPreviewWindow::prepared(int rows)
{
    m_source = sample::books(rows);
    // Starting from a fresh Report matters because some tests call prepared and then started, each
    // of which builds the report again.
    m_report = Report();
    sample::build(m_report, &m_source);
    return m_report.prepare();
}

// The run returned may still be reading m_source, so calling started or prepared again while it is
// in use would change the records under it.
ReportRun TstPreviewWindow::started(int rows)
{
    m_source = sample::books(rows);
    m_report = Report();
    sample::build(m_report, &m_source);
    return m_report.start();
}

template <class T> static T* child(QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    // Callers use the result at once, so a missing child ends the program with its name. QVERIFY
    // cannot serve here, as it expands to a return without a value.
    if (!c)
        qFatal("no child %s", name);
    return c;
}

void TstPreviewWindow::navigatesPages()
{
    PreviewWindow w(prepared(200));
    const int pages = w.report().pageCount();
    // The steps below need a page 3 to type into the spin box.
    QVERIFY(pages >= 3);
    w.show();
    auto* sePage = child<QSpinBox>(w, "sePage");
    QCOMPARE(w.currentPage(), 0);
    QVERIFY(!child<QToolButton>(w, "bPrior")->isEnabled());
    QTest::mouseClick(child<QToolButton>(w, "bNext"), Qt::LeftButton);
    QCOMPARE(w.currentPage(), 1);
    // currentPage counts from 0 and the spin box from 1.
    QCOMPARE(sePage->value(), 2);
    QTest::mouseClick(child<QToolButton>(w, "bLast"), Qt::LeftButton);
    QCOMPARE(w.currentPage(), pages - 1);
    QVERIFY(!child<QToolButton>(w, "bNext")->isEnabled());
    QTest::mouseClick(child<QToolButton>(w, "bPrior"), Qt::LeftButton);
    QCOMPARE(w.currentPage(), pages - 2);
    QTest::mouseClick(child<QToolButton>(w, "bFirst"), Qt::LeftButton);
    QCOMPARE(w.currentPage(), 0);
    sePage->setValue(3);
    QCOMPARE(w.currentPage(), 2);
    sePage->setValue(pages + 5);  // the spin box keeps to the range
    QCOMPARE(w.currentPage(), pages - 1);
}

void TstPreviewWindow::zoomModes()
{
    PreviewWindow w(prepared(10));
    w.resize(800, 900);
    w.show();
    // The fitting modes depend on the size the view really has, which is settled once the window
    // is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* cbZoom = child<QComboBox>(w, "cbZoom");
    cbZoom->setCurrentText("100%");
    QCOMPARE(w.pageView()->zoom(), 1.0);
    const QSize at100 = w.pageView()->pageSizePixels();
    cbZoom->setCurrentText("200%");
    QCOMPARE(w.pageView()->pageSizePixels().width(), 2 * at100.width());
    cbZoom->setCurrentText("Страница целиком");
    QVERIFY(w.pageView()->pageSizePixels().height() < 900);
    cbZoom->setCurrentText("По ширине");
    QVERIFY(w.pageView()->pageSizePixels().width() < 800);
    // A whole A4 sheet less than 900 high is less than 637 wide, so a width over 700 shows that
    // the mode really changed.
    QVERIFY(w.pageView()->pageSizePixels().width() > 700);
}

void TstPreviewWindow::pageIsPaintedOnTheSheet()
{
    PreviewWindow w(prepared(60));
    w.resize(900, 1100);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The spy has to exist before the grab below, which renders the window and so sets off the
    // signal.
    QSignalSpy painted(w.pageView(), &PageView::pagePainted);
    const QImage image = w.grab().toImage();
    QVERIFY(!painted.isEmpty());
    // With this variable naming a directory, the picture is also kept there for a person to look
    // at; the result of the test does not depend on it.
    if (qEnvironmentVariableIsSet("REPORTKIT_SHOTS"))
        image.save(qEnvironmentVariable("REPORTKIT_SHOTS") + "/preview.png");
    const QImage page = w.pageView()->grab().toImage();
    // Something dark was drawn on the white sheet: the text and the frames.
    int dark = 0;
    // Every second pixel both ways is sampled, a quarter of the page. A grey value under 100 of
    // 255 counts as dark, which leaves out the white sheet.
    for (int y = 0; y < page.height(); y += 2)
        for (int x = 0; x < page.width(); x += 2)
            dark += qGray(page.pixel(x, y)) < 100;
    QVERIFY(dark > 500);
}

void TstPreviewWindow::savesEveryFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QByteArray>("start");
    // The first bytes are enough to tell the formats apart: text opens with the title, CSV with
    // the column captions. They also show that no byte order mark precedes the text.
    QTest::newRow("pdf") << "r.pdf" << "" << QByteArray("%PDF");
    QTest::newRow("text") << "r.txt" << "" << QByteArray("Список книг\n");
    QTest::newRow("csv") << "r.csv" << "" << QByteArray("Название,");
    QTest::newRow("html") << "r.html" << "" << QByteArray("<!DOCTYPE html>");
    // The name has no suffix, so the format can come only from the filter reported as selected.
    QTest::newRow("suffix from the chosen filter") << "r" << "Файл CSV (*.csv)"
                                                   << QByteArray("Название,");
}

void TstPreviewWindow::savesEveryFormat()
{
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(QByteArray, start);
    const QString path = m_dir.filePath(name);
    QString offered;
    PreviewHooks::saveFileChooser = [&](QWidget*, const QString&, const QString& filters,
                                        QString* selected) {
        offered = filters;
        // The hook hands back the chosen filter through the pointer, as QFileDialog does. Rows
        // with an empty filter leave it alone, and the suffix of the name decides.
        if (!filter.isEmpty())
            *selected = filter;
        return path;
    };
    PreviewWindow w(prepared(5));
    QTest::mouseClick(child<QToolButton>(w, "bSave"), Qt::LeftButton);
    for (const char* suffix : {"*.pdf", "*.txt", "*.csv", "*.html"})
        QVERIFY(offered.contains(suffix));
    // For the bare name "r" the window must have added ".csv" itself.
    QFile f(QFileInfo(path).suffix().isEmpty() ? path + ".csv" : path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith(start));
    // Two of the data rows write r.csv, so a file left by the first could pass for the output of
    // the second. The next test also expects the directory to be empty.
    QFile::remove(f.fileName());
}

void TstPreviewWindow::cancelledSaveWritesNothing()
{
    PreviewWindow w(prepared(5));
    QTest::mouseClick(child<QToolButton>(w, "bSave"), Qt::LeftButton);
    // This counts on the earlier tests having removed their files, so tests that leave output
    // behind, such as printed.pdf, have to come later.
    QVERIFY(QDir(m_dir.path()).isEmpty());
}

void TstPreviewWindow::failedSaveIsReported()
{
    QString reported;
    // The reporter from init would fail the test, so this one records the message instead.
    PreviewHooks::errorReporter = [&](QWidget*, const QString& m) { reported = m; };
    PreviewHooks::saveFileChooser = [](QWidget*, const QString&, const QString&, QString*) {
        return QStringLiteral("/nonexistent-dir/r.txt");
    };
    PreviewWindow w(prepared(5));
    QTest::mouseClick(child<QToolButton>(w, "bSave"), Qt::LeftButton);
    QCOMPARE(reported, "Не удалось записать файл /nonexistent-dir/r.txt");
}

void TstPreviewWindow::printsThroughTheDialogHook()
{
    const QString out = m_dir.filePath("printed.pdf");
    // The hook sends the print job to a PDF and picks pages 2 to 3, as a user could in the dialog.
    PreviewHooks::printDialog = [&](QWidget*, QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        return true;
    };
    PreviewWindow w(prepared(200));
    QTest::mouseClick(child<QToolButton>(w, "bPrint"), Qt::LeftButton);
    QVERIFY(sample::pdfInfo(out).contains(QRegularExpression("Pages:\\s+2\\n")));
    // Page 1 of the output is page 2 of the report: printing a range keeps the report's own page
    // numbers.
    QVERIFY(sample::pdfText(out, 1).contains("Страница 2"));
    QVERIFY(sample::pdfText(out, 2).contains("Страница 3"));
}

void TstPreviewWindow::pageSetupRepaginates()
{
    PreviewHooks::pageSetupDialog = [](QWidget*, QPrinter& printer) {
        printer.setPageOrientation(QPageLayout::Landscape);
        return true;
    };
    PreviewWindow w(prepared(200));
    const int portraitPages = w.report().pageCount();
    QTest::mouseClick(child<QToolButton>(w, "bPageSetup"), Qt::LeftButton);
    // Turning A4 on its side swaps 210 x 297 for 297 x 210. The lower sheet holds fewer rows, so
    // the page count grows and the spin box must follow it.
    QCOMPARE(w.report().page.sizeMm(), QSizeF(297, 210));
    QVERIFY(w.report().pageCount() > portraitPages);
    QCOMPARE(child<QSpinBox>(w, "sePage")->maximum(), w.report().pageCount());
}

void TstPreviewWindow::previewReturnsWhenClosed()
{
    // Called to fill m_source and m_report; the prepared report itself is not used.
    prepared(3);
    bool shown = false;
    // preview does not return until its window is closed, so the click is queued beforehand and
    // runs from the window's own event loop. The outcome goes into a variable because QVERIFY
    // inside the lambda would leave just the lambda.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<PreviewWindow*>(QApplication::activeModalWidget());
        shown = w != nullptr;
        if (w)
            QTest::mouseClick(child<QToolButton>(*w, "bClose"), Qt::LeftButton);
    });
    m_report.preview();
    QVERIFY(shown);
    QVERIFY(m_source.eof());
}

void TstPreviewWindow::lazyPreviewPagesAsTheFullOne()
{
    // The full count is taken first, since started then refills the source and rebuilds the
    // report.
    const int pages = prepared(400).pageCount();
    PreviewWindow w(started(400));
    w.show();
    auto* lPageCount = w.findChild<QLabel*>();
    // Waiting for events before these checks could let the idle counting finish the walk.
    QVERIFY(w.run().isWalking());
    QCOMPARE(w.run().pagesKnown(), 1);
    // The ellipsis marks a count that is still growing. Next and Last stay enabled for the same
    // reason, though one page is known.
    QCOMPARE(lPageCount->text(), "из 1…");
    QVERIFY(child<QToolButton>(w, "bNext")->isEnabled());
    QVERIFY(child<QToolButton>(w, "bLast")->isEnabled());
    QTest::mouseClick(child<QToolButton>(w, "bNext"), Qt::LeftButton);
    QCOMPARE(w.currentPage(), 1);
    QTest::keyClick(&w, Qt::Key_PageDown);
    QCOMPARE(w.currentPage(), 2);
    QVERIFY(w.run().isWalking());
    // The last page at once: everything is laid out and counted.
    QTest::keyClick(&w, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(w.currentPage(), pages - 1);
    QVERIFY(w.run().isComplete());
    QCOMPARE(lPageCount->text(), QStringLiteral("из %1").arg(pages));
    QVERIFY(!child<QToolButton>(w, "bNext")->isEnabled());
    QVERIFY(!child<QToolButton>(w, "bLast")->isEnabled());
    QCOMPARE(child<QSpinBox>(w, "sePage")->maximum(), pages);
    // Preparing again walks m_source from its start, which is possible because the run has
    // finished with it.
    QCOMPARE(w.report().pages, m_report.prepare().pages);
    QTest::keyClick(&w, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(w.currentPage(), 0);
    QTest::keyClick(&w, Qt::Key_PageUp);
    QCOMPARE(w.currentPage(), 0);
}

// Opened, the pages have the keyboard: PageDown turns the page at once (the
// zoom box, first in the tab order, would take it for itself).
void TstPreviewWindow::keysTurnPagesFromTheStart()
{
    PreviewWindow w(started(400));
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    QVERIFY(!qobject_cast<QComboBox*>(focused));
    // The key goes to the focused widget and not to the window, because where the focus lies is
    // what is being tested. It is looked up again before each later key, as turning a page could
    // move it.
    QTest::keyClick(focused, Qt::Key_PageDown);
    QCOMPARE(w.currentPage(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    QCOMPARE(w.currentPage(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    QCOMPARE(w.currentPage(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(w.currentPage(), w.run().pagesKnown() - 1);
    QVERIFY(w.run().isComplete());
    QCOMPARE(child<QComboBox>(w, "cbZoom")->currentIndex(), 1);  // the zoom untouched
}

void TstPreviewWindow::lazyPreviewGoesToATypedPage()
{
    const int pages = prepared(400).pageCount();
    PreviewWindow w(started(400));
    auto* sePage = child<QSpinBox>(w, "sePage");
    // Page 4 is not laid out yet, so the run must walk on to it, but not to the end of the source.
    sePage->setValue(4);
    QCOMPARE(w.currentPage(), 3);
    QCOMPARE(sePage->value(), 4);
    QVERIFY(w.run().isWalking());
    sePage->setValue(pages + 5);  // past the end: the last page
    QCOMPARE(w.currentPage(), pages - 1);
    QCOMPARE(sePage->value(), pages);
    QCOMPARE(sePage->maximum(), pages);
}

void TstPreviewWindow::lazyPreviewCountsWhileIdle()
{
    const PreparedReport full = prepared(600);
    PreviewWindow w(started(600));
    w.show();
    QVERIFY(w.run().isWalking());
    // Nobody asks for a page here. QTRY_VERIFY keeps the event loop turning, and that is when the
    // window lays out the rest; the reader must still be on the first page afterwards.
    QTRY_VERIFY(!w.run().isWalking());
    QVERIFY(w.run().isComplete());
    QVERIFY(m_source.eof());
    QCOMPARE(w.run().laidOut().pages, full.pages);
    QCOMPARE(w.findChild<QLabel*>()->text(), QStringLiteral("из %1").arg(full.pageCount()));
    QCOMPARE(w.currentPage(), 0);
}

void TstPreviewWindow::lazyPreviewSavesAndPrintsEveryPage()
{
    const PreparedReport full = prepared(200);
    const QString txt = m_dir.filePath("lazy.txt");
    const QString printed = m_dir.filePath("lazy.pdf");
    PreviewHooks::saveFileChooser = [&](QWidget*, const QString&, const QString&, QString*) {
        return txt;
    };
    PreviewHooks::printDialog = [&](QWidget*, QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    };
    {
        // This window and its run are gone before the second call to started refills the source.
        PreviewWindow w(started(200));
        QTest::mouseClick(child<QToolButton>(w, "bSave"), Qt::LeftButton);
    }
    QFile f(txt);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Equality with the full text shows that saving completes the run first instead of writing the
    // pages known so far.
    QCOMPARE(QString::fromUtf8(f.readAll()), TextExporter::toText(full));
    PreviewWindow w(started(200));
    QTest::mouseClick(child<QToolButton>(w, "bPrint"), Qt::LeftButton);
    QVERIFY(sample::pdfInfo(printed).contains(
        QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(full.pageCount()))));
    QVERIFY(sample::pdfText(printed, full.pageCount())
                .contains(QStringLiteral("Страница %1").arg(full.pageCount())));
}

void TstPreviewWindow::closingALazyPreviewLeavesTheSourceAtItsEnd()
{
    prepared(300);
    bool walking = false;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<PreviewWindow*>(QApplication::activeModalWidget());
        // 300 rows are enough for the window to be closed before the walk is done.
        walking = w && w->run().isWalking();
        if (w)
            QTest::mouseClick(child<QToolButton>(*w, "bClose"), Qt::LeftButton);
    });
    m_report.preview();
    QVERIFY(walking);
    // Although the window closed early, preview must take the source to its end before it returns,
    // as it does for a short report.
    QVERIFY(m_source.eof());
}

QTEST_MAIN(TstPreviewWindow)
#include "tst_PreviewWindow.moc"
