/*
 * Seeds a small catalogue and gives card tests short access to its book query. The seed puts
 * lookup rows first, then the books, then the rows that link them, so a statement refers only to
 * codes already inserted. Book 10 has authors, numbers, heading and series, while book 30 has
 * little more than a name, which gives tests a full and a bare card. The helpers share dm->tBooks:
 * moveTo sets the row that currentCode and currentTitle then read, and titles puts that row back
 * after its walk.
 */
#pragma once
// A started data module over a fresh catalogue of a few books, the scripted
// dialogs, and catalogue card windows opened on it offscreen.

#include "WindowFixture.h"
#include "WindowInput.h"
#include "catalog/Catalog.h"
#include "uikit/DbEdit.h"
#include "uikit/DbGrid.h"
#include "uikit/DbImage.h"
#include "uikit/DbNavigator.h"
#include "uikit/ScriptedDialogs.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QtTest>

// Books by name: Алгебра (20), Механика (30), Физика (10), Химия (40).
inline const QStringList kCardSeed = {
    "insert into T_PUBLISHING_HOUSE values (1, 'Наука')",
    "insert into T_PUBLISHING_HOUSE values (2, 'Мир')",
    "insert into T_ISSUE values (1, '2-е изд.')",
    "insert into T_YEAR values (1, 1999)",
    "insert into T_YEAR values (2, 2005)",
    "insert into T_AUTORS_SIGN values (1, 'И20')",
    "insert into T_AUTORS values (1, 'Иванов И. И.')",
    "insert into T_AUTORS values (2, 'Петров П. П.')",
    "insert into T_AUTORS values (3, 'Смирнов С. С.')",
    "insert into T_CATEGORY_AUT values (1, 'автор')",
    "insert into T_CATEGORY_AUT values (2, 'ред.')",
    "insert into T_HEADING values (1, 'Физика')",
    "insert into T_SERIES values (1, 'Библиотека студента')",
    "insert into T_SERIES values (2, 'Учебники')",
    "insert into T_PREDMET values (1, 'Общая физика')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_YEAR, CODE_ISSUE, CODE_AUTOR_SIGN, "
    "AMOUNT_PAGES, SUMMARY, NOTE, INDE_, PADDING_INDEX, AMOUNT_VOLUMES, AMOUNT_COPIES) values "
    "(10, 'Физика', 1, 1, 1, 1, 320, 'Учебник', 'ветхая', '22.3', '22.3я73', 'т. 1', 3)",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_YEAR, AMOUNT_COPIES) values (20, 'Алгебра', 2, 5)",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (30, 'Механика')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, NOTE) values (40, 'Химия', 'физ-мат')",
    "insert into T_AUTORS_BOOK values (10, 1, 1)",
    "insert into T_AUTORS_BOOK values (10, 3, 2)",
    "insert into T_BETW_INV_NUMBER values (10, 'И-1')",
    "insert into T_BETW_INV_NUMBER values (10, 'И-2')",
    "insert into T_BETW_INV_NUMBER values (10, 'И-3')",
    "insert into T_BETW_INV_NUMBER values (20, 'И-20')",
    "insert into T_BETW_HEADING values (10, 1)",
    "insert into T_BETW_SERIES values (10, 1)",
    "insert into T_BETW_SERIES values (10, 2)",
    "insert into T_BETW_PREDMET values (10, 1)",
};

class CardWindowFixture : public WindowFixture<TfCatalog> {
public:
    // Extra statements are appended to the seed, so they can refer to books 10 to 40 and to the
    // lookup rows above.
    explicit CardWindowFixture(const QStringList& extraSeed = {}) : WindowFixture(kCardSeed + extraSeed) {}

    dbkit::Query* books() const { return dm->tBooks; }
    int currentCode() const { return dm->tBooks->field(QStringLiteral("CODE_BOOK"))->asInt(); }
    QString currentTitle() const { return dm->tBooks->field(QStringLiteral("NAME_BOOK"))->asString(); }
    void moveTo(int code) const
    {
        // A missing book ends the whole run: going on would let a test change or check whichever
        // book happened to be current.
        if (!dm->tBooks->locate(QStringLiteral("CODE_BOOK"), code))
            qFatal("no book %d", code);
    }
    // Lists the names in the query's own order; by name, the plain seed gives Алгебра, Механика,
    // Физика, Химия.
    QStringList titles() const
    {
        QStringList result;
        dbkit::Query* b = dm->tBooks;
        // Kept so that reading the titles leaves the current book, and the windows showing it,
        // where they were.
        const int row = b->currentRow();
        for (int i = 0; i < b->recordCount(); ++i)
            result << b->value(i, QStringLiteral("NAME_BOOK")).toString();
        b->setCurrentRow(row);
        return result;
    }
};
