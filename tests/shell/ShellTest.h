#pragma once
// What the shell's tests share: a main that runs the test object under the
// program's own application class (its error handler included), and a
// catalogue with a program directory beside it.

#include "CatalogueFixture.h"
#include "data/ConfigFile.h"
#include "uikit/Application.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

#define SHELL_TEST_MAIN(TestObject)                                                                          \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        uikit::Application app(argc, argv);                                                                  \
        TestObject test;                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                              \
    }

// Types `text` into `widget` key by key; QTest::keyClicks takes Latin-1 only.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A fresh catalogue, seeded and committed, and an empty program directory.
struct ShellCatalogue {
    explicit ShellCatalogue(const QStringList& seed = {})
    {
        QSqlDatabase db = catalogue.db();
        for (const QString& statement : seed) {
            QSqlQuery q(db);
            if (!q.exec(statement))
                qFatal("seed failed: %s", qPrintable(statement));
        }
        db.commit();
        db.transaction();
        programDir = catalogue.dir.filePath(QStringLiteral("program/"));
        QDir().mkpath(programDir);
    }

    void writeConfig(const QStringList& lines) const
    {
        data::writeConfigLines(programDir + QStringLiteral("shelfwise.ini"), lines);
    }
    void copyVideo(const QString& from = QStringLiteral(SHELFWISE_VIDEO)) const
    {
        QFile::copy(from, programDir + QStringLiteral("logotip.avi"));
    }
    QString password() const { return catalogue.options.password; }

    // What another workstation sees: committed data only.
    int count(const QString& sql) const
    {
        QSqlDatabase db = catalogue.db();
        db.commit();
        db.transaction();
        QSqlQuery q(db);
        if (!q.exec(sql) || !q.next())
            qFatal("count failed: %s", qPrintable(sql));
        return q.value(0).toInt();
    }

    CatalogueFixture catalogue;
    QString programDir;
};
