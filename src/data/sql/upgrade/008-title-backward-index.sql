-- The book list read from its end (last()) without sorting the catalogue.
CREATE DESCENDING INDEX T_BOOKS_NAME_DESC ON T_BOOKS (NAME_BOOK);
