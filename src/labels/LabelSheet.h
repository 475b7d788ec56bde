#pragma once
// A run of labels as a prepared report: each sheet a page, each row of
// labels a band, each label a cell that draws itself. So the labels get the
// preview, the printer and the PDF of every other report.

#include "labels/LabelItem.h"
#include "labels/SheetLayout.h"
#include "reportkit/PreparedReport.h"

namespace labels {

struct LabelRun {
    QList<LabelItem> items;
    LabelKind kind = LabelKind::Barcode;
    SheetLayout layout = SheetLayout::all().first();
    int start = 1;  // first free position on the first sheet, from 1
};

// Throws dbkit::Error when a value cannot be encoded.
reportkit::PreparedReport prepareLabels(const LabelRun& run);

} // namespace labels
