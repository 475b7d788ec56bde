/*
 * Tests a report form from construction to closing: its default title and its one empty page when
 * no dataset is set, the source its field elements share with the report, the independence of two
 * forms, deletion on close, and the modal preview. Each test builds its own form, so nothing
 * carries over from one to the next. The close and preview tests also depend on Qt's event
 * handling, which they drive themselves through posted events and a timer.
 */
#include "reportkit/PreviewWindow.h"
#include "reportkit/RecordSource.h"
#include "reports/TfQvickRep.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using reports::TfQvickRep;

class TstTfQvickRep : public QObject {
    Q_OBJECT
private slots:
    void withoutCallerSettingsPrintsBooksTitle();
    void elementsFollowTheReportSource();
    void twoRequestsBuildIndependentForms();
    void closingFreesTheForm();
    void previewReturnsWhenClosed();
};

void TstTfQvickRep::withoutCallerSettingsPrintsBooksTitle()
{
    TfQvickRep form;
    QCOMPARE(form.QuickRep->title(), "Книги");
    QCOMPARE(form.dataset(), nullptr);
    const reportkit::PreparedReport r = form.QuickRep->prepare();
    QCOMPARE(r.pageCount(), 1);
    QCOMPARE(r.details.size(), 0);
}

void TstTfQvickRep::elementsFollowTheReportSource()
{
    TfQvickRep form;
    QVERIFY(form.QuickRep->source());
    for (reportkit::FieldElement* e : {form.QRNAME_BOOK, form.QRPublishing, form.QRIssue,
                                       form.QRYear, form.QRAutor_sign, form.QRINDE_,
                                       form.QRPADDING_INDEX})
        QCOMPARE(e->source(), form.QuickRep->source());
    QCOMPARE(form.QRAutor_sign->fieldName(), "Autor_sign");
    QCOMPARE(form.QRPADDING_INDEX->fieldName(), "PADDING_INDEX");
}

void TstTfQvickRep::twoRequestsBuildIndependentForms()
{
    TfQvickRep first;
    TfQvickRep second;
    first.setTitle("Книги в корзине");
    QCOMPARE(second.QuickRep->title(), "Книги");
    QVERIFY(first.QuickRep != second.QuickRep);
    QVERIFY(first.QuickRep->source() != second.QuickRep->source());
}

void TstTfQvickRep::closingFreesTheForm()
{
    // Made on the heap because closing is expected to delete the form; the QPointer turns null
    // once that has happened.
    QPointer<TfQvickRep> form = new TfQvickRep;
    form->close();
    // A deferred delete waits for an event loop, and none is running inside a test function, so
    // the posted event is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(form.isNull());
}

void TstTfQvickRep::previewReturnsWhenClosed()
{
    TfQvickRep form;
    form.setTitle("Найденные книги");
    QString shownTitle;
    // preview() holds the caller until its window closes, so the step that inspects and closes the
    // window is queued first and runs from the preview's own event loop.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<reportkit::PreviewWindow*>(QApplication::activeModalWidget());
        if (!w)
            return;
        // Copied before the click, since the window may be gone after it.
        shownTitle = w->report().title;
        QTest::mouseClick(w->findChild<QToolButton*>("bClose"), Qt::LeftButton);
    });
    form.preview();
    QCOMPARE(shownTitle, "Найденные книги");
}

QTEST_MAIN(TstTfQvickRep)
#include "tst_TfQvickRep.moc"
