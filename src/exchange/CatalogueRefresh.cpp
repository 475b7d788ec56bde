/*
 * Rereads the open reference lists and the book list, and puts tBooks on a given book before its
 * card is created.
 */
#include "exchange/CatalogueRefresh.h"

#include "catalog/Catalog.h"
#include "data/DM.h"

namespace exchange {

void refreshCatalogue()
{
    for (dbkit::Query* list : DM_frm->referenceQueries()) {
        // A list that is closed stays closed.
        if (list->active()) {
            list->close();
            list->open();
        }
    }
    DM_frm->reopenBookList(DM_frm->tBooks);
}

void openCard(int code, QMdiArea* frame)
{
    refreshCatalogue();
    if (!DM_frm->tBooks->locate(QStringLiteral("CODE_BOOK"), code)) {
        DM_frm->restoreBookList();
        DM_frm->tBooks->locate(QStringLiteral("CODE_BOOK"), code);
    }
    new TfCatalog(frame);
}

} // namespace exchange
