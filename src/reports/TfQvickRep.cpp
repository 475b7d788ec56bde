/*
 * Prints a book list whose report and elements live in a member, with public pointers giving
 * callers direct access to them. A new form starts on the default dataset, which setDataset can
 * replace before preview runs.
 */
#include "reports/TfQvickRep.h"

#include <QApplication>
#include <QCloseEvent>

namespace reports {

std::function<dbkit::Dataset*()> TfQvickRep::defaultDataset;

TfQvickRep::TfQvickRep(QWidget* parent)
    : QWidget(parent),
      QuickRep(&m_list.QuickRep),
      QRNAME_BOOK(&m_list.QRNAME_BOOK),
      QRPublishing(&m_list.QRPublishing),
      QRIssue(&m_list.QRIssue),
      QRYear(&m_list.QRYear),
      QRAutor_sign(&m_list.QRAutor_sign),
      QRINDE_(&m_list.QRINDE_),
      QRPADDING_INDEX(&m_list.QRPADDING_INDEX)
{
    setObjectName(QStringLiteral("fQvickRep"));
    m_list.setSource(&m_source);
    // Calling an empty std::function throws, so an unset default gives a null dataset instead.
    setDataset(defaultDataset ? defaultDataset() : nullptr);
}

void TfQvickRep::setDataset(dbkit::Dataset* dataset) { m_source.setDataset(dataset); }

void TfQvickRep::preview()
{
    QuickRep->preview(parentWidget() ? parentWidget() : QApplication::activeWindow());
}

void TfQvickRep::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TfQvickRep::FormClose()
{
    // Close action "free".
    deleteLater();
}

} // namespace reports
