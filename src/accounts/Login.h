#pragma once
// Logging a librarian in. On a server each librarian is a user of its own
// and works with the catalogue role granted to them; an embedded catalogue
// checks no password, so the desk attaches as the owner with full rights and
// only names the librarian for the history.

#include "accounts/Roles.h"

#include <QString>
#include <QStringList>

namespace accounts {

// The workstation's login name (USER, LOGNAME), for an embedded desk that
// has none remembered; "SYSDBA" when the system names nobody.
QString systemUserName();

// The connection parameters for `user` on `databaseName`: on a server the
// user and the strongest catalogue role granted to them (asked of the server
// by a short attachment without a role; none for SYSDBA); embedded, the
// owner with the librarian named in the session (the system's login name
// when the user is left as SYSDBA). Throws dbkit::Error when
// the server refuses the login.
QStringList loginParams(const QString& databaseName, const QString& user, const QString& password);

// What the attachment made with `params` may do.
Rights rightsOf(const QString& databaseName, const QStringList& params);

// The rights of this program's attachment, for the menus and navigators.
const Rights& currentRights();
void setCurrentRights(const Rights& rights);

} // namespace accounts
