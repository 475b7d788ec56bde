#pragma once
// The registration and inventory book window: the two registers kept in
// INVENT_BOOK on two pages, the bookkeeping columns of each row to complete,
// a filter strip that narrows either register to the rows of the books a
// criterion finds, the authors of the row's book, and the printed register
// of the page in view. It owns no data: every control is bound to the data
// module's register, and the register's statement is the window's to give.

#include "data/RegisterFilter.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QTabWidget;

namespace reports {
class TfQuickRepRegister;
}

namespace uikit {
class DbEdit;
class DbGrid;
class DbNavigator;
} // namespace uikit

class TfBook : public QWidget {
    Q_OBJECT
public:
    // With a frame the window becomes one of its children, centred in it.
    explicit TfBook(QMdiArea* frame = nullptr);
    ~TfBook() override;

    // Shows a report form's preview; tests look at the form instead.
    static std::function<void(reports::TfQuickRepRegister&)> showReport;

    // --- filter strip
    QTabWidget* PageControl1;
    QWidget* TabSheet1;  // "Фильтр"
    QLabel* Label1;
    QLineEdit* eFilt;
    QLabel* Label2;
    QComboBox* BoxFind;

    // --- the registers
    QTabWidget* pcIBooks;
    QWidget* tsInvBook;
    uikit::DbGrid* grBook;
    QLabel *Label3, *Label4, *Label5;
    uikit::DbEdit *DBEdit1, *DBEdit2, *DBEdit3;
    QWidget* tsRegistrBook;
    uikit::DbGrid* DBGrid1;
    QLabel *Label6, *Label7, *Label8, *Label9;
    uikit::DbEdit *DBEdit4, *DBEdit5, *DBEdit6, *DBEdit7;

    uikit::DbGrid* grAutors;
    uikit::DbNavigator* nBook;
    QPushButton* Print;

    // --- handlers
    void FormCreate();
    void FormClose();
    void tsInvBookShow();
    void tsRegistrBookShow();
    void eFiltChange();
    void BoxFindChange();
    void PrintClick();
    // Runs the page's base statement with the window's condition.
    void Filter();

    // The window's state: the register in view and its condition.
    data::Register shownRegister() const { return m_register; }
    bool filtered() const { return m_filtered; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createStrip();
    void createPages();
    void createBottom();
    void connectHandlers();
    void showRegister(data::Register which);

    data::Register m_register = data::Register::Inventory;
    bool m_filtered = false;
    int m_criterion = 0;
    QString m_pattern;
};

// The most recently created register window.
extern TfBook* fBook;
