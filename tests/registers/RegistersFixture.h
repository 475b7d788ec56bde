#pragma once
// A started data module over a small catalogue with registers and a summary
// book, the scripted dialogs, and register or summary book windows opened on
// it offscreen.

#include "WindowFixture.h"
#include "WindowInput.h"

#include <QPointer>
#include <QtTest>

// Books 10 Физика (two authors, catalogue), 20 Алгебра (catalogue), 30
// Механика (archive only); register rows of 10 (two inventory numbers), 20,
// 30 and 40 (a book nowhere).
inline const QStringList kRegistersSeed = {
    "insert into T_YEAR values (1, 1999)",
    "insert into T_YEAR values (2, 2005)",
    "insert into T_YEAR values (3, 2003)",
    "insert into T_AUTORS values (1, 'Иванов И. И.')",
    "insert into T_AUTORS values (2, 'Петров П. П.')",
    "insert into T_CATEGORY_AUT values (1, 'автор')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_YEAR, AMOUNT_COPIES, NOTE) "
    "values (10, 'Физика', 1, 2, 'д''Артаньян 100%')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_YEAR, AMOUNT_COPIES) values (20, 'Алгебра', 2, 6)",
    "insert into T_BOOKS_ARXIV (CODE_BOOK, NAME_BOOK, CODE_YEAR, AMOUNT_COPIES, DATA) "
    "values (30, 'Механика', 2, 7, current_timestamp)",
    "insert into T_AUTORS_BOOK values (10, 1, 1)",
    "insert into T_AUTORS_BOOK values (10, 2, 1)",
    "insert into INVENT_BOOK (CODE_BOOK, INV_NUMBER) values (10, 'И-1')",
    "insert into INVENT_BOOK (CODE_BOOK, INV_NUMBER) values (10, 'И-2')",
    "insert into INVENT_BOOK (CODE_BOOK, INV_NUMBER) values (30, 'И-3')",
    "insert into INVENT_BOOK (CODE_BOOK, SERIAL_NUMBER) values (20, '15')",
    "insert into INVENT_BOOK (CODE_BOOK, SERIAL_NUMBER) values (30, '16')",
    "insert into INVENT_BOOK (CODE_BOOK, SERIAL_NUMBER) values (40, '17')",
};

class RegistersFixture : public WindowFixture<QWidget> {
public:
    explicit RegistersFixture(const QStringList& extraSeed = {})
        : WindowFixture<QWidget>(kRegistersSeed + extraSeed)
    {
    }
    // Deletes the windows opened so far and forgets what the dialogs saw.
    void closeWindows()
    {
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
        windows.clear();
        dialogs.clear();
    }

    // A new window of kind W standing alone, shown and active.
    template <class Window>
    Window* open()
    {
        auto* w = new Window;
        windows << w;
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            qWarning("window not active");
        return w;
    }
};
