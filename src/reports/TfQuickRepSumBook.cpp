/*
 * Prints one part of the summary book from a single dataset. The constructor binds the report to a
 * record source held by the form, setDataset points that source at the data, and preview then runs
 * the report over it. The three subclasses differ in the part and object name they pass down.
 */
#include "reports/TfQuickRepSumBook.h"

#include <QApplication>
#include <QCloseEvent>

namespace reports {

TfQuickRepSumBook::TfQuickRepSumBook(SumBookReport::Part part, const QString& name, QWidget* parent)
    : QWidget(parent), m_book(part)
{
    setObjectName(name);
    m_book.setSource(&m_source);
}

void TfQuickRepSumBook::preview()
{
    m_book.QuickRep.preview(parentWidget() ? parentWidget() : QApplication::activeWindow());
}

void TfQuickRepSumBook::closeEvent(QCloseEvent* event)
{
    // Deletion waits for the event loop, so the base handler below still runs on a live object.
    FormClose();
    QWidget::closeEvent(event);
}

void TfQuickRepSumBook::FormClose()
{
    // Close action "free".
    deleteLater();
}

TfQuickRepSumBook1::TfQuickRepSumBook1(QWidget* parent)
    : TfQuickRepSumBook(SumBookReport::Receipts, QStringLiteral("fQuickRepSumBook1"), parent),
      QuickRepSumBook1(&report())
{
}

TfQuickRepSumBook2::TfQuickRepSumBook2(QWidget* parent)
    : TfQuickRepSumBook(SumBookReport::Withdrawals, QStringLiteral("fQuickRepSumBook2"), parent),
      QuickRepSumBook2(&report())
{
}

TfQuickRepSumBook3::TfQuickRepSumBook3(QWidget* parent)
    : TfQuickRepSumBook(SumBookReport::Totals, QStringLiteral("fQuickRepSumBook3"), parent),
      QuickRepSumBook3(&report())
{
}

} // namespace reports
