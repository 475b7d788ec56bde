#pragma once
// What the shell's tests share: a main that runs the test object under the
// program's own application class (its error handler included), and a
// catalogue with a program directory beside it.

#include "CatalogueFixture.h"
#include "data/ConfigFile.h"
#include "uikit/Application.h"

#include <QDir>
#include <QFile>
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
        dbkit::Session& db = catalogue.db();
        for (const QString& statement : seed) {
            try {
                db.exec(statement);
            } catch (const dbkit::Error& e) {
                qFatal("seed failed: %s\n%s", qPrintable(statement), qPrintable(e.message()));
            }
        }
        db.commit();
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
        dbkit::Session& db = catalogue.db();
        db.commit();
        try {
            return db.scalar(sql).toInt();
        } catch (const dbkit::Error& e) {
            qFatal("count failed: %s\n%s", qPrintable(sql), qPrintable(e.message()));
        }
    }

    CatalogueFixture catalogue;
    QString programDir;
};
