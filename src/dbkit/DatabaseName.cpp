#include "dbkit/DatabaseName.h"

namespace dbkit {

namespace {

const QString kXnet = QStringLiteral("xnet");

// "host" or "[host]" and the port after it: "/port" in the legacy form,
// ":port" in a URL. The client splits at the first separator after a
// bracketed address, so a v6 address keeps its colons.
void splitNode(const QString& node, QChar separator, DatabaseName& name)
{
    const qsizetype from = node.startsWith(QLatin1Char('[')) ? qMax<qsizetype>(0, node.indexOf(QLatin1Char(']'))) : 0;
    const qsizetype at = node.indexOf(separator, from);
    name.host = at < 0 ? node : node.left(at);
    name.port = at < 0 ? QString() : node.mid(at + 1);
    if (name.host.size() >= 2 && name.host.startsWith(QLatin1Char('[')) && name.host.endsWith(QLatin1Char(']')))
        name.host = name.host.mid(1, name.host.size() - 2);
}

QString bracketed(const QString& host)
{
    return host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

bool isDriveLetter(const QString& name)
{
    return name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).unicode() < 128 && name.at(0).isLetter();
}

} // namespace

DatabaseName DatabaseName::parse(const QString& text)
{
    // The client drops trailing blanks before it looks at the name.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    const QString name = text.left(end);

    DatabaseName result;
    // URL forms first; the client knows them in lower case only.
    for (const QString& protocol : {QStringLiteral("inet"), QStringLiteral("inet4"), QStringLiteral("inet6"), kXnet}) {
        const QString prefix = protocol + QStringLiteral("://");
        if (!name.startsWith(prefix))
            continue;
        result.protocol = protocol;
        result.remote = true;
        QString rest = name.mid(prefix.size());
        // "host[:port]/" ends at the first slash; none, or one at once,
        // means no host: the server on this machine.
        const qsizetype slash = protocol == kXnet ? -1 : rest.indexOf(QLatin1Char('/'));
        if (slash > 0) {
            splitNode(rest.left(slash), QLatin1Char(':'), result);
            rest = rest.mid(slash + 1);
        }
        result.path = rest;
        return result;
    }

    // The legacy form: whatever stands before the first colon names the
    // server, even "/dir/a" in "/dir/a:b.fdb" (fbclient then asks this
    // machine's port "dir/a"), unless the colon opens or ends the name.
    // A bracketed v6 address is skipped first; an unclosed bracket makes
    // the whole name a file. One letter before the colon is a drive.
    result.path = name;
    qsizetype colon = -1;
    if (name.startsWith(QLatin1Char('['))) {
        const qsizetype close = name.indexOf(QLatin1Char(']'));
        if (close < 0 || close == name.size() - 1)
            return result;
        colon = name.indexOf(QLatin1Char(':'), close + 1);
    } else {
        colon = name.indexOf(QLatin1Char(':'));
    }
    if (colon <= 0 || colon == name.size() - 1 || isDriveLetter(name))
        return result;
    splitNode(name.left(colon), QLatin1Char('/'), result);
    result.path = name.mid(colon + 1);
    result.remote = true;
    return result;
}

QString DatabaseName::full() const
{
    if (!remote)
        return path;
    if (protocol == kXnet)
        return protocol + QStringLiteral("://") + path;
    if (!protocol.isEmpty()) {
        QString node = bracketed(host);
        if (!port.isEmpty())
            node += QLatin1Char(':') + port;
        // No host before a relative path with a slash in it would make its
        // first folder the host.
        if (node.isEmpty() && path.contains(QLatin1Char('/')) && !path.startsWith(QLatin1Char('/')))
            node = QStringLiteral("[]");
        return protocol + QStringLiteral("://") + (node.isEmpty() ? QString() : node + QLatin1Char('/')) + path;
    }
    // "[]" keeps a name with neither host nor port remote.
    QString node = host.isEmpty() && port.isEmpty() ? QStringLiteral("[]") : bracketed(host);
    if (!port.isEmpty())
        node += QLatin1Char('/') + port;
    return node + QLatin1Char(':') + path;
}

DatabaseName DatabaseName::withPath(const QString& other) const
{
    DatabaseName copy = *this;
    copy.path = other;
    return copy;
}

QString DatabaseName::serviceName() const
{
    return withPath(QStringLiteral("service_mgr")).full();
}

} // namespace dbkit
