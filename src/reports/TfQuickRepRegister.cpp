/*
 * Prints a register from two datasets, the rows and the authors beside them, as a prepared report
 * or in a preview that blocks until closed. The constructor ties the report to two record sources
 * held by the form; setDatasets points those sources at data and so belongs before prepare or
 * preview. Closing the form schedules its deletion.
 */
#include "reports/TfQuickRepRegister.h"

#include "dbkit/Dataset.h"
#include "reportkit/PreviewWindow.h"

#include <QApplication>
#include <QCloseEvent>

namespace reports {

TfQuickRepRegister::TfQuickRepRegister(RegisterReport::Kind kind, const QString& name, QWidget* parent)
    : QWidget(parent), m_register(kind)
{
    setObjectName(name);
    m_register.setSource(&m_rows, &m_authors);
}

void TfQuickRepRegister::setDatasets(dbkit::Dataset* rows, dbkit::Dataset* authors)
{
    m_rows.setDataset(rows);
    m_authors.setDataset(authors);
    // The walk keeps the authors following each row; other details stay still.
    m_rows.setLiveDetails(authors ? QStringList{authors->objectName()} : QStringList{});
}

reportkit::PreparedReport TfQuickRepRegister::prepare()
{
    return m_register.QuickRep.prepare();
}

void TfQuickRepRegister::preview()
{
    reportkit::ReportRun run = m_register.QuickRep.start();
    if (!run.ensurePage(0))
        return;
    // The run is moved into the window, so it must not be used after this line.
    reportkit::PreviewWindow window(std::move(run),
                                    parentWidget() ? parentWidget() : QApplication::activeWindow());
    window.exec();
}

void TfQuickRepRegister::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TfQuickRepRegister::FormClose()
{
    // Close action "free".
    deleteLater();
}

// The base is built before the member, so report() already refers to a constructed report here.
TfQuickRepInventBook::TfQuickRepInventBook(QWidget* parent)
    : TfQuickRepRegister(RegisterReport::Inventory, QStringLiteral("fQuickRepInventBook"), parent),
      QuickRepInventBook(&report())
{
}

TfQuickRepIRegBook::TfQuickRepIRegBook(QWidget* parent)
    : TfQuickRepRegister(RegisterReport::Registration, QStringLiteral("fQuickRepIRegBook"), parent),
      QuickRepRegBook(&report())
{
}

} // namespace reports
