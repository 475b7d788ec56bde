#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace officekit {

// The hand-off of a finished document to the desktop: show it in the user's
// word processor, or print it on the default printer. Every contact with the
// outside goes through a hook, so tests (ours and the windows') replace them
// and nothing real opens or prints.
class WordProcessor {
public:
    // Opens a URL in the desktop's default application; false when it could not.
    using Opener = std::function<bool(const QUrl& url)>;
    // Whether a default printer is there to print on.
    using PrinterProbe = std::function<bool()>;
    // Whether the print command's program is there to run.
    using ProgramProbe = std::function<bool(const QString& program)>;

    struct RunResult {
        bool started = false;
        int exitCode = 0;
        bool crashed = false;
        QString output; // what the command said, for the error message
    };
    // Runs a program to its end, without a shell.
    using Runner = std::function<RunResult(const QString& program, const QStringList& arguments)>;

    static const QString kNoPrinter;

    // The process-wide instance the windows use.
    static WordProcessor& shared();

    // Real hooks: QDesktopServices, QPrinterInfo, QProcess; the print command
    // from defaultPrintCommand().
    WordProcessor();

    // Throws Error when the file is missing or the desktop cannot open it.
    void show(const QString& path) const;

    // Runs the print command with the file as its last argument. Throws Error,
    // and never reports success, when the word processor is not installed
    // (named first: without it there is nothing to print with), when there
    // is no printer (LibreOffice's
    // "-p" prints nothing and still exits with 0 then), when the command
    // cannot start, or when it ends with a non-zero status.
    void print(const QString& path) const;

    void setOpener(Opener opener) { m_opener = std::move(opener); }
    void setPrinterProbe(PrinterProbe probe) { m_printerProbe = std::move(probe); }
    void setProgramProbe(ProgramProbe probe) { m_programProbe = std::move(probe); }
    void setRunner(Runner runner) { m_runner = std::move(runner); }

    // Program and leading arguments; the file is appended.
    void setPrintCommand(const QStringList& command) { m_printCommand = command; }
    QStringList printCommand() const { return m_printCommand; }

    // SHELFWISE_PRINT_COMMAND (a command line, split like a shell would, but
    // run without one) when set, else "libreoffice --headless -p".
    static QStringList defaultPrintCommand();

    static bool systemHasDefaultPrinter();
    static bool programInstalled(const QString& program);
    static RunResult runProcess(const QString& program, const QStringList& arguments);

private:
    Opener m_opener;
    PrinterProbe m_printerProbe;
    ProgramProbe m_programProbe;
    Runner m_runner;
    QStringList m_printCommand;
};

} // namespace officekit
