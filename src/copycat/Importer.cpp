#include "copycat/Importer.h"

#include "copycat/CatalogueStore.h"
#include "dbkit/Error.h"
#include "marc/Mapping.h"

namespace copycat {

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
    marc::ReadItem item;
    while (reader.next(item)) {
        ++report.records;
        const QString where = m_options.format == marc::Format::Iso2709
                                  ? QStringLiteral("Запись %1 (байт %2)").arg(item.number).arg(item.offset)
                                  : QStringLiteral("Запись %1 (строка %2)").arg(item.number).arg(item.offset);
        if (!item.record) {
            ++report.refused;
            problem(report, QStringLiteral("%1: %2; пропущена").arg(where, item.problem));
        } else {
            const marc::BookDescription book = marc::toBook(*item.record, m_options.scheme);
            const int existing = m_options.allowDuplicates ? 0 : store.findByIsbn(book.isbns);
            if (existing) {
                ++report.duplicates;
                problem(report, QStringLiteral("%1: ISBN %2 уже есть в каталоге (штрих-код %3); пропущена")
                                    .arg(where, book.isbns.join(QStringLiteral(", ")))
                                    .arg(existing));
            } else {
                m_session.beginRecord();
                try {
                    const int code = store.add(book, codec.toIso2709(*item.record, m_options.scheme), m_options.scheme);
                    m_session.commitRecord();
                    store.keepRecord();
                    ++report.imported;
                    report.codes << code;
                } catch (const dbkit::Error& e) {
                    m_session.rollbackRecord();
                    store.forgetRecord();
                    ++report.refused;
                    problem(report, QStringLiteral("%1: база данных отказала: %2; пропущена").arg(where, e.message()));
                }
            }
        }
        if (onProgress && !onProgress(reader.position(), total)) {
            report.cancelled = true;
            break;
        }
    }
    report.fatal = reader.fatal();
    m_session.finish();
    return report;
}

} // namespace copycat
