/*
 * Builds four charts of the library fund from figures already computed, with no access to storage
 * or screen. Each function starts from newChart(), fills its series, adds them to the chart and,
 * except for the pie, adds axes and attaches the series to them. Series and axes pass to the chart
 * when added, while the chart itself has no parent and belongs to the caller. Category labels and
 * values are matched by position alone, so both must be produced in the same order.
 */
#include "provision/ChartsOfFund.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLineSeries>
#include <QMap>
#include <QPieSeries>
#include <QSet>
#include <QValueAxis>

namespace provision {

namespace {

QChart* newChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    // Without animation the chart is complete at its first painting, which off-screen drawing and
    // printing depend on.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

// Keeps the order of the input, so label i belongs to figure i.
QStringList quarterLabels(const QList<QuarterFigures>& figures)
{
    QStringList labels;
    for (const QuarterFigures& f : figures)
        labels << f.label();
    return labels;
}

} // namespace

// Plots the states in the order given, without sorting them; their labels must differ, since a
// category axis holds each name once.
QChart* stateChart(const QList<QuarterFigures>& states)
{
    QChart* chart = newChart(QStringLiteral("Состояние фонда на конец квартала"));
    auto* copies = new QLineSeries;
    copies->setName(QStringLiteral("Экземпляров"));
    auto* value = new QLineSeries;
    value->setName(QStringLiteral("Стоимость, руб."));
    for (int i = 0; i < states.size(); ++i) {
        // The x value is the index of the quarter, and category i of the axis is centred on i, so
        // the point stands above its label.
        copies->append(i, double(states[i].copies));
        value->append(i, states[i].roubles());
    }
    chart->addSeries(copies);
    chart->addSeries(value);
    auto* x = new QBarCategoryAxis;
    x->append(quarterLabels(states));
    chart->addAxis(x, Qt::AlignBottom);
    // Copies and roubles differ in scale, so each line gets its own vertical axis; on a shared one
    // the smaller would flatten out.
    auto* left = new QValueAxis;
    left->setTitleText(QStringLiteral("экз."));
    left->setLabelFormat(QStringLiteral("%.0f"));
    auto* right = new QValueAxis;
    right->setTitleText(QStringLiteral("руб."));
    right->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(left, Qt::AlignLeft);
    chart->addAxis(right, Qt::AlignRight);
    // Attaching works only once both the series and the axis have been added to the chart.
    copies->attachAxis(x);
    copies->attachAxis(left);
    value->attachAxis(x);
    value->attachAxis(right);
    return chart;
}

QChart* movementChart(const QList<QuarterFigures>& receipts, const QList<QuarterFigures>& withdrawals)
{
    QChart* chart = newChart(QStringLiteral("Поступление и выбытие по кварталам, экз."));
    // Quarters of either kind, in order; a quarter without one counts 0.
    QMap<int, QString> quarters;
    // Sums by quarter, so several entries for one quarter add up: receipts of 10 and 4 copies with
    // the same order() give one bar of 14.
    QMap<int, qint64> in, out;
    for (const QuarterFigures& f : receipts) {
        quarters.insert(f.order(), f.label());
        in[f.order()] += f.copies;
    }
    for (const QuarterFigures& f : withdrawals) {
        quarters.insert(f.order(), f.label());
        out[f.order()] += f.copies;
    }
    auto* received = new QBarSet(QStringLiteral("Поступило"));
    auto* withdrawn = new QBarSet(QStringLiteral("Выбыло"));
    // Walks the quarters of both lists in ascending order(), giving each set exactly one value per
    // quarter; values() below yields the labels in that same order.
    for (auto it = quarters.cbegin(); it != quarters.cend(); ++it) {
        *received << double(in.value(it.key()));
        *withdrawn << double(out.value(it.key()));
    }
    auto* series = new QBarSeries;
    series->append(received);
    series->append(withdrawn);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(quarters.values());
    auto* y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    return chart;
}

// Shows one state as a pie. A kind with no copies gets no slice: 120 books and 0 journals give
// "книги: 120" and no entry for journals.
QChart* compositionChart(const QuarterFigures& state)
{
    QChart* chart = newChart(QStringLiteral("Состав фонда по видам документов: состоит на %1").arg(state.label()));
    auto* pie = new QPieSeries;
    const std::pair<const char*, qint64> parts[] = {
        {"книги", state.books},          {"журналы", state.journals},    {"газеты", state.newspapers},
        {"нормативно-технические документы", state.normative}, {"диссертации", state.theses},
        {"другие виды документов", state.other}};
    for (const auto& [name, value] : parts)
        if (value > 0)
            pie->append(QStringLiteral("%1: %2").arg(QString::fromUtf8(name)).arg(value), double(value));
    // The legend names each slice with its count; labels on the slices
    // would overlap for the small kinds.
    pie->setLabelsVisible(false);
    chart->addSeries(pie);
    // Overrides the bottom position set by newChart().
    chart->legend()->setAlignment(Qt::AlignRight);
    return chart;
}

// Counts distinct pairs of subject and kind per faculty, not rows. If pair (7, 1) has two rows,
// one of them below the norm, and pair (8, 1) has one row that meets it, the bars show 1 below out
// of 2.
QChart* belowNormChart(const QList<SubjectRow>& rows, const Norms& norms)
{
    QChart* chart = newChart(QStringLiteral("Дисциплины ниже нормы по факультетам"));
    QMap<QString, QSet<QPair<int, int>>> below, all;
    for (const SubjectRow& r : rows) {
        // Rows without a faculty name are gathered under one label instead of an empty category.
        const QString faculty = r.facultyName.isEmpty() ? QStringLiteral("без факультета") : r.facultyName;
        // Filled for each row before the norm is tested, so every faculty in below is also in all
        // and the first bar never exceeds the second.
        all[faculty].insert({r.subject, r.kind});
        if (belowNorm(norms.of(r.kind), r.students, r.copies))
            below[faculty].insert({r.subject, r.kind});
    }
    auto* belowSet = new QBarSet(QStringLiteral("ниже нормы"));
    auto* allSet = new QBarSet(QStringLiteral("всего дисциплин"));
    // Iterates over all, so a faculty with nothing below the norm still gets a bar pair; value()
    // then returns an empty set, counted as 0.
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        *belowSet << double(below.value(it.key()).size());
        *allSet << double(it.value().size());
    }
    auto* series = new QBarSeries;
    series->append(belowSet);
    series->append(allSet);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    // Keys come sorted by faculty name, the order in which the loop above filled the bars.
    x->append(all.keys());
    auto* y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    return chart;
}

} // namespace provision
