// The configuration file: Windows-1251 lines, CR LF or LF, line 1 untrimmed.

#include "data/ConfigFile.h"
#include "dbkit/Error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Each test works in a temporary directory of its own, which Qt removes with its contents when the
// object goes out of scope.
class ConfigFileTest : public QObject {
    Q_OBJECT

private slots:
    void reading_data();
    void reading();
    void writingIsOneCrLfLineInWindows1251();
    void aPathTheCodePageCannotHoldIsRefused();
};

void ConfigFileTest::reading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << QByteArray("a.fdb\r\nextra\r\n") << QStringList{"a.fdb", "extra"};
    QTest::newRow("LF") << QByteArray("a.fdb\nextra") << QStringList{"a.fdb", "extra"};
    // Only the line break is cut off; blanks at either end stay part of the path.
    QTest::newRow("untrimmed") << QByteArray("  srv:/x.fdb \r\n") << QStringList{"  srv:/x.fdb "};
    // A lone line break is one empty line, while a file of no bytes has no lines. Start-up reports
    // the two cases differently.
    QTest::newRow("empty first line") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("Cyrillic in 1251") << QByteArray("/\xe1\xe0\xe7\xe0/\xb8.fdb\r\n") << QStringList{"/база/ё.fdb"};
}

void ConfigFileTest::reading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath("shelfwise.ini");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is opened without text mode, so the bytes reach the disk exactly as the row gives
    // them.
    file.write(bytes);
    file.close();
    QCOMPARE(data::readConfigLines(path).value(), lines);
    // A missing file gives no value at all, which keeps it apart from an empty one.
    QVERIFY(!data::readConfigLines(dir.filePath("missing.ini")).has_value());
}

void ConfigFileTest::writingIsOneCrLfLineInWindows1251()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shelfwise.ini");
    data::writeConfigLines(path, {QStringLiteral("Сервер:/база/Shelfwise.fdb")});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes are compared directly: reading them back with readConfigLines could hide an error
    // made the same way in both directions.
    QCOMPARE(file.readAll(), QByteArray("\xd1\xe5\xf0\xe2\xe5\xf0:/\xe1\xe0\xe7\xe0/Shelfwise.fdb\r\n"));
}

void ConfigFileTest::aPathTheCodePageCannotHoldIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shelfwise.ini");
    data::writeConfigLines(path, {QStringLiteral("/old.fdb")});
    // Windows-1251 has no "ü". The refusal must come before the old content is lost, so the
    // earlier line is still there afterwards.
    QVERIFY_THROWS_EXCEPTION(dbkit::Error, data::writeConfigLines(path, {QStringLiteral("/home/müller/x.fdb")}));
    QCOMPARE(data::readConfigLines(path).value(), QStringList{"/old.fdb"});
}

QTEST_GUILESS_MAIN(ConfigFileTest)
#include "tst_config.moc"
