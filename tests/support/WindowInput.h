#pragma once
// What window tests do with controls as a librarian would: type text key by
// key (Cyrillic included: keyClicks takes Latin-1 only), click a grid cell,
// read what a grid shows.

#include "uikit/DbGrid.h"

#include <QAbstractItemModel>
#include <QtTest>

inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

inline void clickCell(uikit::DbGrid* grid, int row, int column = 0)
{
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

// The texts a grid shows in one column, all rows fetched.
inline QStringList columnTexts(uikit::DbGrid* grid, int column = 0)
{
    QStringList result;
    QAbstractItemModel* m = grid->model();
    while (m->canFetchMore(QModelIndex()))
        m->fetchMore(QModelIndex());
    for (int r = 0; r < m->rowCount(); ++r)
        result << m->index(r, column).data().toString();
    return result;
}
