-- The quick-find index: which codes hold a given piece of text, so FIND_BOOKS
-- need not read every book on each keystroke.
--
-- For every searched value the index knows its grams: the distinct runs of one,
-- two and three characters of the upper-cased value (and of four for titles,
-- the criterion typed into most), upper-cased exactly as the plain search does
-- it. A pattern no longer than the longest gram is then answered by its own
-- gram alone; a longer one by the codes of its rarest gram (and, when that
-- gram is still common, of a second one too: FIND_CANDIDATES), each
-- re-checked with the plain LIKE, so the rows are always those of a full scan. The code
-- is a book's CODE_BOOK for the book's own columns and inventory numbers, and
-- the entry's code for the reference lists.

--
-- Two parts keep it compact and cheap to post:
-- - T_FIND_LIST: posting lists built in bulk by the admin tool (rebuild),
--   ascending codes stored as deltas of a byte or two, 4000 bytes a row;
-- - T_FIND_NEW / T_FIND_DIRTY: what the triggers record since that rebuild.
--   A code in T_FIND_DIRTY is no longer read from T_FIND_LIST; its current
--   grams (if the value still exists) are rows of T_FIND_NEW.
-- A new catalogue starts with empty lists: everything is in the second part
-- until the first rebuild, which is right, only larger.
--
-- Criteria (as FIND_BOOKS numbers them) and what is indexed:
--   0 NAME_BOOK, 5 CODE_BOOK as text, 10 INDE_, 11 PADDING_INDEX, 12 NOTE,
--   13 SUMMARY (book codes); 6 inventory numbers (book codes, several values
--   a book); 1 publishers, 2 editions, 3 years as text, 4 authors, 7 headings,
--   8 series, 9 author signs (entry codes).

CREATE TABLE T_FIND_LIST (
  CRIT SMALLINT NOT NULL,
  GLEN SMALLINT NOT NULL,
  GRAM VARCHAR(4) NOT NULL,
  CHUNK INTEGER NOT NULL,
  FIRST_CODE INTEGER NOT NULL,
  N INTEGER NOT NULL,
  -- N - 1 deltas after FIRST_CODE in groups of six bits, low group first,
  -- one byte each: 64 + group when more groups follow, the group alone for
  -- the last. Every byte is ASCII, so the lists travel as plain text.
  CODES VARCHAR(4100) CHARACTER SET OCTETS,
  CONSTRAINT PK_T_FIND_LIST PRIMARY KEY (CRIT, GLEN, GRAM, CHUNK)
);

-- The triggers record grams of up to three characters only: a four-letter
-- pattern finds what they recorded through its rarest three-letter run.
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
-- a pattern is so common that reading every book is the quicker way. The row
-- of criterion -1 holds the longest gram of titles (4) once a rebuild wrote
-- their four-letter lists.
CREATE TABLE T_FIND_STATE (
  CRIT SMALLINT NOT NULL PRIMARY KEY,
  CODES INTEGER NOT NULL
);

SET TERM ^ ;

-- The distinct grams of an upper-cased value.
CREATE PROCEDURE FIND_GRAMS (S VARCHAR(250))
RETURNS (GLEN SMALLINT, GRAM VARCHAR(3))
AS
DECLARE I INTEGER;
DECLARE L INTEGER;
BEGIN
  L = CHAR_LENGTH(S);
  GLEN = 1;
  WHILE (GLEN <= 3) DO
  BEGIN
    I = 1;
    WHILE (I <= L - GLEN + 1) DO
    BEGIN
      GRAM = SUBSTRING(S FROM I FOR GLEN);
      IF (POSITION(GRAM, S) = I) THEN
        SUSPEND;
      I = I + 1;
    END
    GLEN = GLEN + 1;
  END
END^

