// The default error handler: errors escaping event delivery reach the error
// box through Dialogs and the program goes on; the scripted dialogs double;
// the Windows file filter form.
#include "UikitTestMain.h"

#include <QDate>

#include "dbkit/Error.h"
#include "uikit/ScriptedDialogs.h"
#include "uikit/StandardDialogs.h"

#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>

using uikit::ScriptedDialogs;
using Kind = uikit::ScriptedDialogs::Kind;

namespace {

// The ways a handler can fail, as a type of its own so that a data row can carry it and one test
// body can serve all three.
enum class Thrown { DbError, StdError, Abort };

// Turns the row's value into a real C++ exception. Each enumerator has a case that throws, so
// control never comes back to the caller and a new enumerator needs its own case.
void raise(Thrown what)
{
    switch (what) {
    case Thrown::DbError: throw dbkit::Error(QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint"));
    case Thrown::StdError: throw std::runtime_error("disk full");
    case Thrown::Abort: throw uikit::Abort();
    }
}

} // namespace

// Lets addColumn and QFETCH carry the enum through the meta-type system. The macro specialises a
// Qt template, so it has to stand at global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(Thrown)

class TestApplication : public QObject {
    Q_OBJECT
private slots:
    // Context and source text together are the look-up key of a Qt translation, so the ampersand
    // of a menu text belongs to the key as well as to the result.
    void qt_speaks_russian_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("russian");
        QTest::newRow("file dialog") << "QFileDialog" << "&Open" << "&Открыть";
        QTest::newRow("cancel button") << "QPlatformTheme" << "Cancel" << "Отмена";
        QTest::newRow("context menu") << "QLineEdit" << "&Copy" << "&Копировать";
        QTest::newRow("file kind in the file dialog") << "QAbstractFileIconProvider" << "Folder" << "Папка";
    }
    void qt_speaks_russian()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, russian);
        // translate() gives back the source text when it finds no translation, so a missing
        // catalogue shows up here as English against Russian.
        QCOMPARE(QCoreApplication::translate(context.toLatin1(), source.toLatin1()), russian);
    }

    // Whatever the system's locale (the tests run under C), the program
    // writes numbers, dates and sizes the Russian way.
    void numbers_dates_and_sizes_are_russian()
    {
        const QLocale locale;
        QCOMPARE(locale.language(), QLocale::Russian);
        // The thousands separator is a no-break space (U+00A0); an ordinary space between 95 and
        // 354 would not compare equal.
        QCOMPARE(locale.toString(95354), QStringLiteral("95\u00a0354"));
        QCOMPARE(locale.toString(QDate(2027, 1, 3), QLocale::ShortFormat), QStringLiteral("03.01.2027"));
        // The file dialog's dates follow the system's locale: the program's own.
        QCOMPARE(QLocale::system().language(), QLocale::Russian);
        QCOMPARE(QLocale::system().toString(QDate(2027, 1, 3), QLocale::ShortFormat), QStringLiteral("03.01.2027"));
        // asprintf formats by the C locale whatever the default is: 1.5 keeps its point here,
        // where the Russian locale would write a comma.
        QCOMPARE(QString::asprintf("%.1f", 1.5), QStringLiteral("1.5"));
    }

    void a_handler_error_is_shown_and_the_program_goes_on_data()
    {
        QTest::addColumn<Thrown>("thrown");
        QTest::addColumn<QString>("shown");
        QTest::newRow("database error") << Thrown::DbError
                                        << QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint");
        QTest::newRow("std::exception") << Thrown::StdError << QStringLiteral("disk full");
        // An empty text marks the row that expects no box.
        QTest::newRow("abort is silent") << Thrown::Abort << QString();
    }
    // Clicks twice with a handler that throws each time: the second click counts only if the first
    // exception was caught on its way out of event delivery.
    void a_handler_error_is_shown_and_the_program_goes_on()
    {
        QFETCH(Thrown, thrown);
        QFETCH(QString, shown);
        ScriptedDialogs dialogs;
        QPushButton button(QStringLiteral("Внести в книгу"));
        int clicks = 0;
        QObject::connect(&button, &QPushButton::clicked, [&] {
            ++clicks;
            raise(thrown);
        });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));

        // mouseClick delivers the events before it returns, so the handler has run and any error
        // is recorded without waiting.
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);

        QCOMPARE(clicks, 2);
        const auto errors = dialogs.calls(Kind::Error);
        // For the silent row the whole call list must be empty, not just the errors: no other kind
        // of dialog may replace the error box.
        if (shown.isEmpty()) {
            QVERIFY(dialogs.calls().isEmpty());
            return;
        }
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errors[0].caption, QStringLiteral("Ошибка"));
        QCOMPARE(errors[0].text, shown);
    }

    void an_error_in_a_timer_slot_is_shown()
    {
        ScriptedDialogs dialogs;
        // The timer fires only when events are processed, which QTRY_COMPARE does while it polls.
        // This raises the error outside any widget's event.
        QTimer::singleShot(0, [] { raise(Thrown::DbError); });
        QTRY_COMPARE(dialogs.count(Kind::Error), 1);
    }

    void guarded_reports_and_tells_whether_it_succeeded()
    {
        ScriptedDialogs dialogs;
        uikit::Application::setErrorCaption(QStringLiteral("Shelfwise"));
        const bool failed = uikit::guarded([] { raise(Thrown::DbError); });
        const bool ran = uikit::guarded([] {});
        // The caption is shared by the whole program, so it is put back before the checks: a
        // failing QVERIFY leaves the function at once, and later tests expect the usual caption.
        uikit::Application::setErrorCaption(QStringLiteral("Ошибка"));
        QVERIFY(!failed);
        QVERIFY(ran);
        QCOMPARE(dialogs.count(Kind::Error), 1);
        QCOMPARE(dialogs.calls()[0].caption, QStringLiteral("Shelfwise"));
    }

    void scripted_dialogs_answer_in_order_and_restore_on_exit()
    {
        ScriptedDialogs outer;
        {
            // While it lives, the inner double takes the calls instead of the outer one; the end
            // of this block hands them back.
            ScriptedDialogs inner;
            inner.answerConfirm(true);
            inner.answerOpenFile(QStringLiteral("/tmp/a.bmp"));
            inner.answerPassword(QStringLiteral("masterkey"));
            auto& d = uikit::Dialogs::instance();
            QVERIFY(d.confirm(nullptr, QStringLiteral("Подтверждение"), QStringLiteral("Удалить запись?")));
            // The single scripted answer went to the call before, so this one falls back to false.
            QVERIFY(!d.confirm(nullptr, QString(), QStringLiteral("unscripted: the cautious answer")));
            QCOMPARE(d.openFile(nullptr, QString(), QStringLiteral("Bitmaps (*.bmp)|*.bmp")), QStringLiteral("/tmp/a.bmp"));
            QCOMPARE(d.openFile(nullptr, QString(), QString()), QString());
            QCOMPARE(d.password(nullptr, QStringLiteral("c:\\base.gdb"), QStringLiteral("sysdba")),
                     std::optional<QString>(QStringLiteral("masterkey")));
            // With no answer left, the password is nullopt, which callers can tell from an empty
            // password.
            QCOMPARE(d.password(nullptr, QString(), QString()), std::nullopt);
            QCOMPARE(inner.count(Kind::Confirm), 2);
            // A password request is recorded with the database as caption and the user as text.
            QCOMPARE(inner.calls(Kind::Password)[0].caption, QStringLiteral("c:\\base.gdb"));
            QCOMPARE(inner.calls(Kind::Password)[0].text, QStringLiteral("sysdba"));
        }
        // The instance is fetched again because the reference taken in the block belonged to the
        // inner double. That this message is the outer's first call shows that none of the inner
        // ones reached it.
        uikit::Dialogs::instance().message(nullptr, QStringLiteral("Ошибка "), QStringLiteral("Нет файла"));
        QCOMPARE(outer.count(Kind::Message), 1);
        QCOMPARE(outer.calls()[0].caption, QStringLiteral("Ошибка "));
    }

    void menu_shortcuts_work_in_a_one_line_box_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("toMenu");
        QTest::newRow("Ctrl+E, not the end of the line") << int(Qt::Key_E) << true;
        QTest::newRow("Ctrl+K, not cutting the rest") << int(Qt::Key_K) << true;
        QTest::newRow("Ctrl+A selects all in the box") << int(Qt::Key_A) << false;
        QTest::newRow("Ctrl+C stays with the box") << int(Qt::Key_C) << false;
    }
    void menu_shortcuts_work_in_a_one_line_box()
    {
        QFETCH(int, key);
        QFETCH(bool, toMenu);
        QWidget window;
        auto* edit = new QLineEdit(QStringLiteral("текст"), &window);
        auto* action = new QAction(&window);
        action->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key(key)));
        // A shortcut works only for an action attached to a widget, here the window holding the
        // box.
        window.addAction(action);
        int triggered = 0;
        connect(action, &QAction::triggered, &window, [&] { ++triggered; });
        window.show();
        // Window shortcuts are matched only in the active window, so being exposed is not enough.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        // Position 2 of 5 makes an editing key visible: moving to the end would give 5, cutting
        // the rest would leave two letters.
        edit->setCursorPosition(2);
        QTest::keyClick(edit, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(triggered, toMenu ? 1 : 0);
        if (key == Qt::Key_A)
            QCOMPARE(edit->selectedText(), QStringLiteral("текст"));
        if (toMenu) {
            QCOMPARE(edit->text(), QStringLiteral("текст"));
            QCOMPARE(edit->cursorPosition(), 2);
        }
    }

    void enter_answers_a_question_by_its_default_data()
    {
        QTest::addColumn<bool>("defaultNo");
        QTest::newRow("confirm: Да") << false;
        QTest::newRow("confirmNo: Нет") << true;
    }
    void enter_answers_a_question_by_its_default()
    {
        QFETCH(bool, defaultNo);
        QString defaultButton;
        // The question blocks in its own event loop, so the key press is queued beforehand and
        // runs once the box is up. The locals captured by reference are still alive then.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key_Return);
        });
        uikit::StandardDialogs dialogs;
        const QString caption = QStringLiteral("Взять в каталог");
        const QString text = QStringLiteral("Книга уже есть в каталоге. Внести ещё одну запись?");
        const bool yes = defaultNo ? dialogs.confirmNo(nullptr, caption, text) : dialogs.confirm(nullptr, caption, text);
        QCOMPARE(defaultButton, defaultNo ? QStringLiteral("Нет") : QStringLiteral("Да"));
        // Enter on "Да" gives true and on "Нет" false, so the answer is the opposite of defaultNo.
        QCOMPARE(yes, !defaultNo);
    }

    // Shows an ordinary window and one that stays on top, then opens a box without an owner: the
    // box must take the second as parent, or it could open hidden beneath it.
    void an_unowned_box_opens_over_a_window_that_stays_on_top()
    {
        QWidget plain;
        plain.show();
        QWidget onTop(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
        onTop.show();
        QWidget* owner = nullptr;
        QString button;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            owner = box->parentWidget();
            button = box->buttons().value(0) ? box->buttons().value(0)->text() : QString();
            // Ends the box's event loop so that error() can return; owner and button text are read
            // first, while the box surely exists.
            box->accept();
        });
        uikit::StandardDialogs().error(nullptr, QStringLiteral("Ошибка"),
                                       QStringLiteral("Файл настройки /x/shelfwise.ini не найден"));
        QCOMPARE(owner, &onTop);
        QCOMPARE(button, QStringLiteral("OK"));
    }

    void file_filters_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("qt");
        // The description already shows its pattern, so it is not added again; the bare
        // description in the next row gets it in brackets, with semicolons turned into spaces.
        QTest::newRow("windows, description with patterns") << "Bitmaps (*.bmp)|*.bmp" << "Bitmaps (*.bmp)";
        QTest::newRow("windows, bare description") << "Документы|*.doc;*.rtf" << "Документы (*.doc *.rtf)";
        // Bars separate both descriptions from patterns and entries from each other, so four parts
        // make two entries, joined by Qt's double semicolon.
        QTest::newRow("windows, two entries") << "Text (*.txt)|*.txt|All|*.*" << "Text (*.txt);;All (*.*)";
        QTest::newRow("qt form unchanged") << "Images (*.png *.bmp)" << "Images (*.png *.bmp)";
        QTest::newRow("none") << "" << "";
    }
    void file_filters()
    {
        QFETCH(QString, given);
        QFETCH(QString, qt);
        QCOMPARE(uikit::qtFileFilter(given), qt);
    }
};

// The application is built before the test object and outlives it, as widgets need one to exist.
UIKIT_TEST_MAIN(TestApplication)
#include "tst_Application.moc"
