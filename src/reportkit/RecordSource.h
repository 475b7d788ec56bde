#pragma once

#include <QString>

namespace reportkit {

// The only way the engine sees data: a forward cursor over records whose
// fields are read as display text. Keeping it this small lets a report run
// over a database dataset, a list in memory or a computed table alike.
class RecordSource {
public:
    virtual ~RecordSource() = default;

    // Moves to the first record (a no-op on an empty source).
    virtual void first() = 0;
    // True when the cursor stands past the last record or the source is empty.
    virtual bool eof() const = 0;
    virtual void next() = 0;
    // Display text of the field at the cursor; empty when the source has no
    // such field or stands at eof, so a missing column prints as a blank cell.
    virtual QString text(const QString& field) const = 0;

    // Bracket one walk from first() to eof() (a report's preparation), so a
    // source can make the walk cheap (a database dataset stops its detail
    // tables from following) and undo that afterwards. endWalk() also runs
    // when the walk stops with an error.
    virtual void beginWalk() {}
    virtual void endWalk() {}
    // Moves past the last record, where a finished walk leaves the cursor,
    // when a walk is given up early (a preview closed before its last page
    // was laid out).
    virtual void skipToEnd()
    {
        while (!eof())
            next();
    }
};

} // namespace reportkit
