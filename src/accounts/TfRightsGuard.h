#pragma once
// What the role may not change is not offered: the data module's sources of
// lists the role may not write start no edit, and the navigators of a window
// over them show no insert, delete, edit, post or cancel. The database
// refuses anyway; this spares the librarian typing what will be refused.

#include <QString>

class QWidget;
class TDM_frm;

namespace dbkit {
class Dataset;
}

namespace accounts {

class Rights;

// The table a dataset writes (its table, or the target of its insert or
// update statement); empty for a read-only one.
QString writtenTable(const dbkit::Dataset* dataset);
// Whether `rights` may change `table`.
bool mayWrite(const Rights& rights, const QString& table);

// Switches autoEdit off on `dm`'s sources the current rights may not write.
void restrictDataModule(TDM_frm& dm);
// Hides the editing buttons of `window`'s navigators over such datasets.
void restrictWindow(QWidget* window);

} // namespace accounts
