// The grants of the catalogue's roles against its schema: every table,
// procedure and sequence is named in roles.sql, so a new one without grants
// fails here; and the history follows every table it promises to.

#include "CatalogueFixture.h"
#include "accounts/HistoryLog.h"

#include <QtTest>

namespace {

QStringList column(dbkit::Session& db, const QString& sql)
{
    QStringList values;
    for (const QVariantList& row : db.select(sql))
        values << row.value(0).toString().trimmed();
    return values;
}

} // namespace

class GrantsTest : public QObject {
    Q_OBJECT
private slots:
    void everyObjectHasItsGrants();
};

void GrantsTest::everyObjectHasItsGrants()
{
    CatalogueFixture cat;
    dbkit::Session& db = cat.db();
    const QStringList tables =
        column(db, "select RDB$RELATION_NAME from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
                   "and RDB$VIEW_BLR is null order by 1");
    const QStringList procedures =
        column(db, "select RDB$PROCEDURE_NAME from RDB$PROCEDURES where coalesce(RDB$SYSTEM_FLAG, 0) = 0");
    const QStringList sequences =
        column(db, "select RDB$GENERATOR_NAME from RDB$GENERATORS where coalesce(RDB$SYSTEM_FLAG, 0) = 0");
    QVERIFY(tables.contains("T_BOOKS") && tables.contains("T_HISTORY"));
    QVERIFY(procedures.contains("FIND_BOOKS"));
    QVERIFY(sequences.contains("G_CODE_BOOK"));

    // "ROLE|OBJECT|PRIVILEGE"
    const QStringList granted = column(
        db, "select trim(RDB$USER) || '|' || trim(RDB$RELATION_NAME) || '|' || trim(RDB$PRIVILEGE) "
            "from RDB$USER_PRIVILEGES where RDB$USER_TYPE = 13");
    // What PUBLIC reads (the schema's version, checked at login) every role reads.
    const QStringList forEveryone = column(
        db, "select trim(RDB$RELATION_NAME) from RDB$USER_PRIVILEGES where RDB$USER = 'PUBLIC' "
            "and RDB$PRIVILEGE = 'S' and RDB$USER_TYPE = 8");
    auto has = [&](const char* role, const QString& object, const char* privilege) {
        if (QByteArray(privilege) == "S" && forEveryone.contains(object))
            return true;
        return granted.contains(QStringLiteral("%1|%2|%3").arg(QLatin1String(role), object, QLatin1String(privilege)));
    };
    QStringList missing;
    for (const QString& t : tables) {
        for (const char* role : {"SW_ADMIN", "SW_CATALOGUER", "SW_STOCK", "SW_READER"})
            if (!has(role, t, "S"))
                missing << QStringLiteral("%1 reads %2").arg(QLatin1String(role), t);
        // Someone changes every table but the history, which only its
        // triggers write, and the version, which only upgrades (the owner) do.
        for (const char* privilege : {"I", "U", "D"})
            if (t != QLatin1String("T_HISTORY") && t != QLatin1String("T_SCHEMA_VERSION") && !has("SW_ADMIN", t, privilege))
                missing << QStringLiteral("SW_ADMIN %1 on %2").arg(QLatin1String(privilege), t);
        for (const char* role : {"SW_READER"})
            for (const char* privilege : {"I", "U", "D"})
                if (has(role, t, privilege))
                    missing << QStringLiteral("%1 must not have %2 on %3").arg(QLatin1String(role), QLatin1String(privilege), t);
    }
    for (const char* privilege : {"I", "U"})
        for (const char* role : {"SW_ADMIN", "SW_CATALOGUER", "SW_STOCK", "SW_READER"})
            if (has(role, "T_HISTORY", privilege))
                missing << QStringLiteral("%1 must not write the history (%2)").arg(QLatin1String(role), QLatin1String(privilege));
    for (const QString& p : procedures)
        if (!has("SW_ADMIN", p, "X"))
            missing << QStringLiteral("SW_ADMIN executes %1").arg(p);
    for (const QString& s : sequences)
        if (!has("SW_ADMIN", s, "G"))
            missing << QStringLiteral("SW_ADMIN uses %1").arg(s);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join("; ")));

    // Each followed table has its history trigger, allowed to write the history.
    const QStringList triggers = column(
        db, "select trim(RDB$RELATION_NAME) || '|' || trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS "
            "where trim(RDB$TRIGGER_NAME) like '%\\_HIST' escape '\\' and RDB$TRIGGER_INACTIVE = 0");
    const QStringList writers = column(
        db, "select trim(RDB$USER) from RDB$USER_PRIVILEGES where RDB$RELATION_NAME = 'T_HISTORY' "
            "and RDB$PRIVILEGE = 'I' and RDB$USER_TYPE = 2");
    for (const QString& t : accounts::historyTables()) {
        QVERIFY2(triggers.contains(t + "|" + t + "_HIST"), qPrintable(t));
        QVERIFY2(writers.contains(t + "_HIST"), qPrintable(t));
        // A column added later and left out of the trigger would change unrecorded.
        const QString source = column(db, QStringLiteral("select RDB$TRIGGER_SOURCE from RDB$TRIGGERS where "
                                                         "RDB$TRIGGER_NAME = '%1_HIST'").arg(t)).value(0);
        for (const QString& field : column(db, QStringLiteral("select RDB$FIELD_NAME from RDB$RELATION_FIELDS "
                                                              "where RDB$RELATION_NAME = '%1'").arg(t)))
            QVERIFY2(source.contains(QStringLiteral("'%1', ").arg(field)), qPrintable(t + "." + field));
    }
}

QTEST_GUILESS_MAIN(GrantsTest)
#include "tst_grants.moc"
