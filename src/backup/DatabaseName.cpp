#include "backup/DatabaseName.h"

#include <QRegularExpression>

namespace backup {

DatabaseName DatabaseName::parse(const QString& name)
{
    // Drive letters never occur on this platform, so a colon ends a host
    // ("host" or "host/port") unless what stands before it is a path.
    static const QRegularExpression host(QStringLiteral("^([^/:]+(/\\d+)?):"));
    const QRegularExpressionMatch m = host.match(name);
    if (m.hasMatch() && !m.captured(1).startsWith(QLatin1Char('.')))
        return {m.captured(1), name.mid(m.capturedEnd())};
    return {QString(), name};
}

QString DatabaseName::serviceName() const
{
    return isLocal() ? QStringLiteral("service_mgr") : host + QStringLiteral(":service_mgr");
}

} // namespace backup
