#pragma once

#include "reportkit/Report.h"

namespace reports {

// The printed registers kept in INVENT_BOOK: the inventory book (rows with
// an inventory number, a rule under every line) and the registration book
// (rows without one). Values wrap within their columns and the line grows.
// The author column reads a second source that follows the register row:
// the authors of the row's book, of which the first is printed.
class RegisterReport {
public:
    enum Kind { Inventory, Registration };

    explicit RegisterReport(Kind kind);
    RegisterReport(const RegisterReport&) = delete;
    RegisterReport& operator=(const RegisterReport&) = delete;

    Kind kind() const { return m_kind; }
    void setSource(reportkit::RecordSource* rows, reportkit::RecordSource* authors);

    reportkit::Report QuickRep;

    static const QString kInventoryTitle;
    static const QString kRegistrationTitle;

private:
    Kind m_kind;
    reportkit::RecordSource* m_authors = nullptr;
};

} // namespace reports
