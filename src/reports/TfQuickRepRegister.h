#pragma once

#include "reportkit/DatasetRecordSource.h"
#include "reports/RegisterReport.h"

#include <QWidget>

namespace dbkit {
class Dataset;
}

namespace reports {

// The report forms of the two registers. Never shown: the register window
// creates one per print request over the data module's register as its page
// and filter left it, with the authors of the row's book beside it, and shows
// the preview.
class TfQuickRepRegister : public QWidget {
    Q_OBJECT
public:
    // `authors` follows `rows` (a detail of it); its first record is printed.
    void setDatasets(dbkit::Dataset* rows, dbkit::Dataset* authors);
    dbkit::Dataset* dataset() const { return m_rows.dataset(); }
    reportkit::Report& report() { return m_register.QuickRep; }
    // Walks the register once; every output is made from the result.
    reportkit::PreparedReport prepare();
    // Shows the preview; returns when it is closed.
    void preview();

protected:
    TfQuickRepRegister(RegisterReport::Kind kind, const QString& name, QWidget* parent);
    void closeEvent(QCloseEvent* event) override;

private:
    void FormClose();

    RegisterReport m_register;
    reportkit::DatasetRecordSource m_rows;
    reportkit::DatasetRecordSource m_authors;
};

// The inventory book.
class TfQuickRepInventBook : public TfQuickRepRegister {
    Q_OBJECT
public:
    explicit TfQuickRepInventBook(QWidget* parent = nullptr);
    reportkit::Report* const QuickRepInventBook;
};

// The registration book.
class TfQuickRepIRegBook : public TfQuickRepRegister {
    Q_OBJECT
public:
    explicit TfQuickRepIRegBook(QWidget* parent = nullptr);
    reportkit::Report* const QuickRepRegBook;
};

} // namespace reports
