/*
 * Turns a Firebird status vector into readable text or an exception.
 */
#include "backup/FbStatus.h"

#include "dbkit/Error.h"

#include <QStringList>

namespace backup {

QString statusText(const ISC_STATUS* status)
{
    QStringList parts;
    char buffer[1024];
    const ISC_STATUS* vector = status;
    // Each call advances `vector` past one message, and 0 ends the chain.
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0)
        parts.append(QString::fromUtf8(buffer));
    return parts.join(QLatin1Char(' '));
}

void check(const ISC_STATUS* status)
{
    if (status[0] == 1 && status[1] != 0)
        throw dbkit::Error(statusText(status));
}

} // namespace backup
