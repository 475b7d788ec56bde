#pragma once
// After records entered the catalogue behind the data module's datasets: the
// reference lists and the book list are read again, so every window's look-up
// boxes and grids show the new entries and books.

class QMdiArea;

namespace exchange {

// Reopens the reference lists and tBooks (its statement kept).
void refreshCatalogue();

// Makes book `code` the current book of tBooks (back to the whole catalogue
// when the list in force does not hold it) and opens a catalogue card on it.
void openCard(int code, QMdiArea* frame);

} // namespace exchange