-- Records the new upper-cased value of a code (NULL: no value any more).
CREATE PROCEDURE FIND_NOTE (CRIT SMALLINT, CODE INTEGER, S VARCHAR(250))
AS
DECLARE GLEN SMALLINT;
DECLARE GRAM VARCHAR(3);
BEGIN
  -- The row is touched even when it exists, so that a rebuild running at the
  -- same time conflicts with this change instead of dropping it unseen.
  UPDATE T_FIND_DIRTY D SET D.CODE = D.CODE WHERE D.CRIT = :CRIT AND D.CODE = :CODE;
  IF (ROW_COUNT = 0) THEN
    INSERT INTO T_FIND_DIRTY (CRIT, CODE) VALUES (:CRIT, :CODE);
  DELETE FROM T_FIND_NEW X WHERE X.CRIT = :CRIT AND X.CODE = :CODE;
  IF (S IS NOT NULL) THEN
    FOR SELECT GLEN, GRAM FROM FIND_GRAMS(:S) INTO :GLEN, :GRAM DO
      INSERT INTO T_FIND_NEW (CRIT, GLEN, GRAM, CODE) VALUES (:CRIT, :GLEN, :GRAM, :CODE);
END^

-- A book's inventory numbers are one value list: recorded anew as a whole.
CREATE PROCEDURE FIND_NOTE_INV (CODE INTEGER)
AS
DECLARE S VARCHAR(250);
DECLARE GLEN SMALLINT;
DECLARE GRAM VARCHAR(3);
BEGIN
  IF (CODE IS NULL) THEN EXIT;
  EXECUTE PROCEDURE FIND_NOTE(6, :CODE, NULL);
  FOR SELECT UPPER(L.INV_NUMBER) FROM T_BETW_INV_NUMBER L WHERE L.CODE_BOOK = :CODE AND L.INV_NUMBER IS NOT NULL INTO :S DO
    FOR SELECT GLEN, GRAM FROM FIND_GRAMS(:S) INTO :GLEN, :GRAM DO
      IF (NOT EXISTS(SELECT 1 FROM T_FIND_NEW X WHERE X.CRIT = 6 AND X.GLEN = :GLEN AND X.GRAM = :GRAM AND X.CODE = :CODE)) THEN
        INSERT INTO T_FIND_NEW (CRIT, GLEN, GRAM, CODE) VALUES (6, :GLEN, :GRAM, :CODE);
END^

-- The codes holding one gram, ascending within each part, each code once.
CREATE PROCEDURE FIND_POSTINGS (CRIT SMALLINT, GLEN SMALLINT, GRAM VARCHAR(4))
RETURNS (CODE INTEGER)
AS
DECLARE V VARCHAR(4100) CHARACTER SET OCTETS;
DECLARE N INTEGER;
DECLARE K INTEGER;
DECLARE P INTEGER;
DECLARE B INTEGER;
DECLARE SH INTEGER;
DECLARE DELTA INTEGER;
DECLARE C INTEGER;
DECLARE DIRTY INTEGER;
DECLARE PREV INTEGER;
DECLARE DC CURSOR FOR (SELECT D.CODE FROM T_FIND_DIRTY D WHERE D.CRIT = :CRIT ORDER BY D.CODE);
BEGIN
  OPEN DC;
  FETCH DC INTO :DIRTY;
  IF (ROW_COUNT = 0) THEN DIRTY = NULL;
  FOR SELECT L.FIRST_CODE, L.N, L.CODES FROM T_FIND_LIST L
      WHERE L.CRIT = :CRIT AND L.GLEN = :GLEN AND L.GRAM = :GRAM ORDER BY L.CHUNK
      INTO :C, :N, :V DO
  BEGIN
    K = 0;
    P = 1;
    WHILE (K < N) DO
    BEGIN
      IF (K > 0) THEN
      BEGIN
        B = ASCII_VAL(SUBSTRING(V FROM P FOR 1));
        P = P + 1;
        DELTA = 0;
        SH = 1;
        WHILE (B >= 64) DO
        BEGIN
          DELTA = DELTA + (B - 64) * SH;
          SH = SH * 64;
          B = ASCII_VAL(SUBSTRING(V FROM P FOR 1));
          P = P + 1;
        END
        C = C + DELTA + B * SH;
      END
      WHILE (DIRTY IS NOT NULL AND DIRTY < C) DO
      BEGIN
        FETCH DC INTO :DIRTY;
        IF (ROW_COUNT = 0) THEN DIRTY = NULL;
      END
      IF (DIRTY IS NULL OR DIRTY <> C) THEN
      BEGIN
        CODE = C;
        SUSPEND;
      END
      K = K + 1;
    END
  END
  CLOSE DC;
  PREV = NULL;
  FOR SELECT X.CODE FROM T_FIND_NEW X WHERE X.CRIT = :CRIT AND X.GLEN = :GLEN AND X.GRAM = :GRAM
      ORDER BY X.CODE INTO :C DO
    IF (PREV IS NULL OR C <> PREV) THEN
    BEGIN
      PREV = C;
      CODE = C;
      SUSPEND;
    END
