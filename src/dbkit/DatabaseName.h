#pragma once
// A database name as fbclient reads it: a local path or alias (the embedded
// engine of this process), "host[/port]:path" with "[v6 address]" allowed
// for the host, or the URL forms "inet://host[:port]/path" (also inet4://,
// inet6://, and xnet:// for a server on this same machine). The one place
// that decides whether a name is local and where its server is, so that the
// program decides as the client library it hands the name to.

#include <QString>

namespace dbkit {

struct DatabaseName {
    // "inet", "inet4", "inet6" or "xnet" for a URL form; empty otherwise.
    QString protocol;
    // The server, without brackets; empty for a local name, and for a
    // remote one that names no host (the client then asks this machine).
    QString host;
    // A port number or a service name; empty: the default (3050).
    QString port;
    // The file or alias as the engine that opens it sees it.
    QString path;
    bool remote = false;

    static DatabaseName parse(const QString& name);

    // The embedded engine of this process opens it.
    bool isLocal() const { return !remote; }
    // The name to attach: the same parts written out again.
    QString full() const;
    // The same server, another database on it.
    DatabaseName withPath(const QString& other) const;
    // The Services API's name for the server that holds the database:
    // "service_mgr" (the embedded engine), "host[/port]:service_mgr", or the
    // URL form's own.
    QString serviceName() const;

    bool operator==(const DatabaseName&) const = default;
};

} // namespace dbkit
