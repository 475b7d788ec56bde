#pragma once

#include "reportkit/DatasetRecordSource.h"
#include "reports/SumBookReport.h"

#include <QWidget>

namespace dbkit {
class Dataset;
}

namespace reports {

// The report forms of the three parts of the summary book. Never shown: the
// summary book window creates one per print request over the data module's
// summary book as its page filters it, and shows the preview.
class TfQuickRepSumBook : public QWidget {
    Q_OBJECT
public:
    void setDataset(dbkit::Dataset* dataset) { m_source.setDataset(dataset); }
    dbkit::Dataset* dataset() const { return m_source.dataset(); }
    reportkit::Report& report() { return m_book.QuickRep; }
    // Shows the preview; returns when it is closed. Parts 2 and 3 without
    // records show nothing.
    void preview();

protected:
    TfQuickRepSumBook(SumBookReport::Part part, const QString& name, QWidget* parent);
    void closeEvent(QCloseEvent* event) override;

private:
    void FormClose();

    SumBookReport m_book;
    reportkit::DatasetRecordSource m_source;
};

// Part 1, receipts.
class TfQuickRepSumBook1 : public TfQuickRepSumBook {
    Q_OBJECT
public:
    explicit TfQuickRepSumBook1(QWidget* parent = nullptr);
    reportkit::Report* const QuickRepSumBook1;
};

// Part 2, withdrawals.
class TfQuickRepSumBook2 : public TfQuickRepSumBook {
    Q_OBJECT
public:
    explicit TfQuickRepSumBook2(QWidget* parent = nullptr);
    reportkit::Report* const QuickRepSumBook2;
};

// Part 3, the totals of the fund's movement.
class TfQuickRepSumBook3 : public TfQuickRepSumBook {
    Q_OBJECT
public:
    explicit TfQuickRepSumBook3(QWidget* parent = nullptr);
    reportkit::Report* const QuickRepSumBook3;
};

} // namespace reports
