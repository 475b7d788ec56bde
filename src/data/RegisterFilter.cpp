/*
 * Builds the SELECT text of a register page from the register wanted and whether it is filtered;
 * nothing is executed here.
 */
#include "data/RegisterFilter.h"

namespace data {

QString registerBase(Register which)
{
    return which == Register::Inventory ? QStringLiteral("SELECT * from INVENT_BOOK where inv_number is not NULL")
                                        : QStringLiteral("SELECT * from INVENT_BOOK where inv_number is  NULL");
}

QString registerStatement(Register which, bool filtered)
{
    // The unfiltered text has no :crit or :fin, so there is nothing to bind for it.
    if (!filtered)
        return registerBase(which);
    return QStringLiteral("SELECT I.* from INVENT_BOOK I join (select distinct Q_CODE_BOOK from FIND_CODES(:crit, :fin)) F "
                          "on F.Q_CODE_BOOK = I.CODE_BOOK where I.inv_number is ") +
           (which == Register::Inventory ? QStringLiteral("not NULL") : QStringLiteral("NULL"));
}

} // namespace data
