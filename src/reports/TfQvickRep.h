#pragma once

#include "reportkit/DatasetRecordSource.h"
#include "reports/BookListReport.h"

#include <QWidget>

#include <functional>

namespace dbkit {
class Dataset;
}

namespace reports {

// The report form of the book list. It is never shown: a caller creates one
// per print request, sets title and dataset, and shows the preview of
// QuickRep, which returns when the preview is closed.
class TfQvickRep : public QWidget {
    Q_OBJECT
public:
    explicit TfQvickRep(QWidget* parent = nullptr);

    // Report and elements together; a null dataset prints an empty list.
    void setDataset(dbkit::Dataset* dataset);
    dbkit::Dataset* dataset() const { return m_source.dataset(); }
    void setTitle(const QString& title) { m_list.setTitle(title); }
    // Details of the dataset that keep following it while the report walks
    // it (by objectName); the others stand still until the walk ends.
    void setLiveDetails(const QStringList& names) { m_source.setLiveDetails(names); }
    // Shows the preview of QuickRep; returns when it is closed.
    void preview();

    // The dataset a new form prints until the caller sets one (the data
    // module's book list, wired by the program at start-up).
    static std::function<dbkit::Dataset*()> defaultDataset;

    reportkit::Report* const QuickRep;
    reportkit::FieldElement* const QRNAME_BOOK;
    reportkit::FieldElement* const QRPublishing;
    reportkit::FieldElement* const QRIssue;
    reportkit::FieldElement* const QRYear;
    reportkit::FieldElement* const QRAutor_sign;
    reportkit::FieldElement* const QRINDE_;
    reportkit::FieldElement* const QRPADDING_INDEX;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormClose();

    BookListReport m_list;
    reportkit::DatasetRecordSource m_source;
};

} // namespace reports
