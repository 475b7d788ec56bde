#pragma once
// "Сервис → Диаграммы фонда…": the summary book's quarterly figures and the
// subjects below the norm as charts, printed or saved as PNG or PDF.

#include "provision/FundStates.h"

#include <QWidget>

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
QT_END_NAMESPACE
class QComboBox;
class QLabel;
class QMdiArea;
class QPushButton;
class QSpinBox;

class TfFundCharts : public QWidget {
    Q_OBJECT
public:
    explicit TfFundCharts(QMdiArea* frame = nullptr);

    QComboBox* cbChart = nullptr;
    QLabel* lFrom = nullptr;
    QLabel* lTo = nullptr;
    QSpinBox* seFrom = nullptr;
    QSpinBox* seTo = nullptr;
    QComboBox* cbState = nullptr;   // the state whose composition is drawn
    QComboBox* cbYear = nullptr;    // academic year of the below-norm chart
    QChartView* chartView = nullptr;
    QPushButton* bSave = nullptr;
    QPushButton* bPrint = nullptr;

    enum Chart { State, Movement, Composition, BelowNorm };

    void redraw();
    void bSaveClick();
    void bPrintClick();
    // Writes the chart shown: a PDF for a name ending in .pdf, else a PNG.
    // False when the file cannot be written.
    bool saveTo(const QString& path) const;
    QChart* chart() const;

private:
    QList<provision::QuarterFigures> m_figures;
};
