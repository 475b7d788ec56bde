#pragma once
// The automatic backup at normal exit: at most one a day, into a folder
// beside the program, keeping the newest seven. Off unless the librarian
// turns it on (the setting lives beside the program, not in the database).

#include "backup/DatabaseName.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace backup {

class DailyBackup {
public:
    static constexpr int kKeep = 7;

    // `programDir` with trailing separator.
    explicit DailyBackup(QString programDir);

    QString folder() const { return m_programDir + QStringLiteral("backup"); }
    static QString fileName(QDate day);
    // Backups in the folder, newest first.
    QStringList existing() const;
    bool due(QDate today) const;

    // The setting, in "shelfwise-service.ini" beside the program.
    bool enabled() const;
    void setEnabled(bool on);

    // When enabled and due: backs `database` up as today's file and removes
    // all but the newest kKeep. Returns the file written, nullopt when
    // nothing was due. Only a local database is backed up: the program does
    // not keep a server password. Throws dbkit::Error.
    std::optional<QString> runAtExit(const QString& database, QDate today = QDate::currentDate()) const;
    // Removes every backup (and its manifest) but the newest kKeep.
    void prune() const;

private:
    QString settingsFile() const { return m_programDir + QStringLiteral("shelfwise-service.ini"); }
    QString m_programDir;
};

} // namespace backup
