/*
 * Carries MARC records from a device into the catalogue: run() reads them one by one, turns each
 * into a book, passes it through the title and duplicate checks and writes it through a
 * CatalogueStore inside the session's record scope. Accepted records gather in an open group, and
 * their codes, counts and store notes reach the report only once that group has landed. Session
 * and store move in step: commitRecord() is followed by keepRecord(), rollbackRecord() by
 * forgetRecord(). Skipped records become problem lines in the report, and the session is finished
 * after the last group.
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

// Holds all that is needed to check and write a record a second time, because the reader has moved
// on by the time a group is rolled back.
struct Pending {
    QString where;   // "Запись 7 (байт 1234)", for skipped records
    QString number;  // "Запись 7", for notes on records imported
    marc::BookDescription book;
    marc::Record record;
    QByteArray original;
    QStringList storeNotes;  // what the catalogue left out when writing it
};

} // namespace

QString ImportReport::summary() const
{
    QString s = QStringLiteral("Записей: %1, внесено в каталог: %2, дубликатов: %3, пропущено: %4")
                    .arg(records)
                    .arg(imported)
                    .arg(duplicates)
                    .arg(refused);
    if (cancelled)
        s += QStringLiteral("; импорт прерван, внесённые записи остались в каталоге (%1)").arg(imported);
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
    // Only the stored list is capped; the callback below still gets each line past the thousandth.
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
    // A local copy, since the answer to askDuplicates may switch it on for the rest of this run
    // without touching m_options.
    bool allowDuplicates = m_options.allowDuplicates;
    bool asked = false;

    // Between records, a non-empty group means that a savepoint is open in the session. closeGroup
    // and stopForScheme rely on this to tell whether there is anything to commit or roll back.
    // groupCodes runs parallel to it.
    QList<Pending> group;
    QList<int> groupCodes;
    // Whether `p` is to be skipped as a duplicate (and reported so).
    auto duplicate = [&](const Pending& p) {
        if (allowDuplicates)
            return false;
        const CatalogueStore::Duplicate d = store.findDuplicate(p.book, p.record, m_options.scheme);
        if (!d.code)
            return false;
        // The question comes up at the first duplicate only. Yes lets this record and later ones
        // through without further lookups; no, or no callback, leaves duplicates skipped.
        if (!asked && askDuplicates) {
            asked = true;
            if (askDuplicates()) {
                allowDuplicates = true;
                return false;
            }
        }
        ++report.duplicates;
        problem(report, QStringLiteral("%1: уже есть в каталоге (штрих-код %2): совпадает %3; пропущена")
                            .arg(p.where)
                            .arg(d.code)
                            .arg(d.reason));
        return true;
    };
    auto refuse = [&](const Pending& p, const dbkit::Error& e) {
        ++report.refused;
        problem(report, QStringLiteral("%1: база данных отказала: %2; пропущена").arg(p.where, e.message()));
    };
    auto noted = [&](const Pending& p, const QStringList& notes) {
        for (const QString& n : notes)
            problem(report, QStringLiteral("%1: %2").arg(p.number, n));
    };
    // Writes one record alone under its own savepoint.
    auto writeAlone = [&](const Pending& p) {
        if (duplicate(p))
            return;
        m_session.beginRecord();
        try {
            // Fresh notes for this attempt: those in p.storeNotes may come from the write that was
            // rolled back.
            QStringList notes;
            const int code = store.add(p.book, p.original, m_options.scheme, &notes);
            m_session.commitRecord();
            store.keepRecord();
            // Counted after the commit, so a refusal at any step of the try leaves imported and
            // codes untouched.
            ++report.imported;
            report.codes << code;
            noted(p, notes);
        } catch (const dbkit::Error& e) {
            m_session.rollbackRecord();
            store.forgetRecord();
            refuse(p, e);
        }
    };
    auto closeGroup = [&] {
        if (group.isEmpty())
            return;
        // The whole group is one savepoint, so the session is told how many records it holds.
        m_session.commitRecord(int(group.size()));
        store.keepRecord();
        report.imported += int(group.size());
        report.codes += groupCodes;
        for (const Pending& p : group)
            noted(p, p.storeNotes);
        group.clear();
        groupCodes.clear();
    };

    // Whether the file is read in the wrong scheme: most of its first
    // records give no title. Judged before the first group lands.
    constexpr int kJudged = 20;
    int readable = 0, untitled = 0;
    bool judged = false;
    auto schemeLooksWrong = [&] {
        judged = true;
        // More than half must lack a title, and at least two: of 20 records, 10 untitled pass (20
        // > 20 is false) and 11 stop the import. A file with a single untitled record is not taken
        // for a wrong scheme.
        return untitled >= 2 && untitled * 2 > readable;
    };
    auto stopForScheme = [&] {
        if (!group.isEmpty()) {
            m_session.rollbackRecord();
            store.forgetRecord();
            group.clear();
            groupCodes.clear();
        }
        report.fatal = QStringLiteral("в %1 из %2 записей нет заглавия: похоже, схема не та (файл прочитан как %3); "
                                      "в каталог ничего не внесено")
                           .arg(untitled)
                           .arg(readable)
                           .arg(marc::schemeName(m_options.scheme));
    };

    marc::ReadItem item;
    while (reader.next(item)) {
        ++report.records;
        const QString number = QStringLiteral("Запись %1").arg(item.number);
        const QString where = m_options.format == marc::Format::Iso2709
                                  ? QStringLiteral("%1 (байт %2)").arg(number).arg(item.offset)
                                  : QStringLiteral("%1 (строка %2)").arg(number).arg(item.offset);
        if (!item.record) {
            ++report.refused;
            problem(report, QStringLiteral("%1: %2; пропущена").arg(where, item.problem));
        } else if (const QString why = marc::notBibliographic(*item.record, m_options.scheme); !why.isEmpty()) {
            ++report.refused;
            problem(report, QStringLiteral("%1: %2; пропущена").arg(number, why));
        } else {
            QStringList cuts;
            // The record is kept as it came, in UTF-8: what the catalogue cut
            // or cannot hold comes back on export.
            Pending p{where, number, marc::toBook(*item.record, m_options.scheme, &cuts), *item.record,
                      codec.toIso2709(*item.record, m_options.scheme), {}};
            // Only records that were read and are bibliographic count here, up to the verdict at
            // the 20th.
            if (!judged) {
                ++readable;
                untitled += p.book.title.isEmpty() ? 1 : 0;
                if (readable >= kJudged && schemeLooksWrong()) {
                    stopForScheme();
                    break;
                }
            }
            // Reading warnings are reported even if the record is then skipped, whereas cuts are
            // reported only for one about to be written.
            for (const QString& w : item.warnings)
                problem(report, QStringLiteral("%1: %2").arg(number, w));
            if (p.book.title.isEmpty()) {
                ++report.refused;
                problem(report, QStringLiteral("%1: нет заглавия (%2); пропущена")
                                    .arg(number, m_options.scheme == marc::Scheme::Marc21 ? QStringLiteral("245 $a")
                                                                                         : QStringLiteral("200 $a")));
            } else if (!duplicate(p)) {
                for (const QString& c : cuts)
                    problem(report, QStringLiteral("%1: %2").arg(number, c));
                // The savepoint opens with the group's first accepted record, so a run of skipped
                // ones opens none.
                if (group.isEmpty())
                    m_session.beginRecord();
                try {
                    groupCodes << store.add(p.book, p.original, m_options.scheme, &p.storeNotes);
                    group << p;
                } catch (const dbkit::Error& e) {
                    m_session.rollbackRecord();
                    store.forgetRecord();
                    // The rollback undid the earlier records too. They are copied out and the
                    // group emptied first, then rewritten in file order with p last; p gets a
                    // second try, and only a failure there is reported as a refusal.
                    const QList<Pending> again = group;
                    group.clear();
                    groupCodes.clear();
                    for (const Pending& earlier : again)
                        writeAlone(earlier);
                    writeAlone(p);
                }
                // Each record of the group went through the title count above, so a group of 100
                // fills only after the verdict at the 20th.
                if (group.size() >= kGroup && (judged || readable >= kJudged))
                    closeGroup();
            }
        }
        // Called for skipped records as well. Stopping here still lets closeGroup below land the
        // open group.
        if (onProgress && !onProgress(reader.position(), total)) {
            report.cancelled = true;
            break;
        }
    }
    // A file with fewer than 20 readable records gets its verdict here, before the open group is
    // committed: 2 untitled of 3 stop it (4 > 3).
    if (!judged && report.fatal.isEmpty() && !report.cancelled && schemeLooksWrong())
        stopForScheme();
    closeGroup();
    // A scheme message already set is kept over whatever the reader reports.
    if (report.fatal.isEmpty())
        report.fatal = reader.fatal();
    m_session.finish();
    return report;
}

} // namespace copycat
