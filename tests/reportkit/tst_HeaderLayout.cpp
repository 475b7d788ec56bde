/*
 * Feeds column widths, caption spans and a number of levels to the header layout and compares the
 * level heights and cell rectangles that come back. One test body runs all the data rows. A span
 * reads as first column, last column, first level, last level and the height its caption needs,
 * and the rectangles are expected in the order of the spans.
 */
#include "reportkit/HeaderLayout.h"

#include <QTest>

using reportkit::HeaderLayout;
using Span = HeaderLayout::Span;
using Spans = QList<Span>;
using Doubles = QList<double>;
using Rects = QList<QRectF>;

Q_DECLARE_METATYPE(Spans)

class TstHeaderLayout : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
};

void TstHeaderLayout::layout_data()
{
    QTest::addColumn<Doubles>("widths");
    QTest::addColumn<Spans>("spans");
    QTest::addColumn<int>("levels");
    QTest::addColumn<Doubles>("levelHeights");
    QTest::addColumn<Rects>("rects");

    // Minimum level height 5 throughout.
    QTest::newRow("one level, tallest caption wins")
        << Doubles{10, 20} << Spans{{0, 0, 0, 0, 4}, {1, 1, 0, 0, 9}} << 1 << Doubles{9}
        << Rects{{0, 0, 10, 9}, {10, 0, 20, 9}};

    // "Название" over both levels; "Класс. индекс" above "осн." and "доп.".
    QTest::newRow("group over two columns, upper half")
        << Doubles{68, 15, 14}
        << Spans{{0, 0, 0, 1, 5}, {1, 2, 0, 0, 5}, {1, 1, 1, 1, 5}, {2, 2, 1, 1, 5}} << 2
        << Doubles{5, 5}
        << Rects{{0, 0, 68, 10}, {68, 0, 29, 5}, {68, 5, 15, 5}, {83, 5, 14, 5}};

    // The first caption needs 16 over two levels that give 5 + 5 = 10. The missing 6 is shared
    // equally, so each level becomes 8.
    QTest::newRow("deep caption lacking room grows its levels evenly")
        << Doubles{10, 10} << Spans{{0, 0, 0, 1, 16}, {1, 1, 0, 0, 5}, {1, 1, 1, 1, 5}} << 2
        << Doubles{8, 8} << Rects{{0, 0, 10, 16}, {10, 0, 10, 8}, {10, 8, 10, 8}};

    // The lower level is already 7 high for its own caption, so the two levels give 5 + 7 = 12,
    // more than the 8 needed.
    QTest::newRow("deep caption that fits changes nothing")
        << Doubles{10, 10} << Spans{{0, 0, 0, 1, 8}, {1, 1, 0, 0, 5}, {1, 1, 1, 1, 7}} << 2
        << Doubles{5, 7} << Rects{{0, 0, 10, 12}, {10, 0, 10, 5}, {10, 5, 10, 7}};

    // Four levels as in the summary book: a top group over groups, a
    // subgroup, and leaf cells reaching up to different levels.
    QTest::newRow("four levels with mixed reach")
        << Doubles{10, 10, 10, 10}
        << Spans{{0, 3, 0, 0, 5}, {0, 1, 1, 1, 5}, {0, 0, 2, 3, 5}, {1, 1, 2, 2, 10},
                 {1, 1, 3, 3, 5}, {2, 3, 1, 3, 20}}
        << 4 << Doubles{5, 5, 10, 5}
        << Rects{{0, 0, 40, 5}, {0, 5, 20, 5}, {0, 10, 10, 15}, {10, 10, 10, 10},
                 {10, 20, 10, 5}, {20, 5, 20, 20}};

    // The span names columns 0 to 3 where there is just one, so its width stops at 10.
    QTest::newRow("span beyond the columns is clipped to them")
        << Doubles{10} << Spans{{0, 3, 0, 0, 5}} << 1 << Doubles{5} << Rects{{0, 0, 10, 5}};
}

void TstHeaderLayout::layout()
{
    QFETCH(Doubles, widths);
    QFETCH(Spans, spans);
    QFETCH(int, levels);
    QFETCH(Doubles, levelHeights);
    QFETCH(Rects, rects);
    const HeaderLayout::Geometry g = HeaderLayout::layout(widths, spans, levels, 5);
    QCOMPARE(g.levelHeights, levelHeights);
    QCOMPARE(g.cellRects, rects);
    double total = 0;
    // The total follows from the expected levels, so it is summed here instead of being one more
    // column to keep in step.
    for (double h : levelHeights)
        total += h;
    QCOMPARE(g.height, total);
}

QTEST_APPLESS_MAIN(TstHeaderLayout)
#include "tst_HeaderLayout.moc"
