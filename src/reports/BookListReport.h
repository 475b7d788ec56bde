#pragma once

#include "reportkit/FieldElement.h"
#include "reportkit/Report.h"

namespace reports {

// The book list: one line per catalogue record with title, publisher,
// edition, year, author sign and the two classification indexes. Built
// without any window, so it can be printed, previewed or exported from
// anywhere; the report form wraps it.
class BookListReport {
public:
    BookListReport();
    BookListReport(const BookListReport&) = delete;
    BookListReport& operator=(const BookListReport&) = delete;

    // The report and all seven field elements read the same source.
    void setSource(reportkit::RecordSource* source);
    void setTitle(const QString& title) { QuickRep.setTitle(title); }

    reportkit::Report QuickRep;
    reportkit::FieldElement QRNAME_BOOK{QStringLiteral("NAME_BOOK")};
    reportkit::FieldElement QRPublishing{QStringLiteral("Publishing")};
    reportkit::FieldElement QRIssue{QStringLiteral("Issue")};
    reportkit::FieldElement QRYear{QStringLiteral("Year")};
    reportkit::FieldElement QRAutor_sign{QStringLiteral("Autor_sign")};
    reportkit::FieldElement QRINDE_{QStringLiteral("INDE_")};
    reportkit::FieldElement QRPADDING_INDEX{QStringLiteral("PADDING_INDEX")};

    static const QString kDefaultTitle;
};

} // namespace reports
