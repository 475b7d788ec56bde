#pragma once
// The report "Книгообеспеченность дисциплин": one line per subject of a
// speciality and kind of literature, grouped by faculty, department and
// speciality, with students, copies, the coefficient, the norm and the
// copies to buy. Previewed, printed and saved (PDF, text, CSV, HTML) like
// every report.

#include "provision/Provision.h"
#include "reportkit/MemoryRecordSource.h"
#include "reportkit/Report.h"

#include <memory>

namespace provision {

struct ProvisionReport {
    reportkit::MemoryRecordSource source;
    reportkit::Report report;
};

// `scope` names what the report covers ("Филологический факультет", "весь
// университет") beneath the title, with the academic year.
std::unique_ptr<ProvisionReport> makeProvisionReport(const QList<SubjectRow>& rows, const Norms& norms,
                                                     const QString& academicYear, const QString& scope);

} // namespace provision
