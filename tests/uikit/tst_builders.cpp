// The control builders: where they put a caption and a "..." button, which
// hints a navigator keeps, and that each control is bound as asked.
#include "UikitTestMain.h"

#include "dbkit/DataSource.h"
#include "uikit/Controls.h"
#include "uikit/DbEdit.h"
#include "uikit/DbLookupComboBox.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using uikit::Controls;
using uikit::DbNavigator;

class TestBuilders : public QObject {
    Q_OBJECT
private slots:
    // The rectangle passed in is that of the box alone, as left, top, width and height. The
    // caption is placed outside it, sharing the left edge and ending above the box's top at 40, so
    // a layout has to leave room there.
    void a_caption_stands_above_its_box()
    {
        QWidget page;
        dbkit::DataSource source;
        const auto [label, edit] =
            Controls::labelledEdit(&page, "Заголовок", &source, "NAME_BOOK", "Название книги", {8, 40, 200, 21});
        QCOMPARE(label->text(), QStringLiteral("Заголовок"));
        QCOMPARE(label->parentWidget(), &page);
        QCOMPARE(label->geometry().left(), 8);
        QVERIFY(label->geometry().bottom() < edit->geometry().top());
        QCOMPARE(edit->geometry(), QRect(8, 40, 200, 21));
        QCOMPARE(edit->dataSource(), &source);
        QCOMPARE(edit->fieldName(), QStringLiteral("NAME_BOOK"));
        QCOMPARE(edit->toolTip(), QStringLiteral("Название книги"));
    }

    void the_dots_button_follows_its_box()
    {
        QWidget page;
        dbkit::DataSource books, years;
        // The braces name the list side: its data source, the key field matched against the book's
        // CODE_YEAR, and the field shown to the user.
        const auto [box, dots] = Controls::lookupBoxWithDots(&page, &books, "CODE_YEAR", {&years, "CODE_YEAR", "YEAR"},
                                                            "Год издания", {10, 20, 80, 21}, "Добавить новый год");
        QCOMPARE(box->listSource(), &years);
        QCOMPARE(box->keyField(), QStringLiteral("CODE_YEAR"));
        QCOMPARE(box->listField(), QStringLiteral("YEAR"));
        QCOMPARE(dots->text(), QStringLiteral("..."));
        QCOMPARE(dots->toolTip(), QStringLiteral("Добавить новый год"));
        QCOMPARE(dots->geometry().top(), 20);
        // QRect::right() is the last pixel inside, 10 + 80 - 1 = 89, so the button starts at 90 or
        // beyond.
        QVERIFY(dots->geometry().left() > box->geometry().right());
        // A square with the height of the box, 21.
        QCOMPARE(dots->size(), QSize(21, 21));
        QCOMPARE(dots->cursor().shape(), Qt::PointingHandCursor);
    }

    void a_navigator_keeps_the_default_hints_unless_told()
    {
        QWidget page;
        // Two buttons are asked for but only one hint is given, so one navigator shows both the
        // replaced and the default hint. The trailing space in the text must survive.
        DbNavigator* n = Controls::navigator(&page, nullptr, DbNavigator::First | DbNavigator::Prior,
                                             {{DbNavigator::Prior, QStringLiteral("Предыдущая запись ")}});
        QCOMPARE(n->hint(DbNavigator::Prior), QStringLiteral("Предыдущая запись "));
        QCOMPARE(n->hint(DbNavigator::First), DbNavigator::defaultHint(DbNavigator::First));
        // The page is never shown, so isVisible() would be false for both buttons; isVisibleTo()
        // tells whether a button would appear once its navigator does.
        QVERIFY(!n->button(DbNavigator::Next)->isVisibleTo(n));
        QVERIFY(n->button(DbNavigator::First)->isVisibleTo(n));
    }
};

UIKIT_TEST_MAIN(TestBuilders)
#include "tst_builders.moc"
