#include "provision/Provision.h"

#include "dbkit/Field.h"
#include "dbkit/Query.h"

#include <QLocale>
#include <QSet>

#include <cmath>

namespace provision {

QString kindName(int kind)
{
    return kind == int(LiteratureKind::Additional) ? QStringLiteral("дополнительная") : QStringLiteral("основная");
}

std::optional<double> coefficient(qint64 copies, qint64 students)
{
    if (students <= 0)
        return std::nullopt;
    return double(copies) / double(students);
}

QString coefficientText(qint64 copies, qint64 students)
{
    const std::optional<double> k = coefficient(copies, students);
    if (!k)
        return QStringLiteral("нет студентов");
    return QLocale(QLocale::Russian).toString(*k, 'f', 2);
}

qint64 missingCopies(double norm, qint64 students, qint64 copies)
{
    if (students <= 0)
        return 0;
    // The norm times the students, rounded up: 0.5 × 41 students needs 21
    // copies. A hair below the integer keeps 0.25 × 8 at 2, not 3.
    const auto needed = qint64(std::ceil(norm * double(students) - 1e-9));
    return std::max<qint64>(0, needed - copies);
}

bool belowNorm(double norm, qint64 students, qint64 copies)
{
    return missingCopies(norm, students, copies) > 0;
}

Totals totals(const QList<SubjectRow>& rows, const Norms& norms)
{
    Totals t;
    QSet<QPair<int, int>> seen;
    for (const SubjectRow& r : rows) {
        if (seen.contains({r.subject, r.kind}))
            continue;
        seen.insert({r.subject, r.kind});
        ++t.subjects;
        const qint64 missing = missingCopies(norms.of(r.kind), r.students, r.copies);
        if (missing > 0) {
            ++t.belowNorm;
            t.missing += missing;
        }
    }
    return t;
}

namespace {

// Students per subject and kind over every speciality and course that
// studies it; copies per subject from the books of the current catalogue
// (a book in the basket or the archive is not in T_BOOKS). A book's copies
// are its AMOUNT_COPIES, which "Внести в книгу" holds equal to its inventory
// numbers; a book without that count counts its inventory numbers. The
// "+ 0" keeps the engine from a key look-up per link row: it hashes the
// books instead, which at a million books is several times faster.
const QString kRows = QStringLiteral(
    "WITH stud AS ("
    " SELECT p.CODE_PREDMET, p.LIT_KIND, SUM(c.STUDENTS) AS STUDENTS"
    " FROM T_STUDY_PLAN p JOIN T_CONTINGENT c"
    "  ON c.CODE_SPETHIA = p.CODE_SPETHIA AND c.COURSE = p.COURSE AND c.ACADEMIC_YEAR = :year"
    " GROUP BY p.CODE_PREDMET, p.LIT_KIND),"
    " own AS ("
    " SELECT p.CODE_SPETHIA, p.CODE_PREDMET, p.LIT_KIND, SUM(c.STUDENTS) AS STUDENTS"
    " FROM T_STUDY_PLAN p JOIN T_CONTINGENT c"
    "  ON c.CODE_SPETHIA = p.CODE_SPETHIA AND c.COURSE = p.COURSE AND c.ACADEMIC_YEAR = :year"
    " GROUP BY p.CODE_SPETHIA, p.CODE_PREDMET, p.LIT_KIND),"
    " links AS (SELECT DISTINCT bp.CODE_PREDMET, bp.CODE_BOOK FROM T_BETW_PREDMET bp"
    "  WHERE bp.CODE_PREDMET IN (SELECT CODE_PREDMET FROM T_STUDY_PLAN)),"
    " cop AS ("
    " SELECT k.CODE_PREDMET, COUNT(*) AS TITLES,"
    "  SUM(COALESCE(b.AMOUNT_COPIES,"
    "   (SELECT COUNT(*) FROM T_BETW_INV_NUMBER i WHERE i.CODE_BOOK = b.CODE_BOOK))) AS COPIES"
    " FROM links k JOIN T_BOOKS b ON b.CODE_BOOK + 0 = k.CODE_BOOK"
    " GROUP BY k.CODE_PREDMET),"
    " sp AS ("
    " SELECT CODE_SPETHIA, CODE_PREDMET, LIT_KIND, LIST(DISTINCT COURSE, ', ') AS COURSES"
    " FROM T_STUDY_PLAN GROUP BY CODE_SPETHIA, CODE_PREDMET, LIT_KIND)"
    " SELECT f.CODE_FACULTY, f.FACULTY, d.CODE_SUBFACULTY, d.SUBFACULTY, s.CODE_SPETHIA, s.SPETHIAL,"
    " pr.CODE_PREDMET, pr.PREDMET, p.LIT_KIND, p.COURSES,"
    " COALESCE(o.STUDENTS, 0) AS OWN_STUDENTS, COALESCE(st.STUDENTS, 0) AS STUDENTS,"
    " COALESCE(cp.COPIES, 0) AS COPIES, COALESCE(cp.TITLES, 0) AS TITLES"
    " FROM sp p"
    " JOIN T_SPETHIAL s ON s.CODE_SPETHIA = p.CODE_SPETHIA"
    " JOIN T_PREDMET pr ON pr.CODE_PREDMET = p.CODE_PREDMET"
    " LEFT JOIN T_SUBFACULTY d ON d.CODE_SUBFACULTY = s.CODE_SUBFACULTY"
    " LEFT JOIN T_FACULTY f ON f.CODE_FACULTY = d.CODE_FACULTY"
    " LEFT JOIN stud st ON st.CODE_PREDMET = p.CODE_PREDMET AND st.LIT_KIND = p.LIT_KIND"
    " LEFT JOIN own o ON o.CODE_SPETHIA = p.CODE_SPETHIA AND o.CODE_PREDMET = p.CODE_PREDMET"
    "  AND o.LIT_KIND = p.LIT_KIND"
    " LEFT JOIN cop cp ON cp.CODE_PREDMET = p.CODE_PREDMET"
    " WHERE (CAST(:faculty AS INTEGER) IS NULL OR f.CODE_FACULTY = :faculty)"
    " AND (CAST(:speciality AS INTEGER) IS NULL OR s.CODE_SPETHIA = :speciality)"
    " ORDER BY f.FACULTY, d.SUBFACULTY, s.SPETHIAL, pr.PREDMET, p.LIT_KIND");

QVariant optionalInt(std::optional<int> v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Int));
}

} // namespace

