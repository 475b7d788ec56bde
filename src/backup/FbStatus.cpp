/*
 * Turns a Firebird status vector into a dbkit::Error: check() tests the vector after a call,
 * engineError() walks it for the codes and statusText() for the wording.
 */
#include "backup/FbStatus.h"

#include <QStringList>

namespace backup {

QString statusText(const ISC_STATUS* status)
{
    QStringList parts;
    char buffer[1024];
    const ISC_STATUS* vector = status;
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0)
        parts.append(QString::fromUtf8(buffer));
    return parts.join(QLatin1Char(' '));
}

dbkit::Error engineError(const ISC_STATUS* status)
{
    QList<long> codes;
    // A cluster is a kind and one value, but isc_arg_cstring carries two; without the extra step
    // its pointer would be read as the next kind.
    for (const ISC_STATUS* p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        const ISC_STATUS value = *p++;
        if (kind == isc_arg_gds)
            codes.append(long(value));
        else if (kind == isc_arg_unix)
            codes.append(kSystemErrorBase + long(value));
        else if (kind == isc_arg_cstring)
            ++p;  // length, then the pointer
    }
    return dbkit::Error(statusText(status), codes);
}

void check(const ISC_STATUS* status)
{
    if (status[0] == 1 && status[1] != 0)
        throw engineError(status);
}

} // namespace backup
