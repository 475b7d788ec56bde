// shelfwise-admin: creates catalogue databases and fills them with demo or
// synthetic data. Every failure is one line on stderr and a non-zero exit.

#include "admin/Catalogue.h"
#include "admin/Command.h"
#include "data/Schema.h"
#include "dbkit/Error.h"
#include "dbkit/Sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

// Arguments of create and generate only; commands found through admin::findCommand() parse their
// own. books is optional so that a missing --books can be told from --books 0.
struct Options {
    QString command;
    QString database;
    dbkit::CreateOptions connect;
    bool demo = false;
    std::optional<int> books;
};

// Covers the general part, create and generate; main() prints the usage of the registered commands
// after it.
const char* usage =
    "Программа администратора каталога Shelfwise: создание, наполнение, обслуживание,\n"
    "резервные копии, обмен записями MARC.\n"
    "\n"
    "Использование: shelfwise-admin КОМАНДА КАТАЛОГ [ПАРАМЕТРЫ]\n"
    "       shelfwise-admin КОМАНДА --help     описание одной команды\n"
    "\n"
    "КАТАЛОГ - путь к файлу (встроенный сервер) или сервер:путь, сервер/порт:путь.\n"
    "Пароль берётся из переменной окружения ISC_PASSWORD (лучше, чем --password:\n"
    "командную строку видят другие пользователи компьютера).\n"
    "\n"
    "Команды:\n"
    "shelfwise-admin create DATABASE [--user NAME] [--password PW] [--demo]\n"
    "    создаёт каталог; --demo наполняет его демонстрационными книгами\n"
    "shelfwise-admin generate DATABASE --books N [--user NAME] [--password PW]\n"
    "    добавляет N вымышленных книг для проверки скорости\n";

const char* version = "shelfwise-admin (Shelfwise) 2.0\n";

using admin::fail;

// Reached only when main() found no registered command, so any name other than create or generate
// is unknown here.
Options parse(const QStringList& args)
{
    Options o;
    o.connect.password = qEnvironmentVariable("ISC_PASSWORD");
    // args[0] is the program and args[1] the command, so the options start at index 2.
    if (args.size() < 2)
        fail(QStringLiteral("не указана команда; список команд: shelfwise-admin --help"));
    o.command = args[1];
    if (o.command != QLatin1String("create") && o.command != QLatin1String("generate"))
        fail(QStringLiteral("неизвестная команда «%1»; список команд: shelfwise-admin --help").arg(o.command));
    for (int i = 2; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                fail(QStringLiteral("option %1 needs a value").arg(a));
            return args[++i];
        };
        if (a == QLatin1String("--user"))
            o.connect.user = value();
        else if (a == QLatin1String("--password"))
            o.connect.password = value();
        else if (a == QLatin1String("--demo") && o.command == QLatin1String("create"))
            o.demo = true;
        else if (a == QLatin1String("--books") && o.command == QLatin1String("generate")) {
            bool ok = false;
            // toInt() clears ok for text and for numbers beyond int, such as 3000000000; a
            // negative number is caught by n < 0, and 0 is accepted.
            const int n = value().toInt(&ok);
            if (!ok || n < 0)
                fail(QStringLiteral("--books needs a non-negative number"));
            o.books = n;
        } else if (a.startsWith(QLatin1String("--")))
            fail(QStringLiteral("unknown option '%1'").arg(a));
        else if (o.database.isEmpty())
            o.database = a;
        else
            fail(QStringLiteral("unexpected argument '%1'").arg(a));
    }
    if (o.database.isEmpty())
        fail(QStringLiteral("no database given"));
    // Can be tested only after the loop, as options come in any order. main() dereferences o.books
    // relying on this check.
    if (o.command == QLatin1String("generate") && !o.books)
        fail(QStringLiteral("generate needs --books N"));
    return o;
}

// The session lives just as long as the fill call, so fill must not keep the database reference.
template <typename Fill>
void withConnection(const Options& o, Fill fill)
{
    dbkit::Session session(o.database, o.connect);
    fill(session.database());
}

} // namespace

int main(int argc, char** argv)
{
    // Help and version are answered before any Qt application object exists, so they work without
    // a usable platform plugin. They count anywhere on the line, and the first one found decides.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--version") == 0) {
            std::fputs(version, stdout);
            return 0;
        }
        if (qstrcmp(argv[i], "--help") == 0 || qstrcmp(argv[i], "-h") == 0) {
            // "shelfwise-admin backup --help" describes backup alone.
            if (i > 1)
                if (const admin::Command* c = admin::findCommand(QString::fromLocal8Bit(argv[1]))) {
                    std::printf("%s\n", c->usage);
                    return 0;
                }
            std::fputs(usage, stdout);
            for (const admin::Command& c : admin::commands())
                std::printf("%s\n", c.usage);
            return 0;
        }
    }
    // Demo pictures are drawn with QPainter, which needs a GUI application
    // object; the offscreen platform keeps the tool usable without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a runtime directory Qt warns on stderr, which would break the
    // tool's one-line messages.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/shelfwise-admin-runtime";
        QDir().mkpath(QString::fromLocal8Bit(dir));
        // Qt also warns about a runtime directory that others may enter, so the access is narrowed
        // to the owner.
        QFile::setPermissions(QString::fromLocal8Bit(dir), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir);
    }
    // Both variables must be set before this constructor runs, because it is what loads the
    // platform plugin.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 2) {
        // Registered commands are tried before the built-in pair. mid(2) removes the program and
        // command names, so a command sees its own arguments from index 0.
        if (const admin::Command* command = admin::findCommand(args[1])) {
            try {
                return command->run(args.mid(2));
            } catch (const dbkit::Error& e) {
                fail(e.message());
            }
        }
    }
    // Stands outside the try block since parse() reports its errors through fail() directly,
    // before any database is touched.
    const Options o = parse(args);
    try {
        if (o.command == QLatin1String("create")) {
            data::createCatalogue(o.database, o.connect);
            // createCatalogue() has returned by now; the demo books are loaded over a connection
            // of their own.
            if (o.demo) {
                withConnection(o, [](dbkit::Database& db) { admin::loadDemo(db); });
                // The program beside this tool keeps attached documents in
                // its Basa: a demo set up here is ready for "Документ".
                const QString basa = QCoreApplication::applicationDirPath() + QStringLiteral("/Basa");
                // Only a warning: the catalogue itself is complete at this point, so the exit code
                // stays 0.
                if (!QDir().mkpath(basa))
                    std::fprintf(stderr, "shelfwise-admin: cannot create %s\n", qPrintable(basa));
            }
        } else {
            // The note printed afterwards tells the user that books made this way have no change
            // history, because the history triggers are off during the load.
            withConnection(o, [&](dbkit::Database& db) { admin::generateBooks(db, *o.books, true, &o.connect); });
            std::printf("триггеры истории изменений отключены на время загрузки: у созданных книг нет истории\n");
        }
    } catch (const dbkit::Error& e) {
        fail(e.message());
    }
    return 0;
}
