#pragma once
// The fund in pictures, each chart built from plain figures so that it can
// be drawn off-screen, printed or saved: the state per quarter (copies and
// value), receipts and withdrawals per quarter, the composition of one state
// by kind of document, and the subjects below the norm per faculty.

#include "provision/FundStates.h"
#include "provision/Provision.h"

#include <QList>

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace provision {

QChart* stateChart(const QList<QuarterFigures>& states);
QChart* movementChart(const QList<QuarterFigures>& receipts, const QList<QuarterFigures>& withdrawals);
QChart* compositionChart(const QuarterFigures& state);
QChart* belowNormChart(const QList<SubjectRow>& rows, const Norms& norms);

} // namespace provision
