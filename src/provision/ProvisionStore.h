#pragma once
// What the Книгообеспеченность window keeps: the faculty cascade to choose a
// speciality from, a speciality's students per academic year, and its study
// plan. Each save replaces what it names in one unit; values are bound.

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace dbkit {
class Database;
}

namespace provision {

using Entry = QPair<int, QString>;  // a code and its name

struct ContingentRow {
    int course = 1;
    QString form;
    int students = 0;
};

struct PlanRow {
    int subject = 0;
    QString subjectName;  // read only
    int course = 1;
    int kind = 1;
};

class ProvisionStore {
public:
    explicit ProvisionStore(dbkit::Database* database) : m_database(database) {}

    QList<Entry> faculties() const;
    QList<Entry> departments(int faculty) const;
    QList<Entry> specialities(int department) const;
    QList<Entry> subjects() const;

    QList<ContingentRow> contingent(int speciality, const QString& academicYear) const;
    // Throws dbkit::Error; a row twice (course and form) is refused whole.
    void saveContingent(int speciality, const QString& academicYear, const QList<ContingentRow>& rows) const;

    QList<PlanRow> plan(int speciality) const;
    void savePlan(int speciality, const QList<PlanRow>& rows) const;

private:
    QList<Entry> entries(const QString& sql, const QVariant& code = QVariant()) const;
    dbkit::Database* m_database;
};

} // namespace provision
