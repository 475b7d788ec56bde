/*
 * Answers SRU requests in XML: either a self-description of the server or a search with a slice of
 * its records. Parameters are checked one by one, and the first fault ends the request with a
 * single diagnostic, so the catalogue is not asked until they have all passed and the query has
 * parsed. The search yields the full list of matching codes; the slice is then taken from it, and
 * each record is read by its code and written in the chosen schema. Helpers here return markup as
 * text, and one function wraps the finished text as a response.
 */
#include "web/Sru.h"

#include "web/Pages.h"

namespace web {

namespace {

const char kSrw[] = "http://www.loc.gov/zing/srw/";

// For plain text going into markup. Text that is already markup must not pass through it, except
// where string packing wants exactly that.
QString xml(const QString& s)
{
    return htmlEscape(s);
}

// The first parameter of the name wins. The present flag tells "query=" from no query at all,
// which the returned text alone cannot show.
QString value(const QList<std::pair<QString, QString>>& params, const char* name, bool* present = nullptr)
{
    for (const auto& [k, v] : params)
        if (k == QLatin1String(name)) {
            if (present)
                *present = true;
            return v;
        }
    if (present)
        *present = false;
    return {};
}

// The code goes in first and the two texts then go in together, so a "%" sign followed by a digit
// in the reader's details is not taken for a place to fill. Empty details leave out their element
// altogether.
QString diagnosticXml(const SruDiagnostic& d)
{
    return QStringLiteral("<zs:diagnostics><diag:diagnostic xmlns:diag=\"http://www.loc.gov/zing/srw/diagnostic/\">"
                          "<diag:uri>info:srw/diagnostic/1/%1</diag:uri>%2<diag:message>%3</diag:message>"
                          "</diag:diagnostic></zs:diagnostics>")
        .arg(d.code)
        .arg(d.details.isEmpty() ? QString() : QStringLiteral("<diag:details>%1</diag:details>").arg(xml(d.details)),
             xml(d.message()));
}

// The declaration promises UTF-8, so the body is converted here and callers hand over text without
// a declaration of their own.
Response xmlResponse(const QString& body, int status = 200)
{
    Response r;
    r.status = status;
    r.contentType = "text/xml; charset=utf-8";
    r.body = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + body.toUtf8();
    return r;
}

// A diagnostic that ends the request; faults of the request itself are 400.
Response fatal(const char* operation, const SruDiagnostic& d)
{
    // Code 1 is the one diagnostic counted as the server's own failure and sent as 500; the
    // others, those returned by the catalogue included, go out as 400.
    const bool clientFault = d.code != 1;
    return xmlResponse(QStringLiteral("<zs:%1Response xmlns:zs=\"%2\"><zs:version>1.2</zs:version>%3%4"
                                      "</zs:%1Response>\n")
                           .arg(QLatin1String(operation), QLatin1String(kSrw),
                                QLatin1String(operation) == QLatin1String("searchRetrieve")
                                    ? QStringLiteral("<zs:numberOfRecords>0</zs:numberOfRecords>")
                                    : QString(),
                                diagnosticXml(d)),
                       clientFault ? 400 : 500);
}

// A record format on offer: name and identifier are plain ASCII and read as Latin-1, while title
// holds Russian text and has to be read as UTF-8.
struct Schema {
    const char* name;
    const char* identifier;
    const char* title;
};
// The "marcxml" row must stay first, because schemaNamed returns it by position for several other
// spellings. Both the lookup and the self-description read this table.
const Schema kSchemas[] = {
    {"marcxml", "info:srw/schema/1/marcxml-v1.1", "MARC 21 в MARCXML"},
    {"rusmarc", "info:srw/schema/1/rusmarc", "RUSMARC в MARCXML"},
    {"dc", "info:srw/schema/1/dc-v1.1", "Dublin Core"},
};

// Short names match in any case, identifiers only exactly, and an empty name means "marcxml". The
// pointer leads into the static table, so nobody frees it; nullptr means an unsupported schema.
const Schema* schemaNamed(const QString& name)
{
    const QString n = name.isEmpty() ? QStringLiteral("marcxml") : name;
    for (const Schema& s : kSchemas)
        if (n.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0 || n == QLatin1String(s.identifier))
            return &s;
    // Further spellings accepted for the first row. The records sent back still carry that row's
    // own identifier, not the one asked for.
    if (n == QLatin1String("info:srw/schema/1/marcxml-v1.2") || n == QLatin1String("marc21") || n == QLatin1String("MARC21-xml"))
        return &kSchemas[0];
    return nullptr;
}

// Describes the server by the name the client used for it: "host:8080" gives the name "host" and
// port "8080", and a host without a colon is given port 80.
Response explain(const QString& host)
{
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    const QString name = colon > 0 ? host.left(colon) : host;
    const QString port = colon > 0 ? host.mid(colon + 1) : QStringLiteral("80");
    QString indexes;
    // Listed for clients to read only; parsing of queries doesn't look at this table, so a change
    // here alone adds no index.
    const struct {
        const char* title;
        const char* set;
        const char* name;
    } kIndexes[] = {
        {"Название", "dc", "title"},     {"Автор", "dc", "creator"},        {"Рубрика", "dc", "subject"},
        {"ISBN", "bath", "isbn"},        {"Везде", "cql", "serverChoice"},
    };
    for (const auto& i : kIndexes)
        indexes += QStringLiteral("<index><title lang=\"ru\">%1</title><map><name set=\"%2\">%3</name></map></index>")
                       .arg(QString::fromUtf8(i.title), QLatin1String(i.set), QLatin1String(i.name));
    QString schemas;
    for (const Schema& s : kSchemas)
        schemas += QStringLiteral("<schema identifier=\"%1\" name=\"%2\"><title lang=\"ru\">%3</title></schema>")
                       .arg(QLatin1String(s.identifier), QLatin1String(s.name), QString::fromUtf8(s.title));
    const QString record =
        QStringLiteral(
            "<explain xmlns=\"http://explain.z3950.org/dtd/2.0/\">"
            "<serverInfo protocol=\"SRU\" version=\"1.2\"><host>%1</host><port>%2</port><database>sru</database>"
            "</serverInfo>"
            "<databaseInfo><title lang=\"ru\" primary=\"true\">Каталог библиотеки</title>"
            "<description lang=\"ru\">Книжный фонд библиотеки: записи MARC 21, RUSMARC и Dublin Core</description>"
            "</databaseInfo>"
            "<indexInfo><set name=\"dc\" identifier=\"info:srw/cql-context-set/1/dc-v1.1\"/>"
            "<set name=\"bath\" identifier=\"http://zing.z3950.org/cql/bath/2.0/\"/>"
            "<set name=\"cql\" identifier=\"info:srw/cql-context-set/1/cql-v1.2\"/>%3</indexInfo>"
            "<schemaInfo>%4</schemaInfo>"
            "<configInfo><default type=\"numberOfRecords\">%5</default>"
            "<setting type=\"maximumRecords\">%6</setting>"
            "<supports type=\"relation\">=</supports><supports type=\"relation\">all</supports>"
            "<supports type=\"relation\">any</supports><supports type=\"relation\">adj</supports>"
            "</configInfo></explain>")
            .arg(xml(name), xml(port), indexes, schemas)
            .arg(kSruDefaultRecords)
            .arg(kSruMaxRecords);
    return xmlResponse(QStringLiteral("<zs:explainResponse xmlns:zs=\"%1\"><zs:version>1.2</zs:version><zs:record>"
                                      "<zs:recordSchema>http://explain.z3950.org/dtd/2.0/</zs:recordSchema>"
                                      "<zs:recordPacking>xml</zs:recordPacking><zs:recordData>%2</zs:recordData>"
                                      "</zs:record></zs:explainResponse>\n")
                           .arg(QLatin1String(kSrw), record));
}

// Maps a book's description to Dublin Core elements, repeating an element for each author,
// heading, ISBN or series. The result is an XML fragment that sru places in a record or escapes
// for string packing.
QString dublinCore(const marc::BookDescription& b)
{
    QString s = QStringLiteral("<srw_dc:dc xmlns:srw_dc=\"info:srw/schema/1/dc-schema\" "
                               "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">");
    // Empty values are dropped here, so the calls below can pass a field without testing it first.
    // The element name is written as given; only the value is escaped.
    auto add = [&](const char* element, const QString& v) {
        if (!v.isEmpty())
            s += QStringLiteral("<dc:%1>%2</dc:%1>").arg(QLatin1String(element), xml(v));
    };
    add("title", b.title);
    // A person with no category counts as an author and becomes a creator; one with a category
    // other than the author's becomes a contributor.
    for (const marc::Person& p : b.authors)
        add(p.category.isEmpty() || p.category == marc::kAuthorCategory ? "creator" : "contributor", p.name);
    add("publisher", b.publisher);
    // A year of 0 means none is known, and it is turned into empty text so that no date "0" is
    // written; the page count below works alike.
    add("date", b.year ? QString::number(b.year) : QString());
    for (const QString& h : b.headings)
        add("subject", h);
    add("description", b.summary);
    add("format", b.pages ? QStringLiteral("%1 с.").arg(b.pages) : QString());
    add("type", QStringLiteral("Text"));
    for (const QString& i : b.isbns)
        add("identifier", QStringLiteral("URN:ISBN:") + i);
    for (const QString& series : b.series)
        add("relation", series);
    s += QStringLiteral("</srw_dc:dc>");
    return s;
}

} // namespace

// The order of the checks decides which fault a client hears about when there are several. A
// diagnostic returned by the catalogue takes the same way out as a bad parameter.
Response sru(Catalogue& catalogue, const QList<std::pair<QString, QString>>& params, const QString& host)
{
    bool hasOperation = false, hasQuery = false;
    const QString operation = value(params, "operation", &hasOperation);
    const QString query = value(params, "query", &hasQuery);
    // Fixes the response element that a diagnostic is wrapped in, before the operation itself is
    // judged. A query without an operation counts as a search; an unknown operation is answered in
    // an explain response.
    const char* op = operation == QLatin1String("searchRetrieve") || (!hasOperation && hasQuery) ? "searchRetrieve"
                                                                                                 : "explain";
    const QString version = value(params, "version");
    // A missing version is accepted. Both 1.1 and 1.2 are served, but the answer is labelled 1.2
    // in either case.
    if (!version.isEmpty() && version != QLatin1String("1.1") && version != QLatin1String("1.2"))
        return fatal(op, {5, QStringLiteral("1.2")});
    if (!hasOperation && !hasQuery)
        return explain(host);
    if (operation == QLatin1String("explain"))
        return explain(host);
    if (operation != QLatin1String("searchRetrieve") && hasOperation)
        return fatal("explain", {4, operation});
    // Reached only when the operation was named as searchRetrieve, since a request with neither
    // parameter has already had its explain answer.
    if (!hasQuery)
        return fatal(op, {7, QStringLiteral("query")});
    // Sorting is refused openly rather than ignored, so a client doesn't take the order for the
    // one it asked for. An empty sortKeys passes.
    if (!value(params, "sortKeys").isEmpty())
        return fatal(op, {80, QStringLiteral("sortKeys")});

    // One flag serves both numbers: toInt is skipped for a missing parameter, leaving the flag as
    // it was, and a bad startRecord has returned before maximumRecords is read.
    bool ok = true;
    const QString startText = value(params, "startRecord");
    const int start = startText.isEmpty() ? 1 : startText.toInt(&ok);
    if (!ok || start < 1)
        return fatal(op, {6, QStringLiteral("startRecord")});
    const QString maxText = value(params, "maximumRecords");
    const int maximum = maxText.isEmpty() ? kSruDefaultRecords : maxText.toInt(&ok);
    // Zero is allowed here and asks for the number of matches without any records.
    if (!ok || maximum < 0)
        return fatal(op, {6, QStringLiteral("maximumRecords")});
    const Schema* schema = schemaNamed(value(params, "recordSchema"));
    if (!schema)
        return fatal(op, {66, value(params, "recordSchema")});
    const QString packing = value(params, "recordPacking").isEmpty() ? QStringLiteral("xml") : value(params, "recordPacking");
    if (packing != QLatin1String("xml") && packing != QLatin1String("string"))
        return fatal(op, {71, packing});

    const CqlParse parsed = parseCql(query);
    if (parsed.error)
        return fatal(op, *parsed.error);
    const auto found = catalogue.books(*parsed.query);
    if (std::holds_alternative<SruDiagnostic>(found))
        return fatal(op, std::get<SruDiagnostic>(found));
    // A reference into found, which therefore has to stay alive as long as codes is used.
    const QList<int>& codes = std::get<QList<int>>(found);

    const int total = int(codes.size());
    QString body = QStringLiteral("<zs:searchRetrieveResponse xmlns:zs=\"%1\"><zs:version>1.2</zs:version>"
                                  "<zs:numberOfRecords>%2</zs:numberOfRecords>")
                       .arg(QLatin1String(kSrw))
                       .arg(total);
    // A start past the end is an error only when there are matches and records were wanted. With
    // no matches the answer is an ordinary one with a count of 0.
    if (total > 0 && start > total && maximum > 0)
        return fatal(op, {61, QString::number(start)});
    // The smallest of what was asked for, the server's limit and what is left. With 25 matches,
    // start 21 and maximum 10, 25 - 21 + 1 = 5 records remain, so at most 5 are sent.
    const int count = std::min({maximum, kSruMaxRecords, std::max(0, total - start + 1)});
    if (count > 0) {
        body += QStringLiteral("<zs:records>");
        const QString schemaName = QLatin1String(schema->name);
        marc::Codec codec;
        for (int i = 0; i < count; ++i) {
            // Positions count from 1 and the list from 0. The third bound on count keeps this
            // index inside the list.
            const int code = codes[start - 1 + i];
            QString data;
            if (schemaName == QLatin1String("dc")) {
                if (const auto b = catalogue.description(code))
                    data = dublinCore(*b);
            } else {
                const marc::Scheme scheme = schemaName == QLatin1String("rusmarc") ? marc::Scheme::Rusmarc : marc::Scheme::Marc21;
                if (const auto r = catalogue.record(code, scheme))
                    data = QString::fromUtf8(codec.toMarcXml(*r, scheme)).trimmed();
            }
            // A skipped book leaves a gap in the positions, since each is worked out from start
            // and i and not from the records written.
            if (data.isEmpty())
                continue;  // gone since the search
            // String packing carries the record as escaped text, while xml packing puts it in as
            // live elements.
            if (packing == QLatin1String("string"))
                data = xml(data);
            body += QStringLiteral("<zs:record><zs:recordSchema>%1</zs:recordSchema><zs:recordPacking>%2"
                                   "</zs:recordPacking><zs:recordData>%3</zs:recordData>"
                                   "<zs:recordPosition>%4</zs:recordPosition></zs:record>")
                        .arg(QLatin1String(schema->identifier), packing, data)
                        .arg(start + i);
        }
        body += QStringLiteral("</zs:records>");
    }
    // Written only if matches remain after this slice: of 25, a slice of 10 from 1 gives 11, while
    // 5 from 21 reach 26 and give none. A request for zero records gets no next position either.
    if (start + count <= total && count > 0)
        body += QStringLiteral("<zs:nextRecordPosition>%1</zs:nextRecordPosition>").arg(start + count);
    body += QStringLiteral("</zs:searchRetrieveResponse>\n");
    return xmlResponse(body);
}

} // namespace web
