#pragma once
// One column of a DbGrid, as a window declares it:
// {"NAME_BOOK", 211} or {"Publishing"}.

#include <QString>

namespace uikit {

struct DbGridColumn {
    DbGridColumn() = default;
    DbGridColumn(const QString& fieldName, int width = 0, const QString& title = QString())
        : fieldName(fieldName), width(width), title(title)
    {
    }

    QString fieldName;
    // Width in pixels; 0 takes one from the field's display width.
    int width = 0;
    // Title; empty takes the field's display label.
    QString title;
    bool readOnly = false;
    bool visible = true;
};

} // namespace uikit
