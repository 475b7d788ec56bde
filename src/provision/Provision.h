#pragma once
// Книгообеспеченность: copies of a subject's books per student who studies
// it, against the norm of its kind of literature. The arithmetic is pure and
// table-tested; ProvisionReader computes every subject of the university in
// one statement.

#include <QList>
#include <QString>

#include <optional>

namespace dbkit {
class Database;
}

namespace provision {

enum class LiteratureKind { Required = 1, Additional = 2 };

// "основная", "дополнительная".
QString kindName(int kind);

struct Norms {
    double required = 0.5;
    double additional = 0.25;
    double of(int kind) const { return kind == int(LiteratureKind::Additional) ? additional : required; }
};

// One subject as one speciality studies it with one kind of literature.
// The subject's students and copies are the whole university's: a subject
// shared by specialities shares its books among all their students.
struct SubjectRow {
    int faculty = 0;
    QString facultyName;
    int subfaculty = 0;
    QString subfacultyName;
    int speciality = 0;
    QString specialityName;
    int subject = 0;
    QString subjectName;
    int kind = 1;
    QString courses;          // "1, 2": the courses this speciality studies it in
    qint64 ownStudents = 0;   // this speciality's students of those courses
    qint64 students = 0;      // every student of the subject with this kind
    qint64 copies = 0;        // copies of the subject's books in the fund
    qint64 titles = 0;        // the subject's books in the fund
};

// Copies per student; nothing when nobody studies the subject.
std::optional<double> coefficient(qint64 copies, qint64 students);
// "0,42", or "нет студентов".
QString coefficientText(qint64 copies, qint64 students);
// Copies to buy to reach the norm: ceil(norm × students) − copies, not below 0.
qint64 missingCopies(double norm, qint64 students, qint64 copies);
// Below the norm: students there are, and too few copies for them.
bool belowNorm(double norm, qint64 students, qint64 copies);

// Totals of a group of rows (a speciality, a faculty, the university):
// subjects counted once per subject and kind.
struct Totals {
    int subjects = 0;
    int belowNorm = 0;
    qint64 missing = 0;
};
Totals totals(const QList<SubjectRow>& rows, const Norms& norms);

struct SubjectBook {
    int code = 0;
    QString title;
    qint64 copies = 0;
};

// Reads through the caller's connection; every value a bound parameter.
class ProvisionReader {
public:
    explicit ProvisionReader(dbkit::Database* database) : m_database(database) {}

    // Every subject of the study plans for `academicYear`, by faculty,
    // department, speciality and subject; optionally of one faculty or one
    // speciality. One statement. Throws dbkit::Error.
    QList<SubjectRow> rows(const QString& academicYear, std::optional<int> faculty = {},
                           std::optional<int> speciality = {}) const;
    // The books of a subject in the fund, with their copies.
    QList<SubjectBook> books(int subject) const;
    Norms norms() const;
    void setNorms(const Norms& norms) const;
    // Academic years the contingent has, newest first.
    QStringList academicYears() const;

private:
    dbkit::Database* m_database;
};

// The academic year a date falls in: from September on, "2026/2027".
QString academicYearOf(int year, int month);

} // namespace provision
