#pragma once
// What the record exchange commands (import, export, fetch) share: the
// connection options, the record format, scheme and charset options.

#include "admin/Command.h"
#include "dbkit/DatabaseAdmin.h"
#include "dbkit/Sql.h"
#include "marc/RecordFile.h"

#include <QHash>
#include <QStringList>

#include <functional>

namespace admin::marcopts {

struct Options {
    QStringList positional;
    dbkit::CreateOptions connect;
    // Empty until --format is given, which tells formatFor to go by the file name.
    std::optional<marc::Format> format;
    marc::Scheme scheme = marc::Scheme::Marc21;
    marc::Charset charset = marc::Charset::Auto;
    QStringList flags;                 // switches the command accepted
    QHash<QString, QString> values;    // other options with a value
};

// `switches` are options without a value, `valued` other options with one
// that the command knows beyond the shared ones.
inline Options parse(const QStringList& args, const QStringList& switches = {}, const QStringList& valued = {})
{
    Options o;
    // Set before the loop, so that a --password argument overrides the environment.
    o.connect.password = qEnvironmentVariable("ISC_PASSWORD");
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the argument after the current one by moving the loop's own index, so the loop
        // does not meet the value again as an option or positional. The reference a still names
        // the option, since the list itself does not change.
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                fail(QStringLiteral("option %1 needs a value").arg(a));
            return args[++i];
        };
        if (a == QLatin1String("--user")) {
            o.connect.user = value();
        } else if (a == QLatin1String("--password")) {
            o.connect.password = value();
        } else if (a == QLatin1String("--format")) {
            o.format = marc::formatFromName(value());
            if (!o.format)
                fail(QStringLiteral("--format is iso2709 or marcxml"));
        } else if (a == QLatin1String("--scheme")) {
            // Case does not matter here, and "unimarc" is accepted as a second name for the
            // Rusmarc scheme.
            const QString s = value().toLower();
            if (s == QLatin1String("marc21"))
                o.scheme = marc::Scheme::Marc21;
            else if (s == QLatin1String("rusmarc") || s == QLatin1String("unimarc"))
                o.scheme = marc::Scheme::Rusmarc;
            else
                fail(QStringLiteral("--scheme is marc21 or rusmarc"));
        } else if (a == QLatin1String("--charset")) {
            const std::optional<marc::Charset> c = marc::charsetFromName(value());
            if (!c)
                fail(QStringLiteral("--charset is utf-8, marc-8 or cp1251"));
            o.charset = *c;
        } else if (switches.contains(a)) {
            o.flags << a;
        } else if (valued.contains(a)) {
            o.values.insert(a, value());
        } else if (a.startsWith(QLatin1String("--"))) {
            fail(QStringLiteral("unknown option '%1'").arg(a));
        } else {
            o.positional << a;
        }
    }
    return o;
}

// A file's format from its name when none is given.
inline marc::Format formatFor(const Options& o, const QString& file)
{
    if (o.format)
        return *o.format;
    // "books.XML" is taken as MARCXML; "books.mrc" or a name without an ending is taken as ISO
    // 2709.
    return file.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ? marc::Format::MarcXml : marc::Format::Iso2709;
}

// The tool's own connection to `database`, its writes held until the work
// commits them (see copycat::DbkitSession::finish()).
inline void withDatabase(const QString& database, const Options& o, const std::function<void(dbkit::Session&)>& work)
{
    dbkit::Session session(database, o.connect);
    work(session);
}

} // namespace admin::marcopts
