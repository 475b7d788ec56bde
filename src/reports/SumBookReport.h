#pragma once

#include "reportkit/Report.h"

#include <QList>
#include <QStringList>

namespace reports {

// One part of the summary accounting book as printed on 840 mm paper:
// part 1 the receipts, part 2 the withdrawals, part 3 the totals of the
// fund's movement. Every value is a column of the record being printed, one
// centred line per record; the totals are records of their own, computed by
// the summary book window. Built without any window.
class SumBookReport {
public:
    enum Part { Receipts = 1, Withdrawals = 2, Totals = 3 };

    explicit SumBookReport(Part part);
    SumBookReport(const SumBookReport&) = delete;
    SumBookReport& operator=(const SumBookReport&) = delete;

    Part part() const { return m_part; }
    void setSource(reportkit::RecordSource* source) { QuickRep.setSource(source); }

    reportkit::Report QuickRep;

    // A printed column: its field and width; the column header is built
    // from the tables in the source file.
    struct Column {
        QString field;
        double widthMm;
    };
    QList<Column> columns() const { return m_columns; }

    static const QString kTitle;

private:
    void addLeading();
    void addCounted(int level);
    int add(const QString& field, double widthMm, const QStringList& caption, int level);

    Part m_part;
    QList<Column> m_columns;
};

} // namespace reports
