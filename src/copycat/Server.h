#pragma once
// Another library's catalogue as the copy-cataloguing search reaches it, and
// the list of them kept in the workstation's settings.

#include "marc/BookDescription.h"

#include <QList>
#include <QString>

class QSettings;

namespace copycat {

enum class Protocol { Z3950, Sru };

struct Server {
    QString name;
    // "host:port/database"; "tcp:host:port/database" and SRU's
    // "http://host:port/database" are taken as they are.
    QString address;
    Protocol protocol = Protocol::Z3950;
    // Record syntax asked for: "usmarc", "unimarc", "rusmarc" or "xml".
    QString syntax = QStringLiteral("usmarc");
    int timeoutSeconds = 15;

    // The scheme the syntax names (UNIMARC and RUSMARC read alike).
    marc::Scheme scheme() const;
    bool operator==(const Server&) const = default;
};

// The servers kept in `settings` under "copycat/servers"; a first run gets
// the Library of Congress.
QList<Server> loadServers(QSettings& settings);
void saveServers(QSettings& settings, const QList<Server>& servers);

QString protocolName(Protocol protocol);  // "Z39.50", "SRU"

} // namespace copycat
