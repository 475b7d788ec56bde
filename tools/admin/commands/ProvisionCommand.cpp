// shelfwise-admin provision: книгообеспеченность of every subject as a CSV
// table for other tools (the office's spreadsheets, accreditation forms).

#include "CommandOptions.h"

#include "dbkit/Database.h"
#include "dbkit/Transaction.h"
#include "provision/Provision.h"

#include <QDate>
#include <QLocale>
#include <QSaveFile>

#include <cstdio>

namespace {

// Quotes a field only when it holds the separator, a quote or a line feed, and doubles the quotes
// inside: a;"b" becomes "a;""b""", while plain text passes through unchanged.
QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Reads, filters and only then writes: a wrong argument, an unknown faculty or a database error
// ends the command before OUT.csv is opened.
int run(const QStringList& args)
{
    const QString facultyOption = QStringLiteral("--faculty"), yearOption = QStringLiteral("--year");
    const admin::CommandOptions o = admin::CommandOptions::parse(
        args, {QStringLiteral("--user"), QStringLiteral("--password"), facultyOption, yearOption}, {});
    if (o.positional.size() != 2)
        admin::fail(QStringLiteral("provision: нужны КАТАЛОГ и ФАЙЛ.csv"));
    const QDate today = QDate::currentDate();
    // The default comes from today's year and month; a --year value reaches reader.rows() exactly
    // as typed.
    const QString year = o.value(yearOption, provision::academicYearOf(today.year(), today.month()));

    dbkit::Database database;
    o.attach(database, o.positional[0]);
    dbkit::Transaction transaction(&database);
    // Norms and rows are read in the same transaction. Nothing is written, so a rollback ends it,
    // and the rest works on the lists in memory.
    transaction.start();
    const provision::ProvisionReader reader(&database);
    const provision::Norms norms = reader.norms();
    QList<provision::SubjectRow> rows = reader.rows(year);
    transaction.rollback();
    if (o.values.contains(facultyOption)) {
        // Blanks around the name and letter case are ignored on both sides. No match is an error,
        // whereas without --faculty an empty result still gives a file with the header line alone.
        const QString faculty = o.value(facultyOption).trimmed();
        QList<provision::SubjectRow> kept;
        for (const provision::SubjectRow& r : rows)
            if (r.facultyName.trimmed().compare(faculty, Qt::CaseInsensitive) == 0)
                kept << r;
        if (kept.isEmpty())
            admin::fail(QStringLiteral("provision: у факультета «%1» нет дисциплин в учебных планах").arg(faculty));
        rows = kept;
    }

    // QSaveFile collects the output in a temporary file and puts it in place of the target at
    // commit(), so a failed run leaves an earlier OUT.csv as it was.
    QSaveFile file(o.positional[1]);
    if (!file.open(QIODevice::WriteOnly))
        admin::fail(QStringLiteral("provision: не удаётся записать %1: %2").arg(o.positional[1], file.errorString()));
    // Russian number format has a decimal comma, 0.5 becoming 0,500, which is why fields are
    // parted by semicolons.
    const QLocale ru(QLocale::Russian);
    QStringList lines = {QStringLiteral("Факультет;Кафедра;Специальность;Дисциплина;Литература;Курсы;Студентов;"
                                        "Экземпляров;Коэффициент;Норма;Докупить")};
    for (const provision::SubjectRow& r : rows) {
        const double norm = norms.of(r.kind);
        // Empty when there is no coefficient to give; the column then holds words instead of a
        // number.
        const std::optional<double> k = provision::coefficient(r.copies, r.students);
        lines << QStringList{csvField(r.facultyName), csvField(r.subfacultyName), csvField(r.specialityName),
                             csvField(r.subjectName), provision::kindName(r.kind), csvField(r.courses),
                             QString::number(r.students), QString::number(r.copies),
                             k ? ru.toString(*k, 'f', 3) : QStringLiteral("нет студентов"), ru.toString(norm, 'f', 3),
                             QString::number(provision::missingCopies(norm, r.students, r.copies))}
                     .join(QLatin1Char(';'));
    }
    // The result of write() needs no check here: QSaveFile remembers a write error and commit()
    // then fails.
    file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    if (!file.commit())
        admin::fail(QStringLiteral("provision: не удаётся записать %1: %2").arg(o.positional[1], file.errorString()));
    // Counted over the filtered rows, so the printed summary agrees with the file.
    const provision::Totals t = provision::totals(rows, norms);
    std::printf("%s: %d дисциплин, ниже нормы %d, докупить %lld экз. (%s учебный год)\n", qPrintable(o.positional[1]),
                t.subjects, t.belowNorm, static_cast<long long>(t.missing), qPrintable(year));
    return 0;
}

const admin::CommandRegistration registration{{
    "provision",
    "shelfwise-admin provision DATABASE OUT.csv [--year 2026/2027] [--faculty NAME] [--user NAME] [--password PW]\n"
    "    книгообеспеченность каждой дисциплины учебных планов в CSV (разделитель «;», UTF-8):\n"
    "    студенты, экземпляры, коэффициент, норма и сколько докупить; по умолчанию текущий учебный год",
    &run,
}};

} // namespace
