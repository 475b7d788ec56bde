/*
 * Keeps the list of remote catalogues in QSettings as an array and maps each entry's record syntax
 * to a MARC scheme. saveServers() and loadServers() share the key names and the protocol names
 * from protocolName(), so a change on one side needs the same change on the other. Loading
 * tolerates hand-edited values by falling back to defaults or limits.
 */
#include "copycat/Server.h"

#include <QSettings>

namespace copycat {

// The comparison ignores case. Anything other than the two names, "xml" and unknown text included,
// is read as MARC 21.
marc::Scheme Server::scheme() const
{
    const QString s = syntax.toLower();
    return s == QLatin1String("unimarc") || s == QLatin1String("rusmarc") ? marc::Scheme::Rusmarc : marc::Scheme::Marc21;
}

QString protocolName(Protocol protocol)
{
    return protocol == Protocol::Sru ? QStringLiteral("SRU") : QStringLiteral("Z39.50");
}

QList<Server> loadServers(QSettings& settings)
{
    QList<Server> servers;
    // The size key tells "never saved" from "saved empty": saveServers() writes it even for an
    // empty list, so a user who deleted every server does not get the default back.
    if (!settings.contains(QStringLiteral("copycat/servers/size"))) {
        servers << Server{QStringLiteral("Библиотека Конгресса США"), QStringLiteral("lx2.loc.gov:210/LCDB"),
                          Protocol::Z3950, QStringLiteral("usmarc"), 15};
        return servers;
    }
    const int n = settings.beginReadArray(QStringLiteral("copycat/servers"));
    for (int i = 0; i < n; ++i) {
        settings.setArrayIndex(i);
        Server s;
        s.name = settings.value(QStringLiteral("name")).toString();
        s.address = settings.value(QStringLiteral("address")).toString();
        // Only the exact text "SRU" selects SRU; a missing or unknown value means Z39.50.
        s.protocol = settings.value(QStringLiteral("protocol")).toString() == QLatin1String("SRU") ? Protocol::Sru
                                                                                                  : Protocol::Z3950;
        s.syntax = settings.value(QStringLiteral("syntax"), QStringLiteral("usmarc")).toString();
        // Text that is not a number converts to 0 and is raised to 1 second; 1000 is lowered to
        // 300.
        s.timeoutSeconds = std::clamp(settings.value(QStringLiteral("timeout"), 15).toInt(), 1, 300);
        // An entry without an address cannot be reached and is dropped, so the result may be
        // shorter than the stored array.
        if (!s.address.isEmpty())
            servers << s;
    }
    // Leaves the array's key prefix; without it, later reads from the same settings object would
    // look inside the array.
    settings.endArray();
    return servers;
}

void saveServers(QSettings& settings, const QList<Server>& servers)
{
    // Old entries go first: saving two servers over three would otherwise leave the third one's
    // keys behind.
    settings.remove(QStringLiteral("copycat/servers"));
    settings.beginWriteArray(QStringLiteral("copycat/servers"), int(servers.size()));
    for (int i = 0; i < servers.size(); ++i) {
        settings.setArrayIndex(i);
        const Server& s = servers[i];
        settings.setValue(QStringLiteral("name"), s.name);
        settings.setValue(QStringLiteral("address"), s.address);
        settings.setValue(QStringLiteral("protocol"), protocolName(s.protocol));
        settings.setValue(QStringLiteral("syntax"), s.syntax);
        settings.setValue(QStringLiteral("timeout"), s.timeoutSeconds);
    }
    settings.endArray();
    // Writes the settings out now instead of at some later moment.
    settings.sync();
}

} // namespace copycat
