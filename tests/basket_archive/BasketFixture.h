#pragma once
// A small catalogue for the basket, archive and faculty windows, and the
// windows of any kind opened in a frame on it.

#include "WindowFixture.h"
#include "WindowInput.h"
#include "uikit/DbGrid.h"

#include <QAbstractItemModel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QtTest>

// Физика (10) with every list and an attached document, Алгебра (20) with
// one inventory number, Химия (30) with nothing.
inline const QStringList kBasketSeed = {
    "insert into T_PUBLISHING_HOUSE values (1, 'Наука')",
    "insert into T_ISSUE values (1, '2-е изд.')",
    "insert into T_YEAR values (1, 1999)",
    "insert into T_AUTORS_SIGN values (1, 'И20')",
    "insert into T_AUTORS_SIGN values (2, 'П30')",
    "insert into T_AUTORS values (1, 'Иванов И. И.')",
    "insert into T_AUTORS values (2, 'Петров П. П.')",
    "insert into T_CATEGORY_AUT values (1, 'автор')",
    "insert into T_HEADING values (1, 'Физика')",
    "insert into T_SERIES values (1, 'Библиотека студента')",
    "insert into T_PREDMET values (1, 'Общая физика')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_YEAR, CODE_ISSUE, CODE_AUTOR_SIGN, "
    "AMOUNT_PAGES, SUMMARY, NOTE, INDE_, PADDING_INDEX, AMOUNT_VOLUMES, AMOUNT_COPIES, NAME_DIR) values "
    "(10, 'Физика', 1, 1, 1, 1, 320, 'Учебник', 'ветхая', '22.3', '22.3я73', 'т. 1', 2, 'Basa/10.txt')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_AUTOR_SIGN, AMOUNT_COPIES) values (20, 'Алгебра', 2, 1)",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (30, 'Химия')",
    "insert into T_AUTORS_BOOK values (10, 1, 1)",
    "insert into T_AUTORS_BOOK values (10, 2, 1)",
    "insert into T_BETW_INV_NUMBER values (10, 'И-1')",
    "insert into T_BETW_INV_NUMBER values (10, 'И-2')",
    "insert into T_BETW_INV_NUMBER values (20, 'И-20')",
    "insert into T_BETW_HEADING values (10, 1)",
    "insert into T_BETW_SERIES values (10, 1)",
    "insert into T_BETW_PREDMET values (10, 1)",
};

// Windows of any kind in the frame the main menu would open them in.
class BasketFixture : public WindowFixture<QWidget> {
public:
    explicit BasketFixture(const QStringList& extraSeed = {}) : WindowFixture<QWidget>(kBasketSeed + extraSeed)
    {
        frame = mdiArea();
    }

    // A new window of kind W in the frame, shown and active.
    template <typename W>
    W* open()
    {
        auto* w = new W(frame);
        windows << w;
        activate(w);
        return w;
    }
    void activate(QWidget* window)
    {
        for (QMdiSubWindow* sub : frame->subWindowList())
            if (sub->widget() == window)
                frame->setActiveSubWindow(sub);
        QCoreApplication::processEvents();
    }

    // Deletes a catalogue book the way the card does: into the basket.
    void deleteBook(int code)
    {
        if (!dm->tBooks->locate(QStringLiteral("CODE_BOOK"), code))
            qFatal("no book %d", code);
        dm->tBooks->remove();
    }
    int count(const QString& sql) const { return db.count(sql); }
    // One value, seen by another connection.
    QVariant value(const QString& sql) const
    {
        dbkit::Session& other = db.catalogue.db();
        other.commit();
        QList<QVariantList> rows;
        try {
            rows = other.select(sql);
        } catch (const dbkit::Error& e) {
            qFatal("value failed: %s\n%s", qPrintable(sql), qPrintable(e.message()));
        }
        if (rows.isEmpty())
            qFatal("value failed: %s", qPrintable(sql));
        return rows[0].value(0);
    }

    QMdiArea* frame = nullptr;
};

// The codes of a book list, in its order.
inline QList<int> codes(dbkit::Dataset* list)
{
    QList<int> result;
    if (!list->active())
        return result;
    const int row = list->currentRow();
    for (int i = 0; i < list->recordCount(); ++i)
        result << list->value(i, QStringLiteral("CODE_BOOK")).toInt();
    list->setCurrentRow(row);
    return result;
}

inline QStringList headerTexts(uikit::DbGrid* grid)
{
    QStringList result;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        result << grid->model()->headerData(c, Qt::Horizontal).toString();
    return result;
}
