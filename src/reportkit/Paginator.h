#pragma once

#include <QList>

#include <optional>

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

    // The same cut made band by band, for a report laid out only as far as
    // its pages are needed. A page is final once the band that no longer
    // fits on it has been added, or at finish(); paginate() is this cutter
    // run over every band, so both cut alike.
    class Cutter {
    public:
        // Takes the frame of `input`; its details are not read.
        explicit Cutter(const Input& frame);
        // Adds the next band; returns the page it closed, if it closed one.
        std::optional<Page> add(double height);
        // No band follows: the page in progress, or on a report without
        // bands its one empty page (none when it prints nothing then).
        std::optional<Page> finish() const;

    private:
        double m_firstRoom = 0;
        double m_otherRoom = 0;
        double m_room = 0;
        bool m_printIfEmpty = true;
        int m_added = 0;
        Page m_page;
    };
};

} // namespace reportkit
