-- The quick-find index, first its tables. Their procedures and the
-- first filling follow in the next step, as rows cannot go into a table
-- before the transaction that created it has committed.
CREATE TABLE T_FIND_LIST (
  CRIT SMALLINT NOT NULL,
  GLEN SMALLINT NOT NULL,
  GRAM VARCHAR(3) NOT NULL,
  CHUNK INTEGER NOT NULL,
  FIRST_CODE INTEGER NOT NULL,
  N INTEGER NOT NULL,
  -- N - 1 deltas after FIRST_CODE in groups of six bits, low group first,
  -- one byte each: 64 + group when more groups follow, the group alone for
  -- the last. Every byte is ASCII, so the lists travel as plain text.
  CODES VARCHAR(4100) CHARACTER SET OCTETS,
  CONSTRAINT PK_T_FIND_LIST PRIMARY KEY (CRIT, GLEN, GRAM, CHUNK)
);

CREATE TABLE T_FIND_NEW (
  CRIT SMALLINT NOT NULL,
  GLEN SMALLINT NOT NULL,
  GRAM VARCHAR(3) NOT NULL,
  CODE INTEGER NOT NULL
);
CREATE INDEX T_FIND_NEW_GRAM ON T_FIND_NEW (CRIT, GLEN, GRAM, CODE);
CREATE INDEX T_FIND_NEW_CODE ON T_FIND_NEW (CRIT, CODE);

-- No unique key: two workstations touching the same book's inventory numbers
-- at once may both add the row, and must not fail for it.
CREATE TABLE T_FIND_DIRTY (
  CRIT SMALLINT NOT NULL,
  CODE INTEGER NOT NULL
);
CREATE INDEX T_FIND_DIRTY_CODE ON T_FIND_DIRTY (CRIT, CODE);

-- How many codes the last rebuild indexed per criterion: tells FIND_BOOKS when
-- a pattern is so common that reading every book is the quicker way.
CREATE TABLE T_FIND_STATE (
  CRIT SMALLINT NOT NULL PRIMARY KEY,
  CODES INTEGER NOT NULL
);