END^

-- How many codes hold a gram, counting the recorded changes as additions.
CREATE PROCEDURE FIND_GRAM_HITS (CRIT SMALLINT, GLEN SMALLINT, GRAM VARCHAR(4))
RETURNS (HITS INTEGER)
AS
DECLARE M INTEGER;
BEGIN
  SELECT COALESCE(SUM(L.N), 0) FROM T_FIND_LIST L WHERE L.CRIT = :CRIT AND L.GLEN = :GLEN AND L.GRAM = :GRAM INTO :HITS;
  SELECT COUNT(*) FROM T_FIND_NEW X WHERE X.CRIT = :CRIT AND X.GLEN = :GLEN AND X.GRAM = :GRAM INTO :M;
  HITS = HITS + M;
  SUSPEND;
END^

-- The run of GLEN characters of FIN that the fewest codes hold, and how
-- many hold it (a run held by none ends the search). The triggers record
-- runs of up to three characters, so a longer run counts the packed lists.
CREATE PROCEDURE FIND_RAREST (CRIT SMALLINT, FIN VARCHAR(250), GLEN SMALLINT)
RETURNS (GRAM VARCHAR(4), HITS INTEGER)
AS
DECLARE I INTEGER;
DECLARE G VARCHAR(4);
DECLARE H INTEGER;
BEGIN
  I = 1;
  WHILE (I <= CHAR_LENGTH(FIN) - GLEN + 1 AND (HITS IS NULL OR HITS > 0)) DO
  BEGIN
    G = SUBSTRING(FIN FROM I FOR GLEN);
    SELECT HITS FROM FIND_GRAM_HITS(:CRIT, :GLEN, :G) INTO :H;
    IF (HITS IS NULL OR H < HITS) THEN
    BEGIN
      HITS = H;
      GRAM = G;
    END
    I = I + 1;
  END
  SUSPEND;
END^

-- The packed part of FIND_POSTINGS alone: the codes the rebuild listed for a
-- gram that have not changed since, ascending, each once.
CREATE PROCEDURE FIND_PACKED (CRIT SMALLINT, GLEN SMALLINT, GRAM VARCHAR(4))
RETURNS (CODE INTEGER)
AS
DECLARE V VARCHAR(4100) CHARACTER SET OCTETS;
DECLARE N INTEGER;
DECLARE K INTEGER;
DECLARE P INTEGER;
DECLARE B INTEGER;
DECLARE SH INTEGER;
DECLARE DELTA INTEGER;
DECLARE C INTEGER;
DECLARE DIRTY INTEGER;
DECLARE DC CURSOR FOR (SELECT D.CODE FROM T_FIND_DIRTY D WHERE D.CRIT = :CRIT ORDER BY D.CODE);
BEGIN
  OPEN DC;
  FETCH DC INTO :DIRTY;
  IF (ROW_COUNT = 0) THEN DIRTY = NULL;
  FOR SELECT L.FIRST_CODE, L.N, L.CODES FROM T_FIND_LIST L
      WHERE L.CRIT = :CRIT AND L.GLEN = :GLEN AND L.GRAM = :GRAM ORDER BY L.CHUNK
      INTO :C, :N, :V DO
  BEGIN
    K = 0;
    P = 1;
    WHILE (K < N) DO
    BEGIN
      IF (K > 0) THEN
      BEGIN
        B = ASCII_VAL(SUBSTRING(V FROM P FOR 1));
        P = P + 1;
        DELTA = 0;
        SH = 1;
        WHILE (B >= 64) DO
        BEGIN
          DELTA = DELTA + (B - 64) * SH;
          SH = SH * 64;
          B = ASCII_VAL(SUBSTRING(V FROM P FOR 1));
          P = P + 1;
        END
        C = C + DELTA + B * SH;
      END
      WHILE (DIRTY IS NOT NULL AND DIRTY < C) DO
      BEGIN
        FETCH DC INTO :DIRTY;
        IF (ROW_COUNT = 0) THEN DIRTY = NULL;
      END
      IF (DIRTY IS NULL OR DIRTY <> C) THEN
      BEGIN
        CODE = C;
        SUSPEND;
      END
      K = K + 1;
    END
  END
  CLOSE DC;
