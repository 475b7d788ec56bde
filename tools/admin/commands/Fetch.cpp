// shelfwise-admin fetch: copy cataloguing from the command line. Searches
// another library's Z39.50 or SRU server and takes the first record found
// (every record fetched with --all) into the catalogue.

#include "MarcOptions.h"
#include "copycat/CatalogueStore.h"
#include "copycat/DbkitSession.h"
#include "copycat/Search.h"
#include "dbkit/Error.h"
#include "marc/Codec.h"
#include "marc/Mapping.h"

#include <cstdio>

namespace {

// Encodes for the system's 8-bit locale, because the messages and book titles hold Cyrillic and
// printf takes bytes.
void say(const QString& line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
}

// Checks every option first, then searches, and opens the catalogue only when at least one record
// came back. A mistyped option, a failed search or an empty result therefore ends the command
// before the database is touched.
int run(const QStringList& args)
{
    using namespace admin;
    const marcopts::Options o = marcopts::parse(
        args, {QStringLiteral("--sru"), QStringLiteral("--all"), QStringLiteral("--duplicates")},
        {QStringLiteral("--server"), QStringLiteral("--isbn"), QStringLiteral("--title"), QStringLiteral("--author"),
         QStringLiteral("--syntax"), QStringLiteral("--timeout"), QStringLiteral("--max")});
    if (o.positional.size() != 1)
        fail(QStringLiteral("fetch needs DATABASE"));
    copycat::Server server;
    server.address = o.values.value(QStringLiteral("--server"));
    if (server.address.isEmpty())
        fail(QStringLiteral("fetch needs --server HOST:PORT/DATABASE"));
    server.name = server.address;
    server.protocol = o.flags.contains(QStringLiteral("--sru")) ? copycat::Protocol::Sru : copycat::Protocol::Z3950;
    // Without --syntax the record syntax follows --scheme: rusmarc asks the server for unimarc,
    // otherwise usmarc is asked for.
    server.syntax = o.values.value(QStringLiteral("--syntax"),
                                   o.scheme == marc::Scheme::Rusmarc ? QStringLiteral("unimarc") : QStringLiteral("usmarc"));
    bool ok = true;
    // toInt clears ok on text that is not a number, such as "15s"; the separate comparison below
    // refuses "0" and "-5", which do parse.
    server.timeoutSeconds = o.values.value(QStringLiteral("--timeout"), QStringLiteral("15")).toInt(&ok);
    if (!ok || server.timeoutSeconds < 1)
        fail(QStringLiteral("--timeout needs a number of seconds"));
    const int max = o.values.value(QStringLiteral("--max"), QStringLiteral("20")).toInt(&ok);
    if (!ok || max < 1)
        fail(QStringLiteral("--max needs a positive number"));

    copycat::SearchRequest request;
    // Counts the search options present. The loop overwrites the request on each match, so --isbn
    // with --title would leave only the title, but the count of 2 is refused below before the
    // request is used.
    int given = 0;
    for (const auto& [option, kind] : {std::pair{"--isbn", copycat::SearchRequest::Isbn},
                                       std::pair{"--title", copycat::SearchRequest::Title},
                                       std::pair{"--author", copycat::SearchRequest::Author}}) {
        if (o.values.contains(QLatin1String(option))) {
            request.kind = kind;
            request.text = o.values.value(QLatin1String(option));
            ++given;
        }
    }
    if (given != 1)
        fail(QStringLiteral("fetch needs one of --isbn, --title, --author"));

    const copycat::SearchResult result = copycat::search(server, request, max);
    if (!result.error.isEmpty())
        fail(result.error);
    for (const QString& p : result.problems)
        std::fprintf(stderr, "%s\n", p.toLocal8Bit().constData());
    if (result.records.isEmpty()) {
        // The total is what the server reports, the records are what could be read. A total of 5
        // with no records says that 5 were found and none read; both cases exit with 3.
        say(result.total == 0 ? QStringLiteral("Ничего не найдено") : QStringLiteral("Найдено %1, но ни одна запись не прочитана").arg(result.total));
        return 3;
    }
    say(QStringLiteral("Найдено: %1").arg(result.total));

    // One scheme serves the mapping to a book, the duplicate check and the stored ISO 2709 bytes,
    // so all three read the record's fields the same way.
    const marc::Scheme scheme = server.scheme();
    int taken = 0, duplicates = 0;
    marcopts::withDatabase(o.positional[0], o, [&](dbkit::Session& connection) {
        copycat::DbkitSession session(connection.database());
        copycat::CatalogueStore store(session);
        marc::Codec codec;
        // The list is known not to be empty here, so taking the first record needs no further
        // check.
        const int count = o.flags.contains(QStringLiteral("--all")) ? int(result.records.size()) : 1;
        for (int i = 0; i < count; ++i) {
            const marc::Record& record = result.records[i];
            const marc::BookDescription book = marc::toBook(record, scheme);
            // The four values go in with one arg() call, which replaces all markers in a single
            // pass; a title that itself contains "%2" is left as it is.
            const QString line = QStringLiteral("%1 / %2, %3, %4")
                                     .arg(book.title, book.authors.isEmpty() ? QString() : book.authors.first().name,
                                          book.publisher, book.year ? QString::number(book.year) : QString());
            if (!o.flags.contains(QStringLiteral("--duplicates"))) {
                // A code of zero means no duplicate was found. Otherwise the record is only
                // reported and counted, and the loop moves on before any record is begun.
                if (const copycat::CatalogueStore::Duplicate d = store.findDuplicate(book, record, scheme); d.code) {
                    say(QStringLiteral("Уже в каталоге (штрих-код %1, совпадает %2): %3").arg(d.code).arg(d.reason, line));
                    ++duplicates;
                    continue;
                }
            }
            session.beginRecord();
            try {
                const int code = store.add(book, codec.toIso2709(record, scheme), scheme);
                session.commitRecord();
                // The store hears of the record only once the commit has succeeded. If
                // commitRecord() throws, control goes to the handler below and forgetRecord() runs
                // instead, so session and store agree on whether the book was added.
                store.keepRecord();
                say(QStringLiteral("Внесено в каталог (штрих-код %1): %2").arg(code).arg(line));
                ++taken;
            } catch (const dbkit::Error&) {
                session.rollbackRecord();
                store.forgetRecord();
                // Rethrown after the clean-up, so the first database error ends the run: the
                // remaining records are not tried and finish() is not reached.
                throw;
            }
        }
        session.finish();
    });
    // One added book is enough for 0, even beside four duplicates. With nothing added and at least
    // one duplicate the code is 2.
    return taken > 0 ? 0 : duplicates > 0 ? 2 : 3;
}

admin::CommandRegistration registration{
    {"fetch",
     "shelfwise-admin fetch DATABASE --server [tcp:]HOST:PORT/DB (--isbn ISBN | --title T | --author A)\n"
     "       [--sru] [--syntax usmarc|unimarc] [--scheme marc21|rusmarc] [--timeout SECONDS]\n"
     "       [--max N] [--all] [--duplicates] [--user NAME] [--password PW]\n"
     "  вносит в каталог первую найденную запись (все полученные - с --all); --timeout\n"
     "  ограничивает весь поиск и получение записей. Код выхода 2 - книга уже есть\n"
     "  (контрольный номер с источником, ISBN или заглавие, первый автор и год), 3 - ничего\n"
     "  не найдено",
     run}};

} // namespace
