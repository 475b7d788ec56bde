/*
 * Works out from the executable's directory where the program's writable files belong, and fills
 * that directory when it is the user's own. The decision rests on which files exist at the moment
 * of the call.
 */
#include "shell/Installation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace shell {

namespace {
const char* const kSharedFiles[] = {"Katalogka.dotx", "logotip.avi"};
}

QString Installation::shareDir(const QString& exeDir)
{
    // From /usr/bin this gives /usr/share/shelfwise. The directory counts only if the card
    // template is in it.
    const QString dir = QDir::cleanPath(exeDir + QStringLiteral("/../share/shelfwise"));
    return QFileInfo(dir + QStringLiteral("/Katalogka.dotx")).isFile() ? dir + QLatin1Char('/') : QString();
}

bool Installation::installed(const QString& exeDir)
{
    return !shareDir(exeDir).isEmpty() && !QFileInfo::exists(QDir(exeDir).filePath(QStringLiteral("shelfwise.ini")));
}

QString Installation::programDir(const QString& exeDir, const QString& userDir)
{
    const QString beside = QDir(exeDir).absolutePath() + QLatin1Char('/');
    if (!installed(exeDir))
        return beside;
    QString dir = userDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : userDir;
    if (dir.isEmpty())
        return beside;
    dir = QDir(dir).absolutePath() + QLatin1Char('/');
    QDir().mkpath(dir + QStringLiteral("Basa"));
    const QString share = shareDir(exeDir);
    for (const char* name : kSharedFiles) {
        const QString target = dir + QLatin1String(name);
        // Files already there are left alone, so a template the library has adapted survives later
        // starts.
        if (!QFileInfo::exists(target))
            QFile::copy(share + QLatin1String(name), target);
    }
    return dir;
}

} // namespace shell
