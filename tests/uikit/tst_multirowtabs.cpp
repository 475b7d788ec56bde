// The page control with tabs on several rows: wrapping by width, the current
// row next to the pages, switching by click, by code and by Ctrl+Tab.

#include "uikit/MultiRowTabWidget.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using uikit::MultiRowTabWidget;

namespace {

// Fourteen captions of a real window: they cannot share one row of 560 px.
const QStringList kCaptions{"издательство", "издание", "год издания", "автор", "штрих-код", "инвентарный номер",
                            "рубрика", "серия", "авторский знак", "клас.индекс основной",
                            "клас.индекс дополнительный", "Название", "Аннотация", "Примечание"};

// Filled, sized and shown, as a window shows it.
void fill(MultiRowTabWidget& tabs, int width = 560)
{
    for (const QString& caption : kCaptions)
        tabs.addTab(new QLabel(caption), caption);
    tabs.resize(width, 150);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
}

} // namespace

class MultiRowTabsTest : public QObject {
    Q_OBJECT
private slots:
    void rowsFollowTheWidth_data();
    void rowsFollowTheWidth();
    void theCurrentRowTouchesThePages();
    void switching();
};

void MultiRowTabsTest::rowsFollowTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("oneRow");
    QTest::newRow("narrow") << 560 << false;
    QTest::newRow("wide") << 4000 << true;
}

void MultiRowTabsTest::rowsFollowTheWidth()
{
    QFETCH(int, width);
    QFETCH(bool, oneRow);
    MultiRowTabWidget tabs;
    fill(tabs, width);
    QCOMPARE(tabs.rowCount() == 1, oneRow);
    // Every tab is in sight and inside the control, none overlapping another.
    for (int i = 0; i < tabs.count(); ++i) {
        const QRect r = tabs.tabButton(i)->geometry();
        QVERIFY(tabs.rect().contains(r));
        for (int k = i + 1; k < tabs.count(); ++k)
            QVERIFY(!r.intersects(tabs.tabButton(k)->geometry()));
    }
    QCOMPARE(tabs.tabText(10), QStringLiteral("клас.индекс дополнительный"));
}

void MultiRowTabsTest::theCurrentRowTouchesThePages()
{
    MultiRowTabWidget tabs;
    fill(tabs);
    QVERIFY(tabs.rowCount() > 1);
    const int pagesTop = tabs.currentWidget()->parentWidget()->geometry().top();
    for (int i : {0, 13, 6}) {
        tabs.setCurrentIndex(i);
        QCOMPARE(tabs.tabButton(i)->geometry().bottom() + 1, pagesTop);
        QVERIFY(tabs.tabButton(i)->isChecked());
    }
}

void MultiRowTabsTest::switching()
{
    MultiRowTabWidget tabs;
    fill(tabs);
    QSignalSpy changed(&tabs, &MultiRowTabWidget::currentChanged);
    QCOMPARE(tabs.currentIndex(), 0);
    QTest::mouseClick(tabs.tabButton(3), Qt::LeftButton);
    QCOMPARE(tabs.currentIndex(), 3);
    QCOMPARE(tabs.currentWidget(), tabs.widget(3));
    QTest::mouseClick(tabs.tabButton(3), Qt::LeftButton);  // already current: no change
    QCOMPARE(changed.count(), 1);
    tabs.setFocus();
    QTest::keyClick(&tabs, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(tabs.currentIndex(), 4);
    tabs.setCurrentIndex(0);
    QTest::keyClick(&tabs, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(tabs.currentIndex(), 13);
    tabs.setCurrentIndex(99);  // out of range: nothing
    QCOMPARE(tabs.currentIndex(), 13);
    QCOMPARE(changed.count(), 4);
    QCOMPARE(changed.last().value(0).toInt(), 13);
}

QTEST_MAIN(MultiRowTabsTest)
#include "tst_multirowtabs.moc"
