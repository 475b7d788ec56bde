/*
 * Hands a finished document to the desktop, either to be shown or to be printed, and turns each
 * failure on the way into an Error with a message for the user. The constructor fills the hooks
 * with the static functions below and a desktop opener, and show() and print() reach the outside
 * only through them. Printing runs its checks from cheap to costly, then starts the command and
 * blocks until it ends or times out.
 */
#include "WordProcessor.h"

#include "Error.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>

namespace officekit {

namespace {

// LibreOffice may take a while to start and render; a command that hangs
// longer than this is treated as failed rather than freezing the program.
constexpr int kPrintTimeoutMs = 180'000;

void requireFile(const QString& path)
{
    // A directory fails this test too, so it is reported as not found.
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("Файл не найден: %1").arg(QDir::toNativeSeparators(path)));
}

} // namespace

const QString WordProcessor::kNoPrinter =
    QStringLiteral("Принтер не найден: карточка не напечатана. Подключите принтер и назначьте его принтером "
                   "по умолчанию.");

// Built on the first call and shared from then on, so a hook or print command set here affects
// every later caller.
WordProcessor& WordProcessor::shared()
{
    static WordProcessor instance;
    return instance;
}

// The print command is read once, here; changing the environment variable afterwards has no effect
// on an existing instance.
WordProcessor::WordProcessor()
    : m_opener([](const QUrl& url) { return QDesktopServices::openUrl(url); })
    , m_printerProbe(&WordProcessor::systemHasDefaultPrinter)
    , m_programProbe(&WordProcessor::programInstalled)
    , m_runner(&WordProcessor::runProcess)
    , m_printCommand(defaultPrintCommand())
{
}

void WordProcessor::show(const QString& path) const
{
    requireFile(path);
    // A file URL needs a full path; a relative one would lose the working directory it depends on.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!m_opener(QUrl::fromLocalFile(absolute)))
        throw Error(QStringLiteral("Не удалось открыть документ %1 в текстовом редакторе")
                        .arg(QDir::toNativeSeparators(absolute)));
}

void WordProcessor::print(const QString& path) const
{
    requireFile(path);
    // Must come before the calls to first(), which are invalid on an empty list.
    if (m_printCommand.isEmpty())
        throw Error(QStringLiteral("Не задана команда печати"));
    if (!m_programProbe(m_printCommand.first()))
        throw Error(QStringLiteral("Не найден текстовый редактор %1: карточка не напечатана. Установите LibreOffice "
                                   "Writer или задайте команду печати в переменной SHELFWISE_PRINT_COMMAND.")
                        .arg(m_printCommand.first()));
    if (!m_printerProbe())
        throw Error(kNoPrinter);

    // With the default command and card.docx in /tmp, the program is libreoffice and the arguments
    // are --headless, -p, /tmp/card.docx.
    QStringList arguments = m_printCommand.mid(1);
    arguments.append(QFileInfo(path).absoluteFilePath());
    const QString& program = m_printCommand.first();
    const RunResult result = m_runner(program, arguments);

    const QString said = result.output.trimmed().left(500);
    const QString tail = said.isEmpty() ? QString() : QStringLiteral(":\n") + said;
    if (!result.started)
        throw Error(QStringLiteral("Не удалось запустить команду печати %1").arg(program) + tail);
    // Tested before the exit code, which means nothing after a crash. A timeout also arrives here,
    // as runProcess marks it crashed.
    if (result.crashed)
        throw Error(QStringLiteral("Команда печати %1 завершилась аварийно").arg(program) + tail);
    if (result.exitCode != 0)
        throw Error(QStringLiteral("Команда печати %1 завершилась с ошибкой (код %2)")
                        .arg(program)
                        .arg(result.exitCode)
                    + tail);
}

QStringList WordProcessor::defaultPrintCommand()
{
    const QString configured = qEnvironmentVariable("SHELFWISE_PRINT_COMMAND").trimmed();
    if (!configured.isEmpty())
        return QProcess::splitCommand(configured);
    return {QStringLiteral("libreoffice"), QStringLiteral("--headless"), QStringLiteral("-p")};
}

bool WordProcessor::programInstalled(const QString& program)
{
    // The first test searches PATH for a bare name; the second accepts a path, resolving a
    // relative one against the working directory.
    return !QStandardPaths::findExecutable(program).isEmpty() || QFileInfo(program).isExecutable();
}

bool WordProcessor::systemHasDefaultPrinter()
{
    return !QPrinterInfo::defaultPrinter().isNull();
}

WordProcessor::RunResult WordProcessor::runProcess(const QString& program, const QStringList& arguments)
{
    RunResult result;
    QProcess process;
    // Error output joins standard output, so the single readAll() below collects both for the
    // message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        result.output = process.errorString();
        return result;
    }
    result.started = true;
    if (!process.waitForFinished(kPrintTimeoutMs)) {
        process.kill();
        // Waits for the killed process to go before the QProcess object is destroyed.
        process.waitForFinished();
        result.crashed = true;
        result.output = QStringLiteral("нет ответа за %1 с").arg(kPrintTimeoutMs / 1000);
        return result;
    }
    result.output = QString::fromLocal8Bit(process.readAll());
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    return result;
}

} // namespace officekit
