#pragma once
// A walk over a dataset (a report, an export, a count) moves its cursor row
// by row; every detail table that follows it would read its rows again at
// each step, which costs far more than the walk itself. While a WalkScope
// lives, the master's details stand still, except those kept live (a report
// that prints a detail's rows keeps that one following). When the scope
// ends, each detail that stood still catches up once with the row the master
// is on then, so controls show a consistent master and detail again.
// Controls bound to the master (through DataSource, and grids) are not told
// of the walk's moves either; they show the row the walk ends on, once. Nor
// are they told of the rows the walk reads: those are announced once, when
// the walk ends, so a grid over the master does no work per row.
//
//     dbkit::WalkScope walk(dm.tInventBook, {QStringLiteral("t_autors_book_inv")});
//     for (dm.tInventBook->first(); !dm.tInventBook->eof(); dm.tInventBook->next())
//         print(...);  // t_autors_book_inv shows the authors of each row
//
// Details are named by their objectName (case-insensitive) or given
// directly. Scopes nest: a detail follows only while every open scope over
// its master keeps it live. The master or a detail may be deleted while
// the scope lives.

#include <QList>
#include <QPointer>
#include <QStringList>

namespace dbkit {

class Dataset;

class WalkScope {
public:
    explicit WalkScope(Dataset* master, const QStringList& liveDetails = {});
    WalkScope(Dataset* master, const QList<Dataset*>& liveDetails);
    ~WalkScope();
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

    Dataset* master() const { return m_master; }
    // Whether this scope lets `detail` follow its master.
    bool keepsLive(const Dataset* detail) const;

private:
    QPointer<Dataset> m_master;
    QStringList m_liveNames;
    QList<QPointer<Dataset>> m_liveDetails;
};

} // namespace dbkit