END^

-- The codes that may hold FIN, read through its rarest run G1 and, when
-- G2 is not NULL, another run G2 as well: the packed lists of the two are
-- merged (both ascending, both without the changed codes), then the changes
-- recorded since the rebuild come through G1, as a changed code has every
-- run of its value there. Without G2, the codes of FIND_POSTINGS for G1.
CREATE PROCEDURE FIND_CANDIDATES (CRIT SMALLINT, GLEN SMALLINT, G1 VARCHAR(4), G2 VARCHAR(4))
RETURNS (CODE INTEGER)
AS
DECLARE A INTEGER;
DECLARE B INTEGER;
DECLARE PREV INTEGER;
DECLARE CA CURSOR FOR (SELECT CODE FROM FIND_PACKED(:CRIT, :GLEN, :G1));
DECLARE CB CURSOR FOR (SELECT CODE FROM FIND_PACKED(:CRIT, :GLEN, :G2));
BEGIN
  IF (G2 IS NULL) THEN
  BEGIN
    FOR SELECT CODE FROM FIND_POSTINGS(:CRIT, :GLEN, :G1) INTO :CODE DO SUSPEND;
    EXIT;
  END
  OPEN CA;
  OPEN CB;
  FETCH CA INTO :A;
  IF (ROW_COUNT = 0) THEN A = NULL;
  FETCH CB INTO :B;
  IF (ROW_COUNT = 0) THEN B = NULL;
  WHILE (A IS NOT NULL AND B IS NOT NULL) DO
  BEGIN
    IF (A < B) THEN
    BEGIN
      FETCH CA INTO :A;
      IF (ROW_COUNT = 0) THEN A = NULL;
    END
    ELSE
    BEGIN
      IF (A = B) THEN
      BEGIN
        CODE = A;
        SUSPEND;
        FETCH CA INTO :A;
        IF (ROW_COUNT = 0) THEN A = NULL;
      END
      FETCH CB INTO :B;
      IF (ROW_COUNT = 0) THEN B = NULL;
    END
  END
  CLOSE CA;
  CLOSE CB;
  PREV = NULL;
  FOR SELECT X.CODE FROM T_FIND_NEW X WHERE X.CRIT = :CRIT AND X.GLEN = :GLEN AND X.GRAM = :G1
      ORDER BY X.CODE INTO :A DO
    IF (PREV IS NULL OR A <> PREV) THEN
    BEGIN
      PREV = A;
      CODE = A;
      SUSPEND;
    END
END^

-- The run of FIN, other than its rarest run FIRST (held by HITS codes), to
-- merge with FIRST in FIND_CANDIDATES; NULL when merging would not pay.
-- Reading a code out of a packed list costs a fraction of fetching its
-- value and re-checking the LIKE, so the second list may be some times
-- longer than the first and the merge still cheaper than the re-checks it
-- saves.
CREATE PROCEDURE FIND_SECOND (CRIT SMALLINT, FIN VARCHAR(250), GLEN SMALLINT, FIRST VARCHAR(4), HITS INTEGER)
RETURNS (GRAM VARCHAR(4))
AS
DECLARE I INTEGER;
DECLARE G VARCHAR(4);
DECLARE H INTEGER;
DECLARE BEST INTEGER;
BEGIN
  GRAM = NULL;
  IF (FIRST IS NOT NULL AND HITS > 0) THEN
  BEGIN
    I = 1;
    WHILE (I <= CHAR_LENGTH(FIN) - GLEN + 1) DO
    BEGIN
      G = SUBSTRING(FIN FROM I FOR GLEN);
      IF (G <> FIRST) THEN
      BEGIN
        SELECT HITS FROM FIND_GRAM_HITS(:CRIT, :GLEN, :G) INTO :H;
        IF (BEST IS NULL OR H < BEST) THEN
        BEGIN
          BEST = H;
          GRAM = G;
        END
      END
      I = I + 1;
    END
    IF (BEST IS NULL OR BEST > HITS * 3) THEN
      GRAM = NULL;
  END
  SUSPEND;
END^

