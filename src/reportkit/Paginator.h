#pragma once

#include <QList>

namespace reportkit {

// Splits a run of detail bands into pages. Pure arithmetic over band heights
// (any unit, the same for all), tested by a table of cases.
//
// Each page has the column header at its top and the footer at its bottom;
// the first page also has the title and the band after it above the header.
// A detail band is never split: one that does not fit moves to the next
// page, and one taller than any page stands alone on its page (cut off
// rather than looping for ever).
class Paginator {
public:
    struct Input {
        double contentHeight = 0;  // page height inside the margins
        double title = 0;
        double afterTitle = 0;
        double header = 0;
        double footer = 0;
        QList<double> details;
        bool printIfEmpty = true;
    };

    struct Page {
        int firstDetail = 0;
        int detailCount = 0;
        bool operator==(const Page&) const = default;
    };

    // No records: one page (title, header, footer), or none when the report
    // prints nothing then.
    static QList<Page> paginate(const Input& input);
};

} // namespace reportkit
