#pragma once
// Statement texts of the data module that more than one place runs: the
// positional copies between the catalogue, the basket and the archive.
// Each names one book by its code, pasted as decimal at the end.

#include <QStringList>

namespace data {

// Catalogue -> basket, before a deletion.
extern const QStringList kToBasket;
// Catalogue -> archive.
extern const QStringList kToArchive;
// Basket -> catalogue, then the basket's book row goes.
extern const QStringList kFromBasket;

// Register entry: a batch row of the registration book ("...VALUES(" code ")"),
// or one inventory-book row per inventory number (code appended).
QString intoRegistrationBook(int code);
QString intoInventoryBook(int code);

// The statements with the code appended.
QStringList forBook(const QStringList& statements, int code);

} // namespace data
