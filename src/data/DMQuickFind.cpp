// Quick find as a scanner uses it: the code read, then Enter.

#include "data/DM.h"
#include "dbkit/Query.h"

bool TDM_frm::locateFoundCode(const QString& text, bool archive)
{
    bool number = false;
    const int code = text.trimmed().toInt(&number);
    dbkit::Query* found = archive ? qBooks_Find_Arxiv : qBooks_Find;
    if (!number || !found->active())
        return false;
    // The found list holds every code containing the digits; the book is
    // the one whose code is exactly those digits.
    if (!found->locate(QStringLiteral("Q_CODE_BOOK"), code))
        return false;
    return locateFound(archive);
}
