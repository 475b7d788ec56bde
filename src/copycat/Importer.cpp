/*
 * Reads MARC records from a device and adds them to the catalogue, telling the caller of each one
 * left out. A record is decoded, mapped to a book, checked for a known ISBN and added to the open
 * group. Between records a savepoint is open exactly while the group is non-empty; closeGroup()
 * lands it, and a database refusal rolls it back and sends its records through writeAlone(). The
 * store's keepRecord() and forgetRecord() follow each commit and rollback, so that its cached
 * codes match the database.
 */
#include "copycat/Importer.h"

#include "copycat/CatalogueStore.h"
#include "dbkit/Error.h"
#include "marc/Mapping.h"

namespace copycat {

namespace {

// Records land in groups under one savepoint; should one of them be refused,
// the group is rolled back and written again record by record, each under
// its own savepoint, so every record still lands whole or not at all and a
// refusal costs only the group it happened in.
constexpr int kGroup = 100;

// What is needed to write a record a second time without reading the input again, which has moved
// on by then.
struct Pending {
    QString where;
    marc::BookDescription book;
    QByteArray original;
};

} // namespace

QString ImportReport::summary() const
{
    QString s = QStringLiteral("Записей: %1, внесено в каталог: %2, дубликатов: %3, пропущено с ошибкой: %4")
                    .arg(records)
                    .arg(imported)
                    .arg(duplicates)
                    .arg(refused);
    if (cancelled)
        s += QStringLiteral("; импорт прерван");
    if (!fatal.isEmpty())
        s += QStringLiteral("; чтение файла остановлено: ") + fatal;
    return s;
}

Importer::Importer(SqlSession& session, ImportOptions options)
    : m_session(session)
    , m_options(options)
{
}

void Importer::problem(ImportReport& report, const QString& line)
{
    // The list in the report stops at 1000 lines to bound its size; the callback still gets the
    // rest.
    if (report.problems.size() < 1000)
        report.problems << line;
    if (onProblem)
        onProblem(line);
}

ImportReport Importer::run(QIODevice& in)
{
    ImportReport report;
    CatalogueStore store(m_session);
    marc::RecordReader reader(in, m_options.format, m_options.scheme, m_options.charset);
    marc::Codec codec;
    const qint64 total = in.size();

    QList<Pending> group;
    QList<int> groupCodes;
    auto duplicateOf = [&](const Pending& p) {
        // 0 means no duplicate. When duplicates are allowed, the database is not asked at all.
        return m_options.allowDuplicates ? 0 : store.findByIsbn(p.book.isbns);
    };
    auto refuse = [&](const Pending& p, const dbkit::Error& e) {
        ++report.refused;
        problem(report, QStringLiteral("%1: база данных отказала: %2; пропущена").arg(p.where, e.message()));
    };
    // Writes one record alone under its own savepoint.
    auto writeAlone = [&](const Pending& p) {
        // Asked again, as the first answer was given before the group was rolled back.
        if (const int existing = duplicateOf(p)) {
            ++report.duplicates;
            problem(report, QStringLiteral("%1: ISBN %2 уже есть в каталоге (штрих-код %3); пропущена")
                                .arg(p.where, p.book.isbns.join(QStringLiteral(", ")))
                                .arg(existing));
            return;
        }
        m_session.beginRecord();
        try {
            const int code = store.add(p.book, p.original, m_options.scheme);
            m_session.commitRecord();
            store.keepRecord();
            ++report.imported;
            report.codes << code;
        } catch (const dbkit::Error& e) {
            // The rollback takes reference entries created for this record with it, so the store
            // must forget them before the next record is written.
            m_session.rollbackRecord();
            store.forgetRecord();
            refuse(p, e);
        }
    };
    auto closeGroup = [&] {
        if (group.isEmpty())
            return;
        // The counts and codes enter the report only after the commit, so records of a group that
        // is rolled back are not reported as imported.
        m_session.commitRecord(int(group.size()));
        store.keepRecord();
        report.imported += int(group.size());
        report.codes += groupCodes;
        group.clear();
        groupCodes.clear();
    };

    marc::ReadItem item;
    while (reader.next(item)) {
        ++report.records;
        const QString where = m_options.format == marc::Format::Iso2709
                                  ? QStringLiteral("Запись %1 (байт %2)").arg(item.number).arg(item.offset)
                                  : QStringLiteral("Запись %1 (строка %2)").arg(item.number).arg(item.offset);
        // The reader could not decode this record but goes on, so it costs one refusal and leaves
        // the open group alone.
        if (!item.record) {
            ++report.refused;
            problem(report, QStringLiteral("%1: %2; пропущена").arg(where, item.problem));
        } else {
            Pending p{where, marc::toBook(*item.record, m_options.scheme),
                      // A record read in UTF-8 is kept byte for byte as it came.
                      item.charset == marc::Charset::Utf8 && !item.raw.isEmpty()
                          ? item.raw
                          : codec.toIso2709(*item.record, m_options.scheme)};
            if (const int existing = duplicateOf(p)) {
                ++report.duplicates;
                problem(report, QStringLiteral("%1: ISBN %2 уже есть в каталоге (штрих-код %3); пропущена")
                                    .arg(where, p.book.isbns.join(QStringLiteral(", ")))
                                    .arg(existing));
            } else {
                // The savepoint opens with the first record to be written, so a run of duplicates
                // or unreadable records opens none.
                if (group.isEmpty())
                    m_session.beginRecord();
                try {
                    groupCodes << store.add(p.book, p.original, m_options.scheme);
                    group << p;
                } catch (const dbkit::Error& e) {
                    m_session.rollbackRecord();
                    store.forgetRecord();
                    // Copied because the group must be empty before the retry: its savepoint is
                    // gone, and closeGroup() would count these records again. If the 40th record
                    // is refused, the 39 before it are written singly, then the 40th, which is
                    // refused alone if it fails again. The next record starts a new group.
                    const QList<Pending> again = group;
                    group.clear();
                    groupCodes.clear();
                    for (const Pending& earlier : again)
                        writeAlone(earlier);
                    writeAlone(p);
                }
                if (group.size() >= kGroup)
                    closeGroup();
            }
        }
        if (onProgress && !onProgress(reader.position(), total)) {
            report.cancelled = true;
            break;
        }
    }
    // Lands the unfinished group, also after a cancel or a read error. With 250 good records,
    // groups close at 100 and 200, and the last 50 land here.
    closeGroup();
    report.fatal = reader.fatal();
    m_session.finish();
    return report;
}

} // namespace copycat
