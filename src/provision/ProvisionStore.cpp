/*
 * Loads and saves the data behind the provision figures: the lists to choose from, the student
 * numbers of a speciality for a year, and its study plan. The lists share one helper, entries(),
 * which runs a two-column query. Saving replaces a whole set: the rows are first checked for
 * duplicates, then the old records are deleted and the new ones inserted in one dbkit::Operation.
 * A caller must therefore pass the complete list, not just the changed rows.
 */
#include "provision/ProvisionStore.h"

#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/Field.h"
#include "dbkit/Operation.h"
#include "dbkit/Query.h"

#include <QSet>

namespace provision {

// Reads the columns by position, so each statement must select the code first and the name second.
// A statement given a code must name its parameter :code.
QList<Entry> ProvisionStore::entries(const QString& sql, const QVariant& code) const
{
    dbkit::Query q;
    q.setDatabase(m_database);
    q.setSql(sql);
    // An invalid QVariant means "no filter" and leaves the statement without a bound value; a code
    // of 0 is still valid and is bound.
    if (code.isValid())
        q.setParam(QStringLiteral("code"), code);
    q.open();
    QList<Entry> result;
    for (; !q.eof(); q.next())
        result << Entry{q.fields().at(0)->asInt(), q.fields().at(1)->asString()};
    q.close();
    return result;
}

QList<Entry> ProvisionStore::faculties() const
{
    return entries(QStringLiteral("SELECT CODE_FACULTY, FACULTY FROM T_FACULTY ORDER BY FACULTY"));
}

QList<Entry> ProvisionStore::departments(int faculty) const
{
    return entries(QStringLiteral("SELECT CODE_SUBFACULTY, SUBFACULTY FROM T_SUBFACULTY WHERE CODE_FACULTY = :code "
                                  "ORDER BY SUBFACULTY"),
                   faculty);
}

QList<Entry> ProvisionStore::specialities(int department) const
{
    return entries(QStringLiteral("SELECT CODE_SPETHIA, SPETHIAL FROM T_SPETHIAL WHERE CODE_SUBFACULTY = :code "
                                  "ORDER BY SPETHIAL"),
                   department);
}

QList<Entry> ProvisionStore::subjects() const
{
    return entries(QStringLiteral("SELECT CODE_PREDMET, PREDMET FROM T_PREDMET ORDER BY PREDMET"));
}

// The rows come back by course and form, in the shape saveContingent takes for the same speciality
// and year.
QList<ContingentRow> ProvisionStore::contingent(int speciality, const QString& academicYear) const
{
    dbkit::Query q;
    q.setDatabase(m_database);
    q.setSql(QStringLiteral("SELECT COURSE, STUDY_FORM, STUDENTS FROM T_CONTINGENT WHERE CODE_SPETHIA = :spethia "
                            "AND ACADEMIC_YEAR = :year ORDER BY COURSE, STUDY_FORM"));
    q.setParam(QStringLiteral("spethia"), speciality);
    q.setParam(QStringLiteral("year"), academicYear);
    q.open();
    QList<ContingentRow> result;
    for (; !q.eof(); q.next())
        result << ContingentRow{q.field(QStringLiteral("COURSE"))->asInt(), q.field(QStringLiteral("STUDY_FORM"))->asString(),
                                q.field(QStringLiteral("STUDENTS"))->asInt()};
    q.close();
    return result;
}

// Replaces the student numbers of one speciality in one year; other years stay as they are. An
// empty list clears that year.
void ProvisionStore::saveContingent(int speciality, const QString& academicYear, const QList<ContingentRow>& rows) const
{
    // The check runs before the operation begins, so a duplicate throws with the stored rows
    // untouched.
    QSet<QPair<int, QString>> seen;
    for (const ContingentRow& r : rows) {
        // The key uses the same trimming and lowercasing as the insert below. For course 1,
        // "Очная" and " очная " are therefore one key and are refused here; the two places must
        // change together.
        const QPair<int, QString> key{r.course, r.form.trimmed().toLower()};
        if (seen.contains(key))
            throw dbkit::Error(QStringLiteral("Курс %1, форма «%2» указаны дважды: оставьте одну строку.")
                                   .arg(r.course)
                                   .arg(r.form));
        seen.insert(key);
    }
    // The delete and the inserts belong to one unit, since a delete kept without its inserts would
    // lose the year's numbers. An exception on the way skips commit().
    dbkit::Operation unit(*m_database->transaction());
    {
        dbkit::Query del;
        del.setDatabase(m_database);
        del.setSql(QStringLiteral("DELETE FROM T_CONTINGENT WHERE CODE_SPETHIA = :spethia AND ACADEMIC_YEAR = :year"));
        del.setParam(QStringLiteral("spethia"), speciality);
        del.setParam(QStringLiteral("year"), academicYear);
        del.execSql();
    }
    for (const ContingentRow& r : rows) {
        dbkit::Query q;
        q.setDatabase(m_database);
        q.setSql(QStringLiteral("INSERT INTO T_CONTINGENT (ACADEMIC_YEAR, CODE_SPETHIA, COURSE, STUDY_FORM, STUDENTS) "
                                "VALUES (:year, :spethia, :course, :form, :students)"));
        q.setParam(QStringLiteral("year"), academicYear);
        q.setParam(QStringLiteral("spethia"), speciality);
        q.setParam(QStringLiteral("course"), r.course);
        // Stored in the form parseContingentCsv also produces, so a later import finds this record
        // and updates it instead of adding a second one.
        q.setParam(QStringLiteral("form"), r.form.trimmed().toLower());
        q.setParam(QStringLiteral("students"), r.students);
        q.execSql();
    }
    unit.commit();
}

// The subject's name is joined in for display and for the message in savePlan; the plan itself
// stores just the code.
QList<PlanRow> ProvisionStore::plan(int speciality) const
{
    dbkit::Query q;
    q.setDatabase(m_database);
    q.setSql(QStringLiteral("SELECT p.CODE_PREDMET, pr.PREDMET, p.COURSE, p.LIT_KIND FROM T_STUDY_PLAN p "
                            "JOIN T_PREDMET pr ON pr.CODE_PREDMET = p.CODE_PREDMET WHERE p.CODE_SPETHIA = :spethia "
                            "ORDER BY p.COURSE, pr.PREDMET, p.LIT_KIND"));
    q.setParam(QStringLiteral("spethia"), speciality);
    q.open();
    QList<PlanRow> result;
    for (; !q.eof(); q.next())
        result << PlanRow{q.field(QStringLiteral("CODE_PREDMET"))->asInt(), q.field(QStringLiteral("PREDMET"))->asString(),
                          q.field(QStringLiteral("COURSE"))->asInt(), q.field(QStringLiteral("LIT_KIND"))->asInt()};
    q.close();
    return result;
}

// Replaces the speciality's entire plan. Unlike the student numbers, the plan has no year, so the
// change shows in the figures of each year.
void ProvisionStore::savePlan(int speciality, const QList<PlanRow>& rows) const
{
    QSet<QString> seen;
    for (const PlanRow& r : rows) {
        // The slashes keep the numbers apart: subject 1 with course 23 must not look like subject
        // 12 with course 3. The kind is part of the key, so a subject may stand twice in a course,
        // once as required and once as additional literature.
        const QString key = QStringLiteral("%1/%2/%3").arg(r.subject).arg(r.course).arg(r.kind);
        if (seen.contains(key))
            throw dbkit::Error(QStringLiteral("Дисциплина «%1» указана дважды для курса %2: оставьте одну строку.")
                                   .arg(r.subjectName)
                                   .arg(r.course));
        seen.insert(key);
    }
    dbkit::Operation unit(*m_database->transaction());
    {
        // The old rows must go first; deleting after the inserts would remove the new ones too, as
        // the condition is the speciality alone.
        dbkit::Query del;
        del.setDatabase(m_database);
        del.setSql(QStringLiteral("DELETE FROM T_STUDY_PLAN WHERE CODE_SPETHIA = :spethia"));
        del.setParam(QStringLiteral("spethia"), speciality);
        del.execSql();
    }
    for (const PlanRow& r : rows) {
        dbkit::Query q;
        q.setDatabase(m_database);
        q.setSql(QStringLiteral("INSERT INTO T_STUDY_PLAN (CODE_SPETHIA, CODE_PREDMET, COURSE, LIT_KIND) "
                                "VALUES (:spethia, :subject, :course, :kind)"));
        q.setParam(QStringLiteral("spethia"), speciality);
        q.setParam(QStringLiteral("subject"), r.subject);
        q.setParam(QStringLiteral("course"), r.course);
        q.setParam(QStringLiteral("kind"), r.kind);
        q.execSql();
    }
    // Reached once the last insert has succeeded, so the old plan gives way to the complete new
    // one.
    unit.commit();
}

} // namespace provision
