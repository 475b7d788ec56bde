-- Quick find: a pattern held by more than a tenth of a reference list's
-- entries goes to the plain search.
SET TERM ^ ;

ALTER PROCEDURE FIND_PLAN (CRIT SMALLINT, FIN VARCHAR(250))
RETURNS (GLEN SMALLINT, GRAM VARCHAR(3), HITS INTEGER, EXACT SMALLINT,
         GRAM4 VARCHAR(4), HITS4 INTEGER, EXACT4 SMALLINT)
AS
DECLARE L INTEGER;
DECLARE I INTEGER;
DECLARE G VARCHAR(4);
DECLARE H INTEGER;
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
    I = 1;
    WHILE (I <= L - 2 AND (HITS IS NULL OR HITS > 0)) DO
    BEGIN
      G = SUBSTRING(FIN FROM I FOR 3);
      SELECT HITS FROM FIND_GRAM_HITS(:CRIT, 3, :G) INTO :H;
      IF (HITS IS NULL OR H < HITS) THEN
      BEGIN
        HITS = H;
        GRAM = G;
      END
      I = I + 1;
    END
  END
  SELECT S.CODES FROM T_FIND_STATE S WHERE S.CRIT = :CRIT INTO :TOTAL;
  IF (CRIT = 0 AND L >= 4 AND HITS > 0) THEN
    SELECT S.CODES FROM T_FIND_STATE S WHERE S.CRIT = -1 INTO :LONGEST;
  IF (LONGEST >= 4) THEN
  BEGIN
    EXACT4 = IIF(L = 4, 1, 0);
    I = 1;
    WHILE (I <= L - 3 AND (HITS4 IS NULL OR HITS4 > 0)) DO
    BEGIN
      G = SUBSTRING(FIN FROM I FOR 4);
      SELECT COALESCE(SUM(X.N), 0) FROM T_FIND_LIST X WHERE X.CRIT = 0 AND X.GLEN = 4 AND X.GRAM = :G INTO :H;
      IF (HITS4 IS NULL OR H < HITS4) THEN
      BEGIN
        HITS4 = H;
        GRAM4 = G;
      END
      I = I + 1;
    END
    -- The recorded changes are few; the packed lists decide.
    HITS = HITS4;
    EXACT = EXACT4;
  END
  -- Fetching a book by its code costs about twice what the plain search
  -- spends on a book it reads in order, and re-checking the LIKE adds the
  -- same again: past those shares of the values, reading them all is faster.
  -- An entry of a reference list brings all its books through their index,
  -- some ten times the plain search's cost per book, whose join with a short
  -- list is cheap: past a tenth of the entries the plain search wins.
  IF (TOTAL IS NOT NULL AND
      ((CRIT IN (1, 2, 3, 4, 7, 8, 9) AND HITS * 10 > TOTAL) OR
       (HITS > 1000 AND ((EXACT = 1 AND HITS * 2 > TOTAL) OR (EXACT = 0 AND HITS * 3 > TOTAL))))) THEN
  BEGIN
    GLEN = 0;
    GRAM = NULL;
    GRAM4 = NULL;
    EXACT = 0;
  END
  SUSPEND;
END^

SET TERM ; ^
