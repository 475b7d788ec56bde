#pragma once
// Statement texts of the data module that more than one place runs: the
// book list's base statements, the positional copies between the catalogue,
// the basket and the archive, and the register entry. A statement naming one
// book takes its code pasted as decimal at the end.

#include <QString>
#include <QStringList>

namespace data {

// --- the book list (tBooks) and the archive list (tBooksArxiv)
// After start-up, and what restoreBookList() gives back.
extern const QString kBooksAtStart;    // " SELECT * FROM T_BOOKS ORDER BY name_book"
extern const QString kBooksByName;     // "SELECT * FROM t_books ORDER BY name_book"
extern const QString kBooksUnordered;  // "SELECT * FROM t_books "
extern const QString kArchiveBooks;    // "SELECT * FROM T_BOOKS_ARXIV"
extern const QString kArchiveBooksUnordered;  // "SELECT * FROM t_books_arxiv "

// --- positional copies of a book and its five lists
// Catalogue -> basket, before a deletion.
extern const QStringList kToBasket;
// Catalogue -> archive.
extern const QStringList kToArchive;
// Basket -> catalogue, then the basket's book row goes.
extern const QStringList kFromBasket;

// The statements with the code appended.
QStringList forBook(const QStringList& statements, int code);

// --- the registers
// A book of five copies and more is entered once, in the registration book;
// fewer copies go into the inventory book, one row per inventory number.
constexpr int kRegistrationCopies = 5;
bool entersRegistrationBook(int copies);
// Whether `numbers` inventory numbers suit `copies` copies for the entry: one
// number for a registration-book book, one per copy otherwise.
bool copiesMatchNumbers(int copies, int numbers);
// Register entry: a batch row of the registration book ("...VALUES(" code ")"),
// or one inventory-book row per inventory number (code appended).
QString intoRegistrationBook(int code);
QString intoInventoryBook(int code);
// The entry for a book of `copies` copies.
QString registerEntry(int code, int copies);
// The same entry with the book's code as its one parameter ('?'): one text
// for every book, prepared once, where each pasted code is a new statement.
QString registerEntryOfCode(int copies);

} // namespace data
