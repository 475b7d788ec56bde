#pragma once

#include "reportkit/DatasetRecordSource.h"
#include "reports/BookListReport.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace dbkit {
class Dataset;
}

namespace reports {

// The faculty report form: the book list of one subject under the faculty,
// department, speciality and subject it was drawn for. Like the book list
// form it is never shown; the caller creates one per print request and shows
// the preview, which returns when it is closed.
class TfQvickRepFaculti : public QWidget {
    Q_OBJECT
public:
    // Where the report reads at the moment it runs: the book list and the
    // current rows of the four cascade lists.
    struct Sources {
        dbkit::Dataset* books = nullptr;
        dbkit::Dataset* faculty = nullptr;     // FACULTY
        dbkit::Dataset* subFaculty = nullptr;  // SubFaculti
        dbkit::Dataset* spethial = nullptr;    // Spethial
        dbkit::Dataset* predmet = nullptr;     // Predmet
    };

    explicit TfQvickRepFaculti(QWidget* parent = nullptr);

    void setSources(const Sources& sources);
    void preview();

    // The data module's datasets, wired by the program at start-up.
    static std::function<Sources()> defaultSources;

    static const QString kTitle;

    reportkit::Report* const QvickRepFaculti;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormClose();
    // The current value of a cascade list; empty when the list is closed or
    // has no rows.
    static QString current(const QPointer<dbkit::Dataset>& list, const QString& field);

    BookListReport m_list;
    reportkit::DatasetRecordSource m_source;
    QPointer<dbkit::Dataset> m_faculty, m_subFaculty, m_spethial, m_predmet;
};

} // namespace reports
