#include "data/Schema.h"
#include "dbkit/Error.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>

namespace data {

QStringList schemaScripts()
{
    QStringList scripts;
    for (const char* name : {":/sql/schema.sql", ":/sql/rules.sql", ":/sql/findindex.sql", ":/sql/procedures.sql",
                             ":/sql/exchange.sql", ":/sql/history.sql", ":/sql/roles.sql"}) {
        QFile file(QString::fromLatin1(name));
        if (!file.open(QIODevice::ReadOnly))
            throw dbkit::Error(QStringLiteral("Schema script missing: %1").arg(QLatin1String(name)));
        scripts << QString::fromUtf8(file.readAll());
    }
    return scripts;
}

QString openConnection(const QString& name, const dbkit::CreateOptions& options,
                       const QString& connectionName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName);
    db.setDatabaseName(name);
    db.setUserName(options.user);
    db.setPassword(options.password);
    if (!db.open()) {
        const QString message = db.lastError().databaseText().isEmpty() ? db.lastError().text()
                                                                         : db.lastError().databaseText();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw dbkit::Error(message);
    }
    return connectionName;
}

void createCatalogue(const QString& name, const dbkit::CreateOptions& options)
{
    const QStringList scripts = schemaScripts();
    dbkit::createDatabase(name, options);
    const QString connection = QStringLiteral("shelfwise-create-%1").arg(quintptr(&scripts));
    openConnection(name, options, connection);
    try {
        QSqlDatabase db = QSqlDatabase::database(connection);
        for (const QString& script : scripts)
            dbkit::runScript(db, script);
        db.close();
    } catch (...) {
        QSqlDatabase::removeDatabase(connection);
        throw;
    }
    QSqlDatabase::removeDatabase(connection);
}

} // namespace data
