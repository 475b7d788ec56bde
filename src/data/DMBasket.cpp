// The basket as the data module serves its window: why a book cannot go
// back to the catalogue.

#include "data/DM.h"
#include "dbkit/Query.h"

QStringList TDM_frm::inventoryNumbersTaken(int basketCode)
{
    dbkit::Query taken;
    taken.setDatabase(C_DB);
    taken.setSql(QStringLiteral("select b.INV_NUMBER from T_BETW_INV_NUMBER_BASK b where b.CODE_BOOK = :code "
                                "and exists (select 1 from T_BETW_INV_NUMBER c where c.INV_NUMBER = b.INV_NUMBER) "
                                "order by b.INV_NUMBER"));
    taken.setParam(QStringLiteral("code"), basketCode);
    taken.open();
    taken.fetchAll();
    QStringList numbers;
    for (int row = 0; row < taken.fetchedRowCount(); ++row)
        numbers << taken.value(row, QStringLiteral("INV_NUMBER")).toString();
    return numbers;
}