-- The way to answer a pattern: the gram whose codes are read (GLEN 0: none,
-- read every value instead), how many codes that gram has, and whether those
-- codes are the answer (EXACT 1) or still need the LIKE. For a title pattern of
-- four characters or more, GRAM4 is the rarest four-letter run in the packed
-- lists (EXACT4 1 when it is the whole pattern); the changes recorded since
-- the rebuild are then found through GRAM, as the triggers keep runs of three.
-- GRAM4 is NULL where there are no four-letter lists.
CREATE PROCEDURE FIND_PLAN (CRIT SMALLINT, FIN VARCHAR(250))
RETURNS (GLEN SMALLINT, GRAM VARCHAR(3), HITS INTEGER, EXACT SMALLINT,
         GRAM4 VARCHAR(4), HITS4 INTEGER, EXACT4 SMALLINT)
AS
DECLARE L INTEGER;
DECLARE TOTAL INTEGER;
DECLARE LONGEST INTEGER;
BEGIN
  GLEN = 0;
  EXACT = 0;
  EXACT4 = 0;
  L = CHAR_LENGTH(FIN);
  -- Wild cards change what a run of characters means: only the plain LIKE
  -- knows then.
  IF (L IS NULL OR L = 0 OR POSITION('%', FIN) > 0 OR POSITION('_', FIN) > 0) THEN
  BEGIN
    SUSPEND;
    EXIT;
  END
  IF (L <= 3) THEN
  BEGIN
    GLEN = L;
    GRAM = FIN;
    EXACT = 1;
    SELECT HITS FROM FIND_GRAM_HITS(:CRIT, :L, :FIN) INTO :HITS;
  END
  ELSE
  BEGIN
    GLEN = 3;
    SELECT GRAM, HITS FROM FIND_RAREST(:CRIT, :FIN, 3) INTO :GRAM, :HITS;
  END
  SELECT S.CODES FROM T_FIND_STATE S WHERE S.CRIT = :CRIT INTO :TOTAL;
  IF (CRIT = 0 AND L >= 4 AND HITS > 0) THEN
    SELECT S.CODES FROM T_FIND_STATE S WHERE S.CRIT = -1 INTO :LONGEST;
  IF (LONGEST >= 4) THEN
  BEGIN
    EXACT4 = IIF(L = 4, 1, 0);
    SELECT GRAM, HITS FROM FIND_RAREST(0, :FIN, 4) INTO :GRAM4, :HITS4;
    -- The recorded changes are few; the packed lists decide.
    HITS = HITS4;
    EXACT = EXACT4;
  END
  -- Past a share of the values, reading them all is faster than fetching
  -- the codes of a list one by one; the shares are measured per criterion
  -- on catalogues of 10^5 and 10^6 books. A title is fetched for about
  -- twice what the plain search spends on a book it reads in order, and
  -- re-checking the LIKE adds the same again. The other columns of a book
  -- are read in order for less than a title, so their lists stop paying
  -- sooner; an inventory number costs the book and its number. An entry of
  -- a reference list brings all its books through their index, some ten
  -- times the plain search's cost per book: past a tenth of the entries the
  -- plain search wins.
  IF (TOTAL IS NOT NULL AND
      ((CRIT IN (1, 2, 3, 4, 7, 8, 9) AND HITS * 10 > TOTAL) OR
       (HITS > 1000 AND
        ((CRIT = 0 AND ((EXACT = 1 AND HITS * 2 > TOTAL) OR (EXACT = 0 AND HITS * 3 > TOTAL))) OR
         (CRIT IN (5, 10, 11, 12, 13) AND ((EXACT = 1 AND HITS * 4 > TOTAL) OR (EXACT = 0 AND HITS * 8 > TOTAL))) OR
         (CRIT = 6 AND HITS * 5 > TOTAL))))) THEN
  BEGIN
    GLEN = 0;
    GRAM = NULL;
    GRAM4 = NULL;
    EXACT = 0;
  END
  SUSPEND;
END^

SET TERM ; ^

SET TERM ^ ;