QList<SubjectRow> ProvisionReader::rows(const QString& academicYear, std::optional<int> faculty,
                                        std::optional<int> speciality) const
{
    dbkit::Query q;
    q.setDatabase(m_database);
    q.setSql(kRows);
    q.setParam(QStringLiteral("year"), academicYear);
    q.setParam(QStringLiteral("faculty"), optionalInt(faculty));
    q.setParam(QStringLiteral("speciality"), optionalInt(speciality));
    q.open();
    QList<SubjectRow> result;
    for (; !q.eof(); q.next()) {
        SubjectRow r;
        r.faculty = q.field(QStringLiteral("CODE_FACULTY"))->asInt();
        r.facultyName = q.field(QStringLiteral("FACULTY"))->asString();
        r.subfaculty = q.field(QStringLiteral("CODE_SUBFACULTY"))->asInt();
        r.subfacultyName = q.field(QStringLiteral("SUBFACULTY"))->asString();
        r.speciality = q.field(QStringLiteral("CODE_SPETHIA"))->asInt();
        r.specialityName = q.field(QStringLiteral("SPETHIAL"))->asString();
        r.subject = q.field(QStringLiteral("CODE_PREDMET"))->asInt();
        r.subjectName = q.field(QStringLiteral("PREDMET"))->asString();
        r.kind = q.field(QStringLiteral("LIT_KIND"))->asInt();
        r.courses = q.field(QStringLiteral("COURSES"))->asString();
        r.ownStudents = q.field(QStringLiteral("OWN_STUDENTS"))->value().toLongLong();
        r.students = q.field(QStringLiteral("STUDENTS"))->value().toLongLong();
        r.copies = q.field(QStringLiteral("COPIES"))->value().toLongLong();
        r.titles = q.field(QStringLiteral("TITLES"))->value().toLongLong();
        result << r;
    }
    q.close();
    return result;
}

QList<SubjectBook> ProvisionReader::books(int subject) const
{
    dbkit::Query q;
    q.setDatabase(m_database);
    q.setSql(QStringLiteral(
        "SELECT b.CODE_BOOK, b.NAME_BOOK,"
        " COALESCE(b.AMOUNT_COPIES, (SELECT COUNT(*) FROM T_BETW_INV_NUMBER i WHERE i.CODE_BOOK = b.CODE_BOOK))"
        "  AS COPIES"
        " FROM T_BOOKS b WHERE b.CODE_BOOK IN (SELECT bp.CODE_BOOK FROM T_BETW_PREDMET bp WHERE bp.CODE_PREDMET = :subject)"
        " ORDER BY b.NAME_BOOK"));
    q.setParam(QStringLiteral("subject"), subject);
    q.open();
    QList<SubjectBook> result;
    for (; !q.eof(); q.next())
        result << SubjectBook{q.field(QStringLiteral("CODE_BOOK"))->asInt(),
                              q.field(QStringLiteral("NAME_BOOK"))->asString(),
                              q.field(QStringLiteral("COPIES"))->value().toLongLong()};
    q.close();
    return result;
}

Norms ProvisionReader::norms() const
{
    dbkit::Query q;
    q.setDatabase(m_database);
    q.setSql(QStringLiteral("SELECT LIT_KIND, NORM FROM T_PROVISION_NORM"));
    q.open();
    Norms n;
    for (; !q.eof(); q.next()) {
        const double value = q.field(QStringLiteral("NORM"))->value().toDouble();
        if (q.field(QStringLiteral("LIT_KIND"))->asInt() == int(LiteratureKind::Additional))
            n.additional = value;
        else
            n.required = value;
    }
    q.close();
    return n;
}

void ProvisionReader::setNorms(const Norms& norms) const
{
    for (const auto& [kind, value] : {std::pair{1, norms.required}, std::pair{2, norms.additional}}) {
        dbkit::Query q;
        q.setDatabase(m_database);
        q.setSql(QStringLiteral("UPDATE OR INSERT INTO T_PROVISION_NORM (LIT_KIND, NORM) VALUES (:kind, :norm) "
                                "MATCHING (LIT_KIND)"));
        q.setParam(QStringLiteral("kind"), kind);
        q.setParam(QStringLiteral("norm"), value);
        q.execSql();
    }
}

QStringList ProvisionReader::academicYears() const
{
    dbkit::Query q;
    q.setDatabase(m_database);
    q.setSql(QStringLiteral("SELECT DISTINCT ACADEMIC_YEAR FROM T_CONTINGENT ORDER BY ACADEMIC_YEAR DESC"));
    q.open();
    QStringList years;
    for (; !q.eof(); q.next())
        years << q.field(QStringLiteral("ACADEMIC_YEAR"))->asString();
    q.close();
    return years;
}

QString academicYearOf(int year, int month)
{
    const int first = month >= 9 ? year : year - 1;
    return QStringLiteral("%1/%2").arg(first).arg(first + 1);
}

} // namespace provision
