#pragma once
// The archive window: the archived books, found by twelve criteria through
// the server or narrowed by a filter, corrected, deleted and printed, with
// the authors, holdings, headings, series and subjects of the current one.

#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace forms {
class FindStrip;
}

namespace uikit {
class DbEdit;
class DbGrid;
class DbLookupComboBox;
class DbNavigator;
} // namespace uikit

class TfArxiv : public QWidget {
    Q_OBJECT
public:
    explicit TfArxiv(QMdiArea* frame = nullptr);
    ~TfArxiv() override;

    // The search and filter strip.
    QTabWidget* PageControl1;
    QWidget* TabSheet2;  // "Поиск"
    QLabel* Label1;
    QLineEdit* EditFind;
    QLabel* Label2;
    QPushButton* bFind;
    QFrame* Bevel1;
    QLabel* Label3;
    QRadioButton* rbFind1;
    QRadioButton* rbFind2;
    uikit::DbGrid* GridFind;
    QWidget* TabSheet3;  // "Фильтр"
    QLabel* Label6;
    QLineEdit* EditFilt;
    QLabel* Label7;
    QComboBox* BoxFind;

    // The list.
    QTabWidget* PageControl;
    QWidget* AllCart;
    uikit::DbGrid* GridAllCarts;
    QPushButton* Print;
    uikit::DbNavigator* DBNavigator1;

    // The details of the current archived book.
    QTabWidget* PageControl3;
    QWidget* TabSheet7;  // "Автор"
    uikit::DbGrid* grAutors;
    QWidget* TabSheet8;  // "Фонд"
    QLabel *Label29, *Label11, *Label28, *Label27, *Label24, *Label30, *Label23;
    uikit::DbLookupComboBox* eAutorSign;
    uikit::DbEdit *eAccentCode, *eAmountCopies, *eAmountVolumes, *eIndex, *ePaddingIndex;
    QFrame* Panel1;
    uikit::DbGrid* grInvNumber;
    QWidget* TabSheet4;  // "Рубрика,сeрия,предмет"
    uikit::DbGrid *grHeading, *grSeries, *grPredmet;

    void FormCreate();
    // Reopens the archive with the statement in force: books archived since
    // are listed and a filter stays.
    void FormActivate();
    void FormClose();
    void TabSheet2Show();
    void EditFiltChange();
    void BoxFindChange();
    void PrintClick();

    static const QString kPrintTitle;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createStrip();
    void createList();
    void createDetails();
    void nameControls();
    void connectHandlers();

    forms::FindStrip* m_strip;
};

// The most recently created archive window; cleared when it goes.
extern TfArxiv* fArxiv;
