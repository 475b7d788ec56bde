/*
 * Checks how documents are opened and printed without needing a printer or an office program. The
 * tests replace the opener, the two probes and the process runner of WordProcessor with lambdas
 * that record calls and return chosen results, so each failure can be brought about at will. Only
 * realProcess() starts programs, and it uses the shell for that. All tests share one temporary
 * directory with a small card file, created before the first test runs.
 */
#include "Error.h"
#include "WordProcessor.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using officekit::WordProcessor;

class TestWordProcessor : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the file made in initTestCase(). It has to exist because show() and print() throw
    // for a missing one.
    QString m_card;

    struct Call {
        QString program;
        QStringList arguments;
    };

private slots:
    // QtTest runs this once before the other tests; if it fails, they are not run.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_card = m_dir.filePath("Katalogka1.docx");
        QFile f(m_card);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("card");
    }

    // The error column holds a piece of the expected message, and an empty one means that printing
    // must succeed.
    void print_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("printer");
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("crashed");
        QTest::addColumn<QString>("error"); // empty: success

        QTest::newRow("printed") << true << true << true << 0 << false << "";
        QTest::newRow("no printer") << true << false << true << 0 << false << "Принтер не найден";
        QTest::newRow("cannot start") << true << true << false << 0 << false << "Не удалось запустить команду печати lp";
        QTest::newRow("non-zero exit") << true << true << true << 2 << false << "(код 2):\nlp: oops";
        QTest::newRow("crashed") << true << true << true << 0 << true << "завершилась аварийно";
    }

    void print()
    {
        QFETCH(bool, installed);
        QFETCH(bool, printer);
        QFETCH(bool, started);
        QFETCH(int, exitCode);
        QFETCH(bool, crashed);
        QFETCH(QString, error);

        QList<Call> calls;
        // A new object for each row, so that no probe or runner is carried over from the row
        // before.
        WordProcessor wp;
        wp.setPrintCommand({"lp", "-n", "1"});
        wp.setPrinterProbe([&] { return printer; });
        wp.setProgramProbe([&](const QString&) { return installed; });
        // Stands in for starting the process: it notes the call and returns the outcome the row
        // asks for.
        wp.setRunner([&](const QString& program, const QStringList& arguments) {
            calls.append({program, arguments});
            return WordProcessor::RunResult{started, exitCode, crashed, "lp: oops\n"};
        });
        try {
            wp.print(m_card);
            // Reached only when nothing was thrown, which is right only for a row without an error
            // text.
            QVERIFY2(error.isEmpty(), "a failure passed as success");
        } catch (const officekit::Error& e) {
            QVERIFY2(!error.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(error), qPrintable(e.message()));
        }
        // A failed probe must stop the job before any command is run.
        if (!printer || !installed) {
            QVERIFY(calls.isEmpty());
        } else {
            QCOMPARE(calls.size(), 1);
            QCOMPARE(calls[0].program, "lp");
            // The first word of the print command is the program; the rest come as arguments, with
            // the file last.
            QCOMPARE(calls[0].arguments, QStringList({"-n", "1", m_card}));
        }
    }

    void missingFile()
    {
        WordProcessor wp;
        bool touched = false;
        // The assignment is also the return value, so a stub notes that it was called and reports
        // success.
        wp.setOpener([&](const QUrl&) { return touched = true; });
        wp.setPrinterProbe([&] { return touched = true; });
        const QString missing = m_dir.filePath("none.docx");
        QVERIFY_THROWS_EXCEPTION(officekit::Error, wp.show(missing));
        QVERIFY_THROWS_EXCEPTION(officekit::Error, wp.print(missing));
        QVERIFY(!touched);
    }

    void show()
    {
        WordProcessor wp;
        QList<QUrl> opened;
        bool result = true;
        wp.setOpener([&](const QUrl& url) {
            opened.append(url);
            return result;
        });
        wp.show(m_card);
        QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(m_card)}));

        // The lambda holds result by reference, so the same opener now reports failure, and show()
        // has to turn that into an exception.
        result = false;
        QVERIFY_THROWS_EXCEPTION(officekit::Error, wp.show(m_card));
    }

    void printCommandFromEnvironment()
    {
        // Cleared first, as a value inherited from the shell would hide the built-in default.
        qunsetenv("SHELFWISE_PRINT_COMMAND");
        QCOMPARE(WordProcessor::defaultPrintCommand(), QStringList({"libreoffice", "--headless", "-p"}));
        // Quotes keep a printer name with a space together as one argument.
        qputenv("SHELFWISE_PRINT_COMMAND", "lp -d \"Office printer\"");
        QCOMPARE(WordProcessor().printCommand(), QStringList({"lp", "-d", "Office printer"}));
        qunsetenv("SHELFWISE_PRINT_COMMAND");
    }

    void realProcess_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("exitCode");

        QTest::newRow("succeeds") << "sh" << QStringList({"-c", "exit 0"}) << true << 0;
        QTest::newRow("fails") << "sh" << QStringList({"-c", "echo no paper; exit 3"}) << true << 3;
        // A program that cannot be started is reported through started; exitCode stays 0 and says
        // nothing about success by itself.
        QTest::newRow("not installed") << "/nonexistent/print-tool" << QStringList() << false << 0;
    }

    void realProcess()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, started);
        QFETCH(int, exitCode);

        const WordProcessor::RunResult r = WordProcessor::runProcess(program, arguments);
        QCOMPARE(r.started, started);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY(!r.crashed);
        // Only the row that exits with 3 prints anything; the echo ends with a line break, hence
        // the trimming.
        if (exitCode == 3)
            QCOMPARE(r.output.trimmed(), "no paper");
    }
};

QTEST_MAIN(TestWordProcessor)
#include "tst_WordProcessor.moc"
