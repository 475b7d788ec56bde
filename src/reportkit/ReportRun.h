#pragma once

#include "reportkit/Band.h"
#include "reportkit/BandLayouter.h"
#include "reportkit/CellContext.h"
#include "reportkit/Paginator.h"
#include "reportkit/PreparedReport.h"

#include <memory>
#include <optional>

namespace reportkit {

class RecordSource;

// One run of a report over its source, laid out only as far as someone
// needs its pages: the preview shows page one after laying out the records
// of page one, and lays out the rest as the user pages on or while the
// window waits. The pages it has are final and the same as a full lay-out
// would cut; complete() gives the report exactly as Report::prepare() does.
//
// While the run is walking it holds the source's walk open (a dataset's
// details stand still) and the source's cursor stands on the next record to
// lay out: nothing else may move it until the run completes or is stopped.
class ReportRun {
public:
    // A run with nothing left to lay out.
    ReportRun() = default;
    explicit ReportRun(PreparedReport complete);
    ReportRun(ReportRun&&) noexcept;
    ReportRun& operator=(ReportRun&&) noexcept;
    // Ends the walk where it stands (see stop() to finish the source too).
    ~ReportRun();

    // True while records remain to be laid out.
    bool isWalking() const { return m_walker != nullptr; }
    // Every record laid out and every page cut.
    bool isComplete() const { return !m_walker && !m_stopped; }

    // The report as far as it is laid out: its pages are final, and more
    // follow while isWalking().
    const PreparedReport& laidOut() const { return m_report; }
    int pagesKnown() const { return m_report.pageCount(); }

    // Lays out until page `index` (0-based) is final or the source is
    // exhausted; true when that page exists.
    bool ensurePage(int index);
    // Lays out up to `records` more records; true when nothing is left.
    bool layOutSome(int records);
    // Lays out all that is left and returns the whole report.
    const PreparedReport& complete();
    // complete(), handing the report over.
    PreparedReport takeComplete();

    // Gives up the rest: the source is moved past its last record without
    // laying it out (where a full run leaves it) and the walk ends. The run
    // keeps the pages it has. Does nothing on a run that is not walking.
    void stop();

    // New paper: the pages are cut anew, the bands keep their lines.
    void setPageSetup(const PageSetup& setup);

private:
    friend class Report;

    // What a walking run needs besides the report: the source in its walk,
    // the detail band and the lay-out state of the run.
    struct Walker {
        Walker(RecordSource* source, Band detail, const QFont& baseFont, double contentWidthMm);
        ~Walker();
        Walker(const Walker&) = delete;
        Walker& operator=(const Walker&) = delete;

        RecordSource* source;
        Band detail;
        BandLayouter layouter;
        CellContext context;
        std::optional<Paginator::Cutter> cutter;
    };

    // Called by Report once the bands above the details are laid out.
    void startCutting();
    void finish();
    void recut();

    PreparedReport m_report;
    std::unique_ptr<Walker> m_walker;
    bool m_stopped = false;
};

} // namespace reportkit
