#pragma once
// The librarian's login at start-up: the user name remembered by this
// workstation (the second line of "shelfwise.ini", written when another name
// logs in; never the password) is offered, else the connection's own user, the role granted to the user is found, and the data module's
// connection is set to attach with it.

#include <QString>

#include <optional>

class TDM_frm;

// Asks for user and password on `databaseName` for `dm`'s connection; sets
// its parameters and the program's rights; remembers the user. Returns the
// password, nullopt when the librarian cancels. Throws dbkit::Error when the
// server refuses the login.
std::optional<QString> loginLibrarian(TDM_frm& dm, const QString& databaseName);