-- The triggers below keep the index. A bulk load that rebuilds the index
-- before it commits (the admin tool's generate) switches them off for its own
-- transaction.
CREATE TRIGGER T_BOOKS_FIND FOR T_BOOKS ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS
DECLARE MOVED SMALLINT;
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'FIND_INDEX_OFF') = '1') THEN EXIT;
  MOVED = 1;
  IF (UPDATING) THEN
    IF (NEW.CODE_BOOK = OLD.CODE_BOOK) THEN MOVED = 0;
  IF (DELETING OR (UPDATING AND MOVED = 1)) THEN
  BEGIN
    EXECUTE PROCEDURE FIND_NOTE(0, OLD.CODE_BOOK, NULL);
    EXECUTE PROCEDURE FIND_NOTE(5, OLD.CODE_BOOK, NULL);
    EXECUTE PROCEDURE FIND_NOTE(10, OLD.CODE_BOOK, NULL);
    EXECUTE PROCEDURE FIND_NOTE(11, OLD.CODE_BOOK, NULL);
    EXECUTE PROCEDURE FIND_NOTE(12, OLD.CODE_BOOK, NULL);
    EXECUTE PROCEDURE FIND_NOTE(13, OLD.CODE_BOOK, NULL);
  END
  IF (NOT DELETING) THEN
  BEGIN
    IF (MOVED = 1 OR NEW.NAME_BOOK IS DISTINCT FROM OLD.NAME_BOOK) THEN
      EXECUTE PROCEDURE FIND_NOTE(0, NEW.CODE_BOOK, UPPER(NEW.NAME_BOOK));
    IF (MOVED = 1) THEN
      EXECUTE PROCEDURE FIND_NOTE(5, NEW.CODE_BOOK, CAST(NEW.CODE_BOOK AS VARCHAR(11)));
    IF (MOVED = 1 OR NEW.INDE_ IS DISTINCT FROM OLD.INDE_) THEN
      EXECUTE PROCEDURE FIND_NOTE(10, NEW.CODE_BOOK, UPPER(NEW.INDE_));
    IF (MOVED = 1 OR NEW.PADDING_INDEX IS DISTINCT FROM OLD.PADDING_INDEX) THEN
      EXECUTE PROCEDURE FIND_NOTE(11, NEW.CODE_BOOK, UPPER(NEW.PADDING_INDEX));
    IF (MOVED = 1 OR NEW.NOTE IS DISTINCT FROM OLD.NOTE) THEN
      EXECUTE PROCEDURE FIND_NOTE(12, NEW.CODE_BOOK, UPPER(NEW.NOTE));
    IF (MOVED = 1 OR NEW.SUMMARY IS DISTINCT FROM OLD.SUMMARY) THEN
      EXECUTE PROCEDURE FIND_NOTE(13, NEW.CODE_BOOK, UPPER(NEW.SUMMARY));
  END
END^

CREATE TRIGGER T_BETW_INV_NUMBER_FIND FOR T_BETW_INV_NUMBER ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'FIND_INDEX_OFF') = '1') THEN EXIT;
  IF (NOT INSERTING) THEN
    EXECUTE PROCEDURE FIND_NOTE_INV(OLD.CODE_BOOK);
  IF (INSERTING OR NEW.CODE_BOOK IS DISTINCT FROM OLD.CODE_BOOK) THEN
    EXECUTE PROCEDURE FIND_NOTE_INV(NEW.CODE_BOOK);
END^

CREATE TRIGGER T_PUBLISHING_HOUSE_FIND FOR T_PUBLISHING_HOUSE ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'FIND_INDEX_OFF') = '1') THEN EXIT;
  IF (DELETING OR (UPDATING AND NEW.CODE_PUBLISHING <> OLD.CODE_PUBLISHING)) THEN
    EXECUTE PROCEDURE FIND_NOTE(1, OLD.CODE_PUBLISHING, NULL);
  IF (INSERTING OR (UPDATING AND (NEW.CODE_PUBLISHING <> OLD.CODE_PUBLISHING OR NEW.PUBLISHING_HOUSE IS DISTINCT FROM OLD.PUBLISHING_HOUSE))) THEN
    EXECUTE PROCEDURE FIND_NOTE(1, NEW.CODE_PUBLISHING, UPPER(NEW.PUBLISHING_HOUSE));
END^

