#pragma once
// The summary accounting book window: receipts, withdrawals and the totals
// of the fund on three pages of the data module's summary book, the count of
// a quarter's statistics, and the printed part of the page in view. The count
// keeps the year chosen in its own year box and writes its three totals
// records as one unit.

#include "data/DM.h"
#include "registers/SumStatistics.h"

#include <QWidget>

#include <functional>

class QLabel;
class QMdiArea;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace reports {
class TfQuickRepSumBook;
}

namespace uikit {
class DbGrid;
class DbLookupComboBox;
class DbNavigator;
} // namespace uikit

class TfSumBook : public QWidget, public TSumSource {
    Q_OBJECT
public:
    // With a frame the window becomes one of its children, centred in it.
    explicit TfSumBook(QMdiArea* frame = nullptr);
    ~TfSumBook() override;  // the data module forgets it as a sum source

    // Shows a report form's preview; tests look at the form instead.
    static std::function<void(reports::TfQuickRepSumBook&)> showReport;

    QTabWidget* pcIBooks;
    QWidget* tsSumBook1;
    uikit::DbGrid* grBook;
    QWidget* tsSumBook2;
    uikit::DbGrid* DBGrid1;
    QWidget* tsSumBook3;
    uikit::DbGrid* DBGrid2;
    QLabel* Label1;  // "Подсчет суммы за текущий период"
    QRadioButton *rb1, *rb2, *rb3, *rb4;
    QLabel* Label2;  // "Год "
    uikit::DbLookupComboBox* lcbYear;
    QPushButton* bAddYear;
    QPushButton* bPodsthet;
    uikit::DbNavigator* nBook;
    QPushButton* Print;

    // --- handlers
    void FormCreate();
    void FormClose();
    void tsSumBook1Show();
    void tsSumBook2Show();
    void tsSumBook3Show();
    void pcIBooksChange();
    void PrintClick();
    void bAddYearClick();
    void bPodsthetClick();
    void lcbYearPicked();

    // --- the statistics
    void Summa(int crit);
    void AddSumm();
    void Insert();
    // The new state: the previous state plus the receipts minus the
    // withdrawals just counted, column by column.
    void SumTotal(const registers::SumRow& previous, const registers::SumRow& receipts,
                  const registers::SumRow& withdrawals);

    QString SumLabel() const override { return m_sumLabel; }
    std::array<int, 34> SumValues() const override { return m_sumValues; }

    // The year the count is for: the one chosen in the year box (at first
    // the one it showed when the window opened); 0 when there is none.
    int countedYear() const { return m_year; }
    // The quarter of the checked radio button, 1 to 4.
    int chosenQuarter() const;

    static const QString kNoPreviousState;  // "Нет предыдущей записи "
    static const QString kErrorCaption;     // "Ошибка "
    static const QString kNoYear;
    static const QString kConfirmCaption;   // "Подтверждение"
    static const QString kRecountQuestion;  // %1: " 1 кв. 2003"

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createPages();
    void createCountControls();
    void createBottom();
    void connectHandlers();
    void keepYearShown();

    QString m_sumLabel;
    std::array<int, 34> m_sumValues{};
    std::array<int, 34> m_periodSums{};
    registers::QuarterCount m_count;
    int m_year = 0;
    QVariant m_yearCode;
    QWidget* m_page = nullptr;  // the page whose filter is in force
};

// The most recently created summary book window.
extern TfSumBook* fSumBook;
