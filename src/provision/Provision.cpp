#include "provision/Provision.h"

#include "dbkit/Field.h"
#include "dbkit/Query.h"

#include <QHash>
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

// Three statements, joined here by key: the engine would compute a derived
// table once per row of a LEFT JOIN, which at ten thousand subjects is
// minutes instead of a fraction of a second.
//
// The plan's subjects with the names of their speciality, department and
// faculty, and the courses each speciality studies them in.
const QString kPlan = QStringLiteral(
    "SELECT f.CODE_FACULTY, f.FACULTY, d.CODE_SUBFACULTY, d.SUBFACULTY, s.CODE_SPETHIA, s.SPETHIAL,"
    " pr.CODE_PREDMET, pr.PREDMET, p.LIT_KIND, LIST(DISTINCT p.COURSE, ', ') AS COURSES"
    " FROM T_STUDY_PLAN p"
    " JOIN T_SPETHIAL s ON s.CODE_SPETHIA = p.CODE_SPETHIA"
    " JOIN T_PREDMET pr ON pr.CODE_PREDMET = p.CODE_PREDMET"
    " LEFT JOIN T_SUBFACULTY d ON d.CODE_SUBFACULTY = s.CODE_SUBFACULTY"
    " LEFT JOIN T_FACULTY f ON f.CODE_FACULTY = d.CODE_FACULTY"
    " WHERE (CAST(:faculty AS INTEGER) IS NULL OR f.CODE_FACULTY = :faculty)"
    " AND (CAST(:speciality AS INTEGER) IS NULL OR s.CODE_SPETHIA = :speciality)"
    " GROUP BY f.CODE_FACULTY, f.FACULTY, d.CODE_SUBFACULTY, d.SUBFACULTY, s.CODE_SPETHIA, s.SPETHIAL,"
    " pr.CODE_PREDMET, pr.PREDMET, p.LIT_KIND"
    " ORDER BY f.FACULTY, d.SUBFACULTY, s.SPETHIAL, pr.PREDMET, p.LIT_KIND");

// Students of each speciality in the courses it studies each subject in,
// every form of study; the subject's total is their sum over specialities.
const QString kStudents = QStringLiteral(
    "SELECT p.CODE_SPETHIA, p.CODE_PREDMET, p.LIT_KIND, SUM(c.STUDENTS) AS STUDENTS"
    " FROM T_STUDY_PLAN p JOIN T_CONTINGENT c"
    "  ON c.CODE_SPETHIA = p.CODE_SPETHIA AND c.COURSE = p.COURSE AND c.ACADEMIC_YEAR = :year"
    " GROUP BY p.CODE_SPETHIA, p.CODE_PREDMET, p.LIT_KIND");

// Copies per subject from the books of the current catalogue (a book in
// the basket or the archive is not in T_BOOKS), each book once per subject.
// A book's copies are its AMOUNT_COPIES, which "Внести в книгу" holds equal
// to its inventory numbers; a book without that count counts its inventory
// numbers. "+ 0" lets the engine hash the books instead of looking each one
// up by key, several times faster over every link of a large catalogue.
const QString kCopies = QStringLiteral(
    "SELECT k.CODE_PREDMET, COUNT(*) AS TITLES,"
    " SUM(COALESCE(b.AMOUNT_COPIES,"
    "  (SELECT COUNT(*) FROM T_BETW_INV_NUMBER i WHERE i.CODE_BOOK = b.CODE_BOOK))) AS COPIES"
    " FROM (SELECT DISTINCT bp.CODE_PREDMET, bp.CODE_BOOK FROM T_BETW_PREDMET bp"
    "  WHERE bp.CODE_PREDMET IN (SELECT CODE_PREDMET FROM T_STUDY_PLAN)) k"
    " JOIN T_BOOKS b ON b.CODE_BOOK + 0 = k.CODE_BOOK"
    " GROUP BY k.CODE_PREDMET");

QVariant optionalInt(std::optional<int> v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Int));
}

qint64 pairKey(int a, int b)
{
    return (qint64(a) << 8) | qint64(b & 0xff);
}

} // namespace

QList<SubjectRow> ProvisionReader::rows(const QString& academicYear, std::optional<int> faculty,
                                        std::optional<int> speciality) const
{
    QHash<qint64, qint64> subjectStudents;             // (subject, kind)
    QHash<QPair<int, qint64>, qint64> ownStudents;     // (speciality, (subject, kind))
    {
        dbkit::Query q;
        q.setDatabase(m_database);
        q.setSql(kStudents);
        q.setParam(QStringLiteral("year"), academicYear);
        q.open();
        for (; !q.eof(); q.next()) {
            const qint64 key = pairKey(q.field(QStringLiteral("CODE_PREDMET"))->asInt(),
                                       q.field(QStringLiteral("LIT_KIND"))->asInt());
            const qint64 n = q.field(QStringLiteral("STUDENTS"))->value().toLongLong();
            subjectStudents[key] += n;
            ownStudents[{q.field(QStringLiteral("CODE_SPETHIA"))->asInt(), key}] += n;
        }
        q.close();
    }
    QHash<int, std::pair<qint64, qint64>> copies;  // subject -> (copies, titles)
    {
        dbkit::Query q;
        q.setDatabase(m_database);
        q.setSql(kCopies);
        q.open();
        for (; !q.eof(); q.next())
            copies.insert(q.field(QStringLiteral("CODE_PREDMET"))->asInt(),
                          {q.field(QStringLiteral("COPIES"))->value().toLongLong(),
                           q.field(QStringLiteral("TITLES"))->value().toLongLong()});
        q.close();
    }
    dbkit::Query q;
    q.setDatabase(m_database);
    q.setSql(kPlan);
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
        const qint64 key = pairKey(r.subject, r.kind);
        r.students = subjectStudents.value(key);
        r.ownStudents = ownStudents.value({r.speciality, key});
        const auto c = copies.value(r.subject);
        r.copies = c.first;
        r.titles = c.second;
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