CREATE TRIGGER T_ISSUE_FIND FOR T_ISSUE ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'FIND_INDEX_OFF') = '1') THEN EXIT;
  IF (DELETING OR (UPDATING AND NEW.CODE_ISSUE <> OLD.CODE_ISSUE)) THEN
    EXECUTE PROCEDURE FIND_NOTE(2, OLD.CODE_ISSUE, NULL);
  IF (INSERTING OR (UPDATING AND (NEW.CODE_ISSUE <> OLD.CODE_ISSUE OR NEW.ISSUE IS DISTINCT FROM OLD.ISSUE))) THEN
    EXECUTE PROCEDURE FIND_NOTE(2, NEW.CODE_ISSUE, UPPER(NEW.ISSUE));
END^

CREATE TRIGGER T_YEAR_FIND FOR T_YEAR ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'FIND_INDEX_OFF') = '1') THEN EXIT;
  IF (DELETING OR (UPDATING AND NEW.CODE_YEAR <> OLD.CODE_YEAR)) THEN
    EXECUTE PROCEDURE FIND_NOTE(3, OLD.CODE_YEAR, NULL);
  IF (INSERTING OR (UPDATING AND (NEW.CODE_YEAR <> OLD.CODE_YEAR OR NEW."YEAR" IS DISTINCT FROM OLD."YEAR"))) THEN
    EXECUTE PROCEDURE FIND_NOTE(3, NEW.CODE_YEAR, CAST(NEW."YEAR" AS VARCHAR(11)));
END^

CREATE TRIGGER T_AUTORS_FIND FOR T_AUTORS ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'FIND_INDEX_OFF') = '1') THEN EXIT;
  IF (DELETING OR (UPDATING AND NEW.CODE_AUTOR <> OLD.CODE_AUTOR)) THEN
    EXECUTE PROCEDURE FIND_NOTE(4, OLD.CODE_AUTOR, NULL);
  IF (INSERTING OR (UPDATING AND (NEW.CODE_AUTOR <> OLD.CODE_AUTOR OR NEW.AUTOR IS DISTINCT FROM OLD.AUTOR))) THEN
    EXECUTE PROCEDURE FIND_NOTE(4, NEW.CODE_AUTOR, UPPER(NEW.AUTOR));
END^

CREATE TRIGGER T_HEADING_FIND FOR T_HEADING ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'FIND_INDEX_OFF') = '1') THEN EXIT;
  IF (DELETING OR (UPDATING AND NEW.CODE_HEADING <> OLD.CODE_HEADING)) THEN
    EXECUTE PROCEDURE FIND_NOTE(7, OLD.CODE_HEADING, NULL);
  IF (INSERTING OR (UPDATING AND (NEW.CODE_HEADING <> OLD.CODE_HEADING OR NEW.HEADING IS DISTINCT FROM OLD.HEADING))) THEN
    EXECUTE PROCEDURE FIND_NOTE(7, NEW.CODE_HEADING, UPPER(NEW.HEADING));
END^

CREATE TRIGGER T_SERIES_FIND FOR T_SERIES ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'FIND_INDEX_OFF') = '1') THEN EXIT;
  IF (DELETING OR (UPDATING AND NEW.CODE_SERIES <> OLD.CODE_SERIES)) THEN
    EXECUTE PROCEDURE FIND_NOTE(8, OLD.CODE_SERIES, NULL);
  IF (INSERTING OR (UPDATING AND (NEW.CODE_SERIES <> OLD.CODE_SERIES OR NEW.SERIES IS DISTINCT FROM OLD.SERIES))) THEN
    EXECUTE PROCEDURE FIND_NOTE(8, NEW.CODE_SERIES, UPPER(NEW.SERIES));
END^

CREATE TRIGGER T_AUTORS_SIGN_FIND FOR T_AUTORS_SIGN ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'FIND_INDEX_OFF') = '1') THEN EXIT;
  IF (DELETING OR (UPDATING AND NEW.CODE_AUTORS_SIGN <> OLD.CODE_AUTORS_SIGN)) THEN
    EXECUTE PROCEDURE FIND_NOTE(9, OLD.CODE_AUTORS_SIGN, NULL);
  IF (INSERTING OR (UPDATING AND (NEW.CODE_AUTORS_SIGN <> OLD.CODE_AUTORS_SIGN OR NEW.AUTORS_SIGN IS DISTINCT FROM OLD.AUTORS_SIGN))) THEN
    EXECUTE PROCEDURE FIND_NOTE(9, NEW.CODE_AUTORS_SIGN, UPPER(NEW.AUTORS_SIGN));
END^

SET TERM ; ^
