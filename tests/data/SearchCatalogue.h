#pragma once
// A small catalogue for the search window's filters: every reference list
// with entries that share a pattern, a book listed twice by one finder (two
// authors named Иванов), an apostrophe in a publisher and an author, a book
// without a title and one without publisher or year.
//
//   10   Физика    Наука          1999  Иванов И. И., Иванова А. П.  Физика            Библиотека студента
//   20   Алгебра   Мир            2005  Петров П. П.                 Математика        Учебники
//   30   Механика  Наукова думка  2010  Иванов И. И.                 Физика,            Библиотека студента, Учебники
//                                                                      Физическая химия
//   40   Химия     O'Reilly       1990  д'Артаньян Ш.                Физическая химия
//   112  Задачник  Наука          2005  Иванова А. П.
//   123  (none)    Наука          1999  Петров П. П.
//   1203 Оптика    -              -

#include <QStringList>

inline const QStringList kSearchSeed = {
    "insert into T_PUBLISHING_HOUSE values (1, 'Наука')",
    "insert into T_PUBLISHING_HOUSE values (2, 'Мир')",
    "insert into T_PUBLISHING_HOUSE values (3, 'Наукова думка')",
    "insert into T_PUBLISHING_HOUSE values (4, 'O''Reilly')",
    "insert into T_ISSUE values (1, '2-е изд.')",
    "insert into T_ISSUE values (2, 'стереотип.')",
    "insert into T_YEAR values (1, 1999)",
    "insert into T_YEAR values (2, 2005)",
    "insert into T_YEAR values (3, 2010)",
    "insert into T_YEAR values (4, 1990)",
    "insert into T_AUTORS_SIGN values (1, 'И20')",
    "insert into T_AUTORS_SIGN values (2, 'П30')",
    "insert into T_AUTORS values (1, 'Иванов И. И.')",
    "insert into T_AUTORS values (2, 'Иванова А. П.')",
    "insert into T_AUTORS values (3, 'Петров П. П.')",
    "insert into T_AUTORS values (4, 'д''Артаньян Ш.')",
    "insert into T_CATEGORY_AUT values (1, 'автор')",
    "insert into T_HEADING values (1, 'Физика')",
    "insert into T_HEADING values (2, 'Математика')",
    "insert into T_HEADING values (3, 'Физическая химия')",
    "insert into T_SERIES values (1, 'Библиотека студента')",
    "insert into T_SERIES values (2, 'Учебники')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_YEAR, CODE_ISSUE, CODE_AUTOR_SIGN, "
    "INDE_, PADDING_INDEX, NOTE, SUMMARY, AMOUNT_COPIES) values "
    "(10, 'Физика', 1, 1, 1, 1, '22.3', '22.3я73', 'ветхая', 'Учебник для вузов', 2)",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_YEAR, CODE_ISSUE, CODE_AUTOR_SIGN, INDE_) "
    "values (20, 'Алгебра', 2, 2, 2, 2, '22.14')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_YEAR) values (30, 'Механика', 3, 3)",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_YEAR, NOTE) "
    "values (40, 'Химия', 4, 4, 'физ-мат')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_YEAR) values (112, 'Задачник', 1, 2)",
    "insert into T_BOOKS (CODE_BOOK, CODE_PUBLISHING, CODE_YEAR) values (123, 1, 1)",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (1203, 'Оптика')",
    "insert into T_AUTORS_BOOK values (10, 1, 1)",
    "insert into T_AUTORS_BOOK values (10, 2, 1)",
    "insert into T_AUTORS_BOOK values (20, 3, 1)",
    "insert into T_AUTORS_BOOK values (30, 1, 1)",
    "insert into T_AUTORS_BOOK values (40, 4, 1)",
    "insert into T_AUTORS_BOOK values (112, 2, 1)",
    "insert into T_AUTORS_BOOK values (123, 3, 1)",
    "insert into T_BETW_HEADING values (10, 1)",
    "insert into T_BETW_HEADING values (20, 2)",
    "insert into T_BETW_HEADING values (30, 1)",
    "insert into T_BETW_HEADING values (30, 3)",
    "insert into T_BETW_HEADING values (40, 3)",
    "insert into T_BETW_SERIES values (10, 1)",
    "insert into T_BETW_SERIES values (20, 2)",
    "insert into T_BETW_SERIES values (30, 1)",
    "insert into T_BETW_SERIES values (30, 2)",
    "insert into T_BETW_INV_NUMBER values (10, 'И-1')",
    "insert into T_BETW_INV_NUMBER values (10, 'И-2')",
    "insert into T_BETW_INV_NUMBER values (20, 'И-20')",
};
