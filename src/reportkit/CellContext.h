#pragma once

#include <QDateTime>
#include <QString>

namespace reportkit {

class RecordSource;

// What a cell may print besides fixed text: the report's current record, its
// title, and for page bands the page being printed.
struct CellContext {
    RecordSource* source = nullptr;
    QString title;
    int page = 0;       // 1-based; 0 outside page bands
    int pageCount = 0;
    QDateTime printedAt;
};

} // namespace reportkit
