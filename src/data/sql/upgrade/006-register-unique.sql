-- An inventory number is entered once, and a book has one registration-book
-- row (the row without an inventory number), also when two workstations
-- enter the same book at the same instant.
--
-- A catalogue kept without these rules may hold doubled entries, which the
-- indexes refuse. The guard below names them (a guard is a select whose rows,
-- a reason and an entry each, stop the step before it changes anything), so
-- the librarian knows which rows to mend.
SELECT 'в книге учёта повторяются записи, которые новая версия не допускает',
       'инвентарный номер «' || I.INV_NUMBER || '» (записи ' || LIST(I.CODE_INV, ', ') || ')'
  FROM INVENT_BOOK I
  WHERE I.INV_NUMBER IS NOT NULL
  GROUP BY I.INV_NUMBER
  HAVING COUNT(*) > 1
UNION ALL
SELECT 'в книге учёта повторяются записи, которые новая версия не допускает',
       'книга ' || I.CODE_BOOK || ' зарегистрирована ' || COUNT(*) || ' раза (записи ' || LIST(I.CODE_INV, ', ') || ')'
  FROM INVENT_BOOK I
  WHERE I.INV_NUMBER IS NULL AND I.CODE_BOOK IS NOT NULL
  GROUP BY I.CODE_BOOK
  HAVING COUNT(*) > 1;

CREATE UNIQUE INDEX INVENT_BOOK_INV_NUMBER ON INVENT_BOOK (INV_NUMBER);
CREATE UNIQUE INDEX INVENT_BOOK_REGISTERED ON INVENT_BOOK
  COMPUTED BY (CASE WHEN INV_NUMBER IS NULL THEN CODE_BOOK END);
