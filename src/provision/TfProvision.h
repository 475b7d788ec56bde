#pragma once
// "Сервис → Книгообеспеченность…": copies of the recommended literature per
// student for every subject, against the norms; the students of each
// speciality (typed or imported from the office's CSV), the subjects each
// speciality studies by course and kind of literature, and the norms.

#include "provision/Provision.h"
#include "provision/ProvisionStore.h"

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QMdiArea;
class QPushButton;
class QTabWidget;
class QTableWidget;

class TfProvision : public QWidget {
    Q_OBJECT
public:
    explicit TfProvision(QMdiArea* frame = nullptr);

    QComboBox* cbYear = nullptr;        // academic year, "2026/2027"
    QTabWidget* pcProvision = nullptr;
    // "Книгообеспеченность"
    QComboBox* cbFacultyFilter = nullptr;
    QTableWidget* grProvision = nullptr;
    QLabel* lTotals = nullptr;
    QTableWidget* grBooks = nullptr;    // the books of the chosen subject
    QPushButton* bCompute = nullptr;
    QPushButton* bReport = nullptr;
    // "Контингент" and "Дисциплины": the speciality by the faculty cascade
    QComboBox* cbFaculty = nullptr;
    QComboBox* cbDepartment = nullptr;
    QComboBox* cbSpeciality = nullptr;
    QTableWidget* grContingent = nullptr;
    QPushButton* bAddContingent = nullptr;
    QPushButton* bDeleteContingent = nullptr;
    QPushButton* bSaveContingent = nullptr;
    QPushButton* bImport = nullptr;
    QTableWidget* grPlan = nullptr;
    QPushButton* bAddPlan = nullptr;
    QPushButton* bDeletePlan = nullptr;
    QPushButton* bSavePlan = nullptr;
    // "Нормы"
    QDoubleSpinBox* seRequired = nullptr;
    QDoubleSpinBox* seAdditional = nullptr;
    QPushButton* bSaveNorms = nullptr;

    void bComputeClick();
    void bReportClick();
    void grProvisionRowChange();
    void cbFacultyChange();
    void cbDepartmentChange();
    void cbSpecialityChange();
    void bAddContingentClick();
    void bDeleteContingentClick();
    void bSaveContingentClick();
    void bImportClick();
    void bAddPlanClick();
    void bDeletePlanClick();
    void bSavePlanClick();
    void bSaveNormsClick();

    // The rows shown on the first page, as computed last.
    const QList<provision::SubjectRow>& rows() const { return m_rows; }

private:
    QWidget* resultsPage();
    QWidget* studentsPage();
    QWidget* normsPage();
    QString year() const;  // throws for a year not written as 2026/2027
    bool yearValid() const;
    int speciality() const;
    void fill(QComboBox* box, const QList<provision::Entry>& entries);
    void addContingentRow(const provision::ContingentRow& row);
    void addPlanRow(const provision::PlanRow& row);

    provision::ProvisionStore m_store;
    provision::ProvisionReader m_reader;
    QList<provision::Entry> m_subjects;
    QList<provision::SubjectRow> m_rows;
};
