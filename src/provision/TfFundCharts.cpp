/*
 * Draws one of four charts about the library fund and lets the user save it as PNG or PDF, or
 * print it. The constructor builds the controls, loads the quarterly figures into m_figures once,
 * fills the two lists and only then connects the controls, so filling them draws nothing. From
 * then on a change in any selector ends in redraw(), which picks its figures from m_figures, or
 * queries the database for the below-norm chart, and swaps a new chart into the view. Saving and
 * printing work from that view, so they give what is on show.
 */
#include "provision/TfFundCharts.h"

#include "provision/ChartsOfFund.h"
#include "provision/Provision.h"

#include "data/DM.h"
#include "uikit/Controls.h"
#include "uikit/Dialogs.h"
#include "uikit/Handler.h"
#include "uikit/MdiChild.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfFundCharts::TfFundCharts(QMdiArea* frame)
{
    setObjectName(QStringLiteral("fFundCharts"));
    setWindowTitle(QStringLiteral("Диаграммы фонда"));

    cbChart = new QComboBox(this);
    cbChart->setObjectName(QStringLiteral("cbChart"));
    // The order must match enum Chart, because redraw() compares the current index with its
    // values: index 2, for instance, is Composition.
    cbChart->addItems({QStringLiteral("Состояние фонда по кварталам"), QStringLiteral("Поступление и выбытие по кварталам"),
                       QStringLiteral("Состав фонда по видам документов"),
                       QStringLiteral("Дисциплины ниже нормы по факультетам")});
    const int thisYear = QDate::currentDate().year();
    seFrom = new QSpinBox(this);
    seTo = new QSpinBox(this);
    // The range has to be set before the values: a spin box stops at 99 by default and would clamp
    // a year such as 2022.
    for (QSpinBox* s : {seFrom, seTo})
        s->setRange(1900, 2200);
    // A fallback span of five years, 2022 to 2026 if today is in 2026. It gives way to the span of
    // the loaded figures when there are some.
    seFrom->setValue(thisYear - 4);
    seTo->setValue(thisYear);
    cbState = new QComboBox(this);
    cbState->setObjectName(QStringLiteral("cbState"));
    cbYear = new QComboBox(this);
    cbYear->setObjectName(QStringLiteral("cbYear"));
    bSave = uikit::Controls::button(this, QStringLiteral("&Сохранить…"), QStringLiteral("Сохранить диаграмму в PNG или PDF"));
    bPrint = uikit::Controls::button(this, QStringLiteral("&Печать…"), QStringLiteral("Напечатать диаграмму"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(cbChart, 1);
    lFrom = new QLabel(QStringLiteral("годы &с"), this);
    lFrom->setBuddy(seFrom);
    lTo = new QLabel(QStringLiteral("&по"), this);
    lTo->setBuddy(seTo);
    bar->addWidget(lFrom);
    bar->addWidget(seFrom);
    bar->addWidget(lTo);
    bar->addWidget(seTo);
    bar->addWidget(cbState);
    bar->addWidget(cbYear);
    bar->addWidget(bSave);
    bar->addWidget(bPrint);

    chartView = new QChartView(this);
    chartView->setObjectName(QStringLiteral("chartView"));
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumHeight(420);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(chartView, 1);

    uikit::guarded([this] {
        // With no connection m_figures and both lists stay empty, and the window still opens.
        if (!DM_frm || !DM_frm->C_DB->connected())
            return;
        m_figures = provision::readFundFigures(DM_frm->C_DB);
        // Each entry carries order() as its data. redraw() finds the figures again by that number,
        // not by the label.
        for (const provision::QuarterFigures& f : m_figures)
            if (f.kind == provision::FigureKind::State)
                cbState->addItem(QStringLiteral("Состоит на %1").arg(f.label()), f.order());
        // Starts on the state added last. With no states the index becomes -1, which selects
        // nothing.
        cbState->setCurrentIndex(cbState->count() - 1);
        cbYear->addItems(provision::ProvisionReader(DM_frm->C_DB).academicYears());
    });
    // Only the two ends of the list are looked at, so the figures must come ordered by year.
    if (!m_figures.isEmpty()) {
        seFrom->setValue(m_figures.first().year);
        seTo->setValue(m_figures.last().year);
    }

    uikit::on(cbChart, &QComboBox::currentIndexChanged, this, &TfFundCharts::redraw);
    uikit::on(seFrom, &QSpinBox::valueChanged, this, &TfFundCharts::redraw);
    uikit::on(seTo, &QSpinBox::valueChanged, this, &TfFundCharts::redraw);
    uikit::on(cbState, &QComboBox::currentIndexChanged, this, &TfFundCharts::redraw);
    uikit::on(cbYear, &QComboBox::currentIndexChanged, this, &TfFundCharts::redraw);
    uikit::on(bSave, &QPushButton::clicked, this, &TfFundCharts::bSaveClick);
    uikit::on(bPrint, &QPushButton::clicked, this, &TfFundCharts::bPrintClick);
    // Nothing was connected while the controls were being filled, so the first chart has to be
    // asked for here.
    redraw();
    setMinimumSize(900, 560);
    uikit::MdiChild::show(this, frame, uikit::MdiChild::FramePlaced);
}

QChart* TfFundCharts::chart() const
{
    return chartView->chart();
}

void TfFundCharts::redraw()
{
    const int kind = cbChart->currentIndex();
    for (QWidget* w : std::initializer_list<QWidget*>{lFrom, seFrom, lTo, seTo})
        w->setVisible(kind == State || kind == Movement);
    cbState->setVisible(kind == Composition);
    cbYear->setVisible(kind == BelowNorm);
    QChart* chart = nullptr;
    using provision::FigureKind;
    switch (kind) {
    case State:
        chart = provision::stateChart(provision::figuresOf(m_figures, FigureKind::State, seFrom->value(), seTo->value()));
        break;
    case Movement:
        chart = provision::movementChart(provision::figuresOf(m_figures, FigureKind::Receipts, seFrom->value(), seTo->value()),
                                         provision::figuresOf(m_figures, FigureKind::Withdrawals, seFrom->value(), seTo->value()));
        break;
    case Composition: {
        // Stays default-constructed when no state matches, for instance when cbState is empty; the
        // chart is then built from that blank value.
        provision::QuarterFigures state;
        for (const provision::QuarterFigures& f : m_figures)
            if (f.kind == FigureKind::State && f.order() == cbState->currentData().toInt())
                state = f;
        chart = provision::compositionChart(state);
        break;
    }
    // Handles BelowNorm. Without a connection or an academic year the chart is built from empty
    // rows and default norms, so the view still gets a new chart instead of keeping the previous
    // one.
    default: {
        QList<provision::SubjectRow> rows;
        provision::Norms norms;
        if (DM_frm && DM_frm->C_DB->connected() && cbYear->count() > 0) {
            const provision::ProvisionReader reader(DM_frm->C_DB);
            rows = reader.rows(cbYear->currentText());
            norms = reader.norms();
        }
        chart = provision::belowNormChart(rows, norms);
    }
    }
    // Fetched before the swap, since afterwards the view no longer gives access to it.
    QChart* old = chartView->chart();
    chartView->setChart(chart);
    // The view owned the old chart only while it showed it.
    if (old && old != chart)
        delete old;
}

bool TfFundCharts::saveTo(const QString& path) const
{
    // The ending is compared without regard to case, so "fund.PDF" is also written as a PDF. The
    // painter is declared after the writer and so is destroyed before it.
    if (path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        QPdfWriter pdf(path);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setTitle(chart()->title());
        QPainter painter;
        if (!painter.begin(&pdf))
            return false;
        chartView->render(&painter);
        return painter.end();
    }
    // The format is named explicitly, so a path without an extension still gets a PNG. The picture
    // has the size of the view on screen, while the PDF is scaled to a landscape A4 page.
    return chartView->grab().save(path, "PNG");
}

void TfFundCharts::bSaveClick()
{
    const QString path = uikit::Dialogs::instance().saveFile(this, QStringLiteral("Сохранить диаграмму"),
                                                             QStringLiteral("PNG (*.png);;PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    if (!saveTo(path))
        uikit::Dialogs::instance().error(this, QStringLiteral("Ошибка"),
                                         QStringLiteral("Не удалось записать файл %1").arg(path));
}

void TfFundCharts::bPrintClick()
{
    QPrinter printer;
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The painter starts only after the dialog is accepted, so the chosen printer settings apply.
    // Its destructor finishes the job, and runs before that of the printer declared above it.
    QPainter painter(&printer);
    chartView->render(&painter);
}
