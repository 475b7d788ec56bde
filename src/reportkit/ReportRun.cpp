#include "reportkit/ReportRun.h"

#include "reportkit/RecordSource.h"

namespace reportkit {

ReportRun::Walker::Walker(RecordSource* s, Band d, const QFont& baseFont, double contentWidthMm)
    : source(s), detail(std::move(d)), layouter(baseFont, contentWidthMm)
{
    context.source = source;
    if (source)
        source->beginWalk();
}

ReportRun::Walker::~Walker()
{
    if (source)
        source->endWalk();
}

ReportRun::ReportRun(PreparedReport complete) : m_report(std::move(complete)) {}

ReportRun::ReportRun(ReportRun&&) noexcept = default;

ReportRun& ReportRun::operator=(ReportRun&&) noexcept = default;

ReportRun::~ReportRun() = default;

void ReportRun::startCutting()
{
    m_walker->cutter.emplace(m_report.frame());
    if (!m_walker->source || m_walker->detail.isEmpty())
        finish();
    else
        layOutSome(0);
}

bool ReportRun::layOutSome(int records)
{
    if (!m_walker)
        return true;
    try {
        Walker& w = *m_walker;
        for (int i = 0; i < records && !w.source->eof(); ++i) {
            PreparedBand band = w.layouter.layout(w.detail, w.context);
            if (const std::optional<Paginator::Page> closed = w.cutter->add(band.heightMm))
                m_report.pages.append(*closed);
            m_report.details.append(std::move(band));
            w.source->next();
        }
        if (w.source->eof())
            finish();
    } catch (...) {
        // A run that failed half-way walks no further; its pages so far stay.
        m_walker.reset();
        m_stopped = true;
        throw;
    }
    return !m_walker;
}

void ReportRun::finish()
{
    if (const std::optional<Paginator::Page> last = m_walker->cutter->finish())
        m_report.pages.append(*last);
    m_walker.reset();
}

bool ReportRun::ensurePage(int index)
{
    // Record by record: a page is final with the first record that did not
    // fit on it, and nothing past that one is laid out.
    while (m_walker && m_report.pageCount() <= index)
        layOutSome(1);
    return index >= 0 && index < m_report.pageCount();
}

const PreparedReport& ReportRun::complete()
{
    while (m_walker)
        layOutSome(1024);
    return m_report;
}

PreparedReport ReportRun::takeComplete()
{
    complete();
    return std::move(m_report);
}

void ReportRun::stop()
{
    if (!m_walker)
        return;
    // Released first, so the walk ends even when moving the source fails.
    const std::unique_ptr<Walker> walker = std::move(m_walker);
    m_stopped = true;
    if (walker->source)
        walker->source->skipToEnd();
}

void ReportRun::setPageSetup(const PageSetup& setup)
{
    m_report.setPageSetup(setup);
    if (m_walker)
        recut();
}

void ReportRun::recut()
{
    // The report's own cut treated the bands so far as the whole run; the
    // walk goes on, so its last page is not final yet.
    m_walker->cutter.emplace(m_report.frame());
    m_report.pages.clear();
    for (int i = 0; i < m_report.details.size(); ++i)
        if (const std::optional<Paginator::Page> closed = m_walker->cutter->add(m_report.details.heightMm(i)))
            m_report.pages.append(*closed);
}

} // namespace reportkit
