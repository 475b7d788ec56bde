// The reference lists as the data module serves the editor: whether a name
// being posted is in its list already.

#include "data/DM.h"
#include "dbkit/Query.h"

bool TDM_frm::nameTaken(dbkit::Query* list, const QString& valueField, const QString& keyField)
{
    if (!list->editing())
        return false;
    const QString typed = list->field(valueField)->asString().trimmed();
    if (typed.isEmpty())
        return false;
    const QVariant ownKey = list->state() == dbkit::DatasetState::Insert ? QVariant()
                                                                          : list->field(keyField)->value();
    // The list's own statement narrowed to the typed name: the same rows the
    // editor's search would show, read on the side.
    dbkit::Query same;
    same.setDatabase(C_DB);
    same.setSql(list->sql());
    same.setParam(QStringLiteral("fin"), upperPattern(typed));
    same.open();
    const QString wanted = upperPattern(typed);
    same.fetchAll();
    for (int row = 0; row < same.fetchedRowCount(); ++row) {
        if (upperPattern(same.value(row, valueField).toString().trimmed()) != wanted)
            continue;
        if (ownKey.isNull() || same.value(row, keyField) != ownKey)
            return true;
    }
    return false;
}
