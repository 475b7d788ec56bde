-- Records exchanged as MARC: the identifiers a book came with and the record
-- itself, so that an export gives back what the catalogue's own columns do
-- not hold. Keyed by the book code, which follows a record into the basket
-- and the archive and back; no foreign key ties them to the current catalogue
-- alone. A duplicate check joins T_BOOKS, so rows of deleted books match nothing.
CREATE TABLE T_BOOK_MARC (
  CODE_BOOK INTEGER NOT NULL PRIMARY KEY,
  CONTROL_NUMBER VARCHAR(50),
  SCHEME VARCHAR(10) NOT NULL,
  ORIGINAL BLOB SUB_TYPE 0 SEGMENT SIZE 4096
);

-- ISBN as the record gave it (digits only) and its ISBN-13, the key that
-- makes an ISBN-10 and an ISBN-13 of one book meet.
CREATE TABLE T_BOOK_ISBN (
  CODE_BOOK INTEGER NOT NULL,
  ISBN VARCHAR(13) NOT NULL,
  ISBN13 VARCHAR(13) NOT NULL
);
CREATE INDEX T_BOOK_ISBN_BOOK ON T_BOOK_ISBN (CODE_BOOK);
CREATE INDEX T_BOOK_ISBN_KEY ON T_BOOK_ISBN (ISBN13);
