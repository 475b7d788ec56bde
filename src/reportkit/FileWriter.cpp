/*
 * The bytes go to a temporary file that commit() puts in the target's place; false reports failure
 * at any step.
 */
#include "reportkit/FileWriter.h"

#include <QSaveFile>

namespace reportkit {

bool FileWriter::write(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace reportkit
