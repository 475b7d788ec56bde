/*
 * Turns catalogue books into MARC records. Books are read one at a time through a CatalogueStore,
 * mapped to the wanted scheme and, in exportBooks(), passed straight to the writer, so the export
 * does not gather them in memory.
 */
#include "copycat/Exporter.h"

#include "copycat/CatalogueStore.h"
#include "marc/Mapping.h"

namespace copycat {

namespace {

std::optional<marc::Record> recordOf(CatalogueStore& store, int code, marc::Scheme scheme)
{
    const std::optional<CatalogueStore::Stored> s = store.read(code);
    if (!s)
        return std::nullopt;
    // An original of the other scheme is not used as a base; the record is then built from the
    // book's fields alone.
    const bool sameScheme = s->original && s->scheme == scheme;
    return marc::toRecord(s->book, scheme, sameScheme ? &*s->original : nullptr);
}

} // namespace

std::optional<marc::Record> bookRecord(SqlSession& session, int code, marc::Scheme scheme)
{
    CatalogueStore store(session);
    return recordOf(store, code, scheme);
}

ExportReport exportBooks(SqlSession& session, const QList<int>& codes, QIODevice& out, marc::Format format,
                         marc::Scheme scheme, const std::function<bool(int, int)>& onProgress)
{
    ExportReport report;
    CatalogueStore store(session);
    marc::RecordWriter writer(out, format, scheme);
    for (int i = 0; i < codes.size(); ++i) {
        if (const std::optional<marc::Record> r = recordOf(store, codes[i], scheme)) {
            writer.write(*r);
            ++report.written;
        } else {
            ++report.missing;
        }
        // Missing codes count as progress too, so done reaches the total.
        if (onProgress && !onProgress(i + 1, int(codes.size()))) {
            report.cancelled = true;
            break;
        }
    }
    // Reached after a cancel as well, so the output is completed either way.
    writer.finish();
    return report;
}

} // namespace copycat
