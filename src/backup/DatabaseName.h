#pragma once
// A catalogue name as the program writes it (dbkit::DatabaseName): a local
// path (embedded engine) or a server's. The Services API wants the two
// halves apart: the service lives on the host, the path is the server's.

#include "dbkit/DatabaseName.h"

#include <QString>

namespace backup {

using DatabaseName = dbkit::DatabaseName;

// Who attaches: the embedded engine needs only the user name, a server also
// the password.
struct Credentials {
    QString user = QStringLiteral("SYSDBA");
    QString password;
};

} // namespace backup
