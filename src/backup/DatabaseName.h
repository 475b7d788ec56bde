#pragma once
// A catalogue name as the program writes it: a local path (embedded engine)
// or "host:path" / "host/port:path" (a server). The Services API wants the
// two halves apart: the service lives on the host, the path is the server's.

#include <QString>

namespace backup {

struct DatabaseName {
    QString host;   // empty: the embedded engine of this process
    QString path;   // as the engine that opens it sees it

    static DatabaseName parse(const QString& name);
    bool isLocal() const { return host.isEmpty(); }
    // "service_mgr" or "host:service_mgr".
    QString serviceName() const;
    QString full() const { return isLocal() ? path : host + QLatin1Char(':') + path; }
};

// Who attaches: the embedded engine needs only the user name, a server also
// the password.
struct Credentials {
    QString user = QStringLiteral("SYSDBA");
    QString password;
};

} // namespace backup
