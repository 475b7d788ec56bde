#pragma once
// The refusals a librarian meets when several workstations share one
// catalogue: what each means in one Russian sentence, with what to do. The
// error box shows the sentence first and the server's own text below it,
// for the administrator. Other errors pass unchanged.

#include "dbkit/Error.h"

namespace dbkit {

enum class RefusalKind {
    None,
    Conflict,       // another workstation is changing the same row now
    DuplicateKey,   // a unique or primary key value is taken already
    StillInUse,     // a foreign key: other records still name this one
    MissingTarget,  // a foreign key: the record named was deleted meanwhile
    NotValid,       // a required column left empty, or a value its column refuses
    DateOutOfRange, // a date outside the years 1 to 9999
};

RefusalKind refusalKind(const Error& error);
// The error with the sentence for its kind in front (unchanged for None).
Error explained(const Error& error);
// What the kit says when a post or delete finds the row changed or gone.
Error changedElsewhere(const Error* server = nullptr);
Error deletedElsewhere();

extern const QString kChangedElsewhere;
extern const QString kDeletedElsewhere;

} // namespace dbkit
