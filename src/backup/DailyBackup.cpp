/*
 * Keeps a rolling set of dated backups in one folder, with the file names as the only record of
 * what has been done. A day counts as backed up when its file exists, and the age of a copy is
 * read from its name. runAtExit() ties this together: it checks the setting, the database and the
 * day, makes the copy, and only then prunes.
 */
#include "backup/DailyBackup.h"

#include "backup/Manifest.h"
#include "backup/VerifiedCopy.h"
#include "dbkit/Error.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

namespace backup {

namespace {
const QString kKey = QStringLiteral("backup/daily");
}

DailyBackup::DailyBackup(QString programDir) : m_programDir(std::move(programDir)) {}

QString DailyBackup::fileName(QDate day)
{
    return QStringLiteral("shelfwise-%1.fbk").arg(day.toString(Qt::ISODate));
}

QStringList DailyBackup::existing() const
{
    // The wildcard below also lets through names such as "shelfwise-old.fbk"; this stricter test
    // keeps them out of the list, and so out of reach of prune().
    static const QRegularExpression pattern(QStringLiteral("^shelfwise-\\d{4}-\\d{2}-\\d{2}\\.fbk$"));
    QStringList names = QDir(folder()).entryList({QStringLiteral("shelfwise-*.fbk")}, QDir::Files);
    names.removeIf([](const QString& n) { return !pattern.match(n).hasMatch(); });
    // ISO dates sort as text.
    std::sort(names.begin(), names.end(), std::greater<>());
    return names;
}

bool DailyBackup::due(QDate today) const
{
    return !QFile::exists(folder() + QLatin1Char('/') + fileName(today));
}

bool DailyBackup::enabled() const
{
    return QSettings(settingsFile(), QSettings::IniFormat).value(kKey, false).toBool();
}

void DailyBackup::setEnabled(bool on)
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setValue(kKey, on);
    // QSettings writes late; sync() forces the write now, so that status() can tell of a failure.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw dbkit::Error(QStringLiteral("Не удаётся сохранить настройку в «%1»").arg(settingsFile()));
}

std::optional<QString> DailyBackup::runAtExit(const QString& database, QDate today) const
{
    if (!enabled() || !DatabaseName::parse(database).isLocal() || !due(today))
        return std::nullopt;
    if (!QDir().mkpath(folder()))
        throw dbkit::Error(QStringLiteral("Не удаётся создать папку «%1»").arg(folder()));
    const QString file = folder() + QLatin1Char('/') + fileName(today);
    // If this throws, prune() is not reached and the older copies stay.
    makeBackup(database, file, {});
    prune();
    return file;
}

void DailyBackup::prune() const
{
    const QStringList names = existing();
    // The list is newest first, so with nine files indexes 7 and 8, the two oldest, go.
    for (qsizetype i = kKeep; i < names.size(); ++i) {
        const QString path = folder() + QLatin1Char('/') + names[i];
        QFile::remove(path);
        QFile::remove(manifestPath(path));
    }
}

} // namespace backup
