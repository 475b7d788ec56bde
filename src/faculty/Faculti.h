#pragma once
// The faculty window: faculty → department → speciality → subject → the
// books of the subject; the upkeep of departments, specialities and the
// subjects each speciality is taught; linking books to subjects; the
// faculty report.

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QTabWidget;

namespace dbkit {
class Dataset;
}
namespace uikit {
class DbGrid;
class DbLookupComboBox;
class DbNavigator;
} // namespace uikit

class TfFaculti : public QWidget {
    Q_OBJECT
public:
    explicit TfFaculti(QMdiArea* frame = nullptr);
    ~TfFaculti() override;

    QTabWidget* PageControl1;
    // "Статистика": the cascade and the books of the subject.
    QWidget* TabSheet1;
    QLabel *Label1, *Label2, *Label3, *Label4;
    uikit::DbGrid *DBGrid1, *grSubFaculti, *DBGrid3, *DBGrid4, *DBGrid7;
    // "Настройка": departments, specialities, subjects of a speciality.
    QWidget* TabSheet2;
    uikit::DbGrid *DBGrid5, *DBGrid6, *DBGrid8;
    uikit::DbNavigator *DBNavigator4, *DBNavigator1, *DBNavigator3;
    QPushButton *bFaculty, *BitBtn1;
    // "Книги": every book, its subjects, the filter.
    QWidget* TabSheet3;
    uikit::DbGrid *GridAllCarts, *DBGrid2;
    QLabel *Label5, *Label6, *Label7;
    uikit::DbLookupComboBox* DBLookupComboBox1;
    uikit::DbNavigator* DBNavigator6;
    QPushButton* bPredmet;
    QLineEdit* EditFilt;
    QComboBox* BoxFind;
    // The bottom strip.
    uikit::DbNavigator* nBooks;
    QPushButton* Print;

    void FormCreate();
    void FormClose();
    void TabSheet1Show();
    void TabSheet3Show();
    void DBGrid1MouseUp();
    void grSubFacultiMouseUp();
    void grSpethiaMouseUp();
    void DBGrid4MouseUp();
    void DBGrid6CellClick();
    void bFacultyClick();
    void bPredmetClick();
    void EditFiltChange();
    void BoxFindChange();
    void PrintClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createStatistics();
    void createSettings();
    void createBooks();
    void createBottomStrip();
    void nameLabels();
    void connectHandlers();
    bool follows(uikit::DbGrid* upper, dbkit::Dataset* list, const QString& field, int shownFor) const;
    void facultyMoved();
    void subFacultyMoved();
    void spethialMoved();
    void predmetMoved();

    // The code each list below was opened for (kClosed: not opened by this
    // window), and the subject whose books are listed.
    static constexpr int kClosed = -1;
    int m_subFor = kClosed;
    int m_spethialFor = kClosed;
    int m_predmetFor = kClosed;
    int m_booksFor = kClosed;

    // A department or speciality was posted since the last cell click.
    bool m_subPosted = false;
    bool m_spethialPosted = false;
};

// The most recently created faculty window; cleared when it goes.
extern TfFaculti* fFaculti;
