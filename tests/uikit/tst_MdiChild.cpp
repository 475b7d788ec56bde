// The MDI-child helper and the guarded connect: a child of the frame with a
// fixed size in its centre that frees itself, "post or stay open", the
// activation callback, and handlers whose errors go to the error box.
#include "UikitTestMain.h"

#include "uikit/Handler.h"
#include "uikit/MdiChild.h"
#include "uikit/ScriptedDialogs.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

#include <stdexcept>

using uikit::MdiChild;
using Kind = uikit::ScriptedDialogs::Kind;

namespace {

// A window that posts on close through the helper; `failing` makes the post throw.
class Child : public QWidget {
public:
    // The flag belongs to the test and is read at each close, so a test can change the outcome
    // while the window is open; it must stay alive for as long as the window can be closed.
    explicit Child(bool* failing) : m_failing(failing) { setFixedSize(300, 200); }
    int posts = 0;

protected:
    // The count goes up before the throw, so a refused close is counted as a post too.
    void closeEvent(QCloseEvent* event) override
    {
        MdiChild::closeAfter(event, [this] {
            ++posts;
            if (*m_failing)
                throw std::runtime_error("cannot post");
        });
    }

private:
    bool* m_failing;
};

// A main window with an MDI area as its centre. setCentralWidget() hands the area to the main
// window, which deletes it, so there is no destructor here.
struct Frame {
    Frame()
    {
        main.setCentralWidget(area);
        main.resize(900, 700);
        main.show();
    }
    // Kept apart from the constructor so that a test can put it in QVERIFY; sizes and positions
    // are read only after it has succeeded.
    bool ready() { return QTest::qWaitForWindowExposed(&main); }
    QMainWindow main;
    QMdiArea* area = new QMdiArea;
};

} // namespace

class TestMdiChild : public QObject {
    Q_OBJECT
private slots:
    void a_centred_child_keeps_its_size_and_frees_itself()
    {
        Frame frame;
        QVERIFY(frame.ready());
        bool failing = false;
        QPointer<Child> child = new Child(&failing);
        QMdiSubWindow* sub = MdiChild::show(child, frame.area);
        QVERIFY(sub);
        QCOMPARE(MdiChild::subWindowOf(child), sub);
        QCOMPARE(MdiChild::frameOf(child), frame.area);
        QVERIFY(sub->isVisible());
        // Equal minimum and maximum sizes mean that the frame window can't be resized either.
        QCOMPARE(sub->minimumSize(), sub->maximumSize());
        const QRect area = frame.area->viewport()->rect();
        // QRect::center() rounds to whole pixels, for instance x = 149 for a width of 300 starting
        // at 0, so one pixel of difference is allowed.
        QVERIFY(qAbs(sub->geometry().center().x() - area.center().x()) <= 1);
        QVERIFY(qAbs(sub->geometry().center().y() - area.center().y()) <= 1);
        // No maximize button: the design's fixed border.
        QVERIFY(!(sub->windowFlags() & Qt::WindowMaximizeButtonHint));
        sub->close();
        // Deletion is deferred to the event loop, so the check has to wait for it.
        QTRY_VERIFY(child.isNull());
    }

    // The close starts from the inner widget, not from its frame window as in the test above, and
    // both must go.
    void a_window_closing_itself_takes_its_frame_window_along()
    {
        Frame frame;
        QVERIFY(frame.ready());
        bool failing = false;
        QPointer<Child> child = new Child(&failing);
        QPointer<QMdiSubWindow> sub = MdiChild::show(child, frame.area);
        QVERIFY(child->close());
        QTRY_VERIFY(child.isNull());
        QTRY_VERIFY(sub.isNull());
        QVERIFY(frame.area->subWindowList().isEmpty());
        // A refused close keeps both.
        failing = true;
        // Takes the error of the failing post, which would otherwise open a real box and block the
        // test.
        uikit::ScriptedDialogs dialogs;
        child = new Child(&failing);
        sub = MdiChild::show(child, frame.area);
        QVERIFY(!child->close());
        // Carries out pending deferred deletions now; without this, a window wrongly marked for
        // deletion would still look alive in the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(child && sub);
        failing = false;
    }

    void a_failing_post_keeps_the_window_open()
    {
        uikit::ScriptedDialogs dialogs;
        Frame frame;
        QVERIFY(frame.ready());
        bool failing = true;
        QPointer<Child> child = new Child(&failing);
        QMdiSubWindow* sub = MdiChild::show(child, frame.area);
        QVERIFY(!sub->close());
        QVERIFY(child);
        QCOMPARE(child->posts, 1);
        QCOMPARE(dialogs.calls(Kind::Error).size(), 1);
        QCOMPARE(dialogs.calls(Kind::Error).first().text, QStringLiteral("cannot post"));
        failing = false;
        // The same window closes once the post succeeds, so the refusal left it usable.
        QVERIFY(sub->close());
        QTRY_VERIFY(child.isNull());
    }

    void activation_runs_the_callback_each_time()
    {
        Frame frame;
        QVERIFY(frame.ready());
        bool failing = false;
        int activations = 0;
        auto* first = new Child(&failing);
        MdiChild::show(first, frame.area, MdiChild::Centred, [&activations] { ++activations; });
        QTRY_COMPARE(activations, 1);  // shown: activated once
        auto* second = new Child(&failing);
        MdiChild::show(second, frame.area, MdiChild::FramePlaced);
        // Waits until the second window is really active before checking that the count is still
        // 1; checked earlier, a late extra callback could be missed.
        QTRY_VERIFY(frame.area->activeSubWindow() == MdiChild::subWindowOf(second));
        QCOMPARE(activations, 1);
        // Going back to the first window is a new activation, so its callback runs again and the
        // count becomes 2.
        frame.area->setActiveSubWindow(MdiChild::subWindowOf(first));
        QTRY_COMPARE(activations, 2);
    }

    void alone_the_window_frees_itself()
    {
        bool failing = false;
        QPointer<Child> child = new Child(&failing);
        // Without an area there is no frame window to return, so the result is null and the widget
        // stays a window of its own.
        QVERIFY(!MdiChild::add(child, nullptr));
        MdiChild::show(child.data());
        QVERIFY(QTest::qWaitForWindowExposed(child));
        QVERIFY(child->close());
        QTRY_VERIFY(child.isNull());
    }

    // click() calls the slot directly from the test, not through event delivery. An exception not
    // caught by uikit::on would therefore come out in the test itself instead of reaching the
    // error box.
    void a_handler_error_goes_to_the_error_box()
    {
        uikit::ScriptedDialogs dialogs;
        QPushButton button;
        int runs = 0;
        uikit::on(&button, &QPushButton::clicked, &button, [&runs] {
            ++runs;
            throw std::runtime_error("handler failed");
        });
        button.click();
        button.click();
        QCOMPARE(runs, 2);
        QCOMPARE(dialogs.calls(Kind::Error).size(), 2);
    }
};

UIKIT_TEST_MAIN(TestMdiChild)
#include "tst_MdiChild.moc"
