#pragma once

#include <QByteArray>
#include <QString>

namespace reportkit {

// Writes a whole export file, replacing it only when all bytes got written.
class FileWriter {
public:
    static bool write(const QString& path, const QByteArray& bytes);
};

} // namespace reportkit
