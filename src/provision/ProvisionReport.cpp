/*
 * Builds the printable table of subjects against their norms. Each SubjectRow becomes one record
 * of ready-made text in an in-memory source, and the report's columns then pick their values from
 * that source by field name. The figures come from the functions of Provision.h, so the marks in
 * the rows and the counts in the subtitle rest on the same arithmetic.
 */
#include "provision/ProvisionReport.h"

#include "reportkit/Units.h"

#include <QLocale>

namespace provision {

using reportkit::Cell;

std::unique_ptr<ProvisionReport> makeProvisionReport(const QList<SubjectRow>& rows, const Norms& norms,
                                                     const QString& academicYear, const QString& scope)
{
    // The report and its cells are given the address of r->source, so both live in one heap
    // object: handing on the unique_ptr leaves that address unchanged.
    auto r = std::make_unique<ProvisionReport>();
    // appendRow below gives its values by position, so its order must follow this list; a new
    // field needs a place in both.
    const QStringList fields = {QStringLiteral("GROUP"),   QStringLiteral("SUBJECT"), QStringLiteral("KIND"),
                                QStringLiteral("COURSES"), QStringLiteral("STUDENTS"), QStringLiteral("COPIES"),
                                QStringLiteral("K"),       QStringLiteral("NORM"),    QStringLiteral("MISSING")};
    r->source.setFields(fields);
    const QLocale ru(QLocale::Russian);
    for (const SubjectRow& row : rows) {
        const double norm = norms.of(row.kind);
        // With a norm of 0.5, 41 students and 17 copies, 21 are needed: 4 are missing and the
        // coefficient reads "0,41 *". Without students nothing is missing, so the text has no star
        // and the last field stays empty.
        const qint64 missing = missingCopies(norm, row.students, row.copies);
        QString k = coefficientText(row.copies, row.students);
        if (missing > 0)
            k += QStringLiteral(" *");
        r->source.appendRow({QStringLiteral("%1 / %2 / %3").arg(row.facultyName, row.subfacultyName, row.specialityName),
                             row.subjectName, kindName(row.kind), row.courses, QString::number(row.students),
                             QString::number(row.copies), k, ru.toString(norm, 'f', 2),
                             missing > 0 ? QString::number(missing) : QString()});
    }
    // totals() counts a subject and kind once, while the table repeats them for each speciality. A
    // shared subject lacking 4 copies shows 4 in two rows but adds 4 to the subtitle, so the
    // column's sum can exceed it.
    const Totals t = totals(rows, norms);
    reportkit::Report& rep = r->report;
    rep.setTitle(QStringLiteral("Книгообеспеченность дисциплин"));
    rep.setSubtitle(QStringLiteral("%1, %2 учебный год. Дисциплин: %3, ниже нормы: %4, докупить экземпляров: %5. "
                                   "* — ниже нормы")
                        .arg(scope, academicYear)
                        .arg(t.subjects)
                        .arg(t.belowNorm)
                        .arg(t.missing));
    rep.setPageSetup(reportkit::PageSetup::a4Landscape(QMarginsF(8, 10, 8, 10)));
    rep.setBaseFont(reportkit::fontOfPixels(QStringLiteral("Arial"), 12));
    rep.setTitleFont(reportkit::fontOfPixels(QStringLiteral("Arial"), 22, true, true));
    rep.setSource(&r->source);
    const Qt::Alignment left = Qt::AlignLeft, right = Qt::AlignRight, centre = Qt::AlignHCenter;
    // The names in this column and the next vary in length, so these two wrap; the others hold
    // short values.
    rep.addColumn({QStringLiteral("Факультет / кафедра / специальность")}, 78,
                  Cell::field(&r->source, QStringLiteral("GROUP")).aligned(left).wrapped(true));
    rep.addColumn({QStringLiteral("Дисциплина")}, 60, Cell::field(&r->source, QStringLiteral("SUBJECT")).aligned(left).wrapped(true));
    rep.addColumn({QStringLiteral("Литература")}, 28, Cell::field(&r->source, QStringLiteral("KIND")).aligned(left));
    rep.addColumn({QStringLiteral("Курсы")}, 14, Cell::field(&r->source, QStringLiteral("COURSES")).aligned(centre));
    rep.addColumn({QStringLiteral("Студентов")}, 20, Cell::field(&r->source, QStringLiteral("STUDENTS")).aligned(right));
    rep.addColumn({QStringLiteral("Экземпляров")}, 22, Cell::field(&r->source, QStringLiteral("COPIES")).aligned(right));
    rep.addColumn({QStringLiteral("Коэффициент")}, 26, Cell::field(&r->source, QStringLiteral("K")).aligned(right));
    rep.addColumn({QStringLiteral("Норма")}, 12, Cell::field(&r->source, QStringLiteral("NORM")).aligned(right));
    rep.addColumn({QStringLiteral("Докупить")}, 17, Cell::field(&r->source, QStringLiteral("MISSING")).aligned(right));
    return r;
}

} // namespace provision
