#pragma once
// Statements of the registers kept in INVENT_BOOK: the inventory book (rows
// with an inventory number) and the registration book (rows without one),
// each optionally narrowed to the rows of the books FIND_BOOKS returns for a
// criterion (:crit, an integer) and a pattern (:fin, bound, never pasted).

#include <QString>

namespace data {

enum class Register { Inventory, Registration };

// The register as a whole: "SELECT * from INVENT_BOOK where ...".
QString registerBase(Register which);

// The statement a register page runs. Filtered, it joins a derived table of
// the distinct matching book codes rather than asking "CODE_BOOK IN (select
// from FIND_BOOKS)", which runs the procedure once per register row; the rows
// are the same: every column of INVENT_BOOK, each row once. The derived table
// reads FIND_CODES, FIND_BOOKS' codes without the titles.
QString registerStatement(Register which, bool filtered);

} // namespace data
