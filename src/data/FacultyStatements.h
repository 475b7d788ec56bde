#pragma once
// What the faculty window gives the shared book list.

#include <QString>

namespace data {

// No book has that code: the list is empty until a subject is chosen.
extern const QString kNoBooks;
// Every book, in no particular order (the page "Книги", closing the window).
extern const QString kFacultyAllBooks;
// An emptied filter pattern on the page "Книги".
extern const QString kFacultyUnfiltered;
// The books linked to one subject.
QString booksOfSubject(int codePredmet);

} // namespace data
