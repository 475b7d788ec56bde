#pragma once
// A figure of this process from /proc/self/status, in KB: "VmRSS:" (resident
// memory now) or "VmHWM:" (its peak so far); -1 where the system has none.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace bench {

inline long statusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

inline long residentKb() { return statusKb("VmRSS:"); }
inline long peakKb() { return statusKb("VmHWM:"); }

} // namespace bench
