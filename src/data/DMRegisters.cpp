// The rules of the registers: rows come only from the catalogue card's
// register entry, and the authors shown beside a row are the catalogue's.

#include "data/DM.h"
#include "dbkit/Error.h"

const QString TDM_frm::kNoNewRegisterRow =
    QStringLiteral("Записи вносятся в книгу из каталожной карточки (\"Внести в книгу\")");

const QString TDM_frm::kNotInCatalogue =
    QStringLiteral("Книги этой записи нет в каталоге: её авторов здесь изменить нельзя");

void TDM_frm::createRegisterRules()
{
    // Editing an empty register would otherwise start a new row.
    tInventBook->beforeInsert = [](dbkit::Dataset&) { throw dbkit::Error(kNoNewRegisterRow); };
    const auto rule = [this](dbkit::Dataset& d) { t_autors_book_invBeforeChange(d); };
    t_autors_book_inv->beforeInsert = rule;
    t_autors_book_inv->beforeEdit = rule;
    t_autors_book_inv->beforeDelete = rule;
}

void TDM_frm::t_autors_book_invBeforeChange(dbkit::Dataset&)
{
    // T_AUTORS_BOOK belongs to the catalogue; an archived book keeps its
    // authors in the archive's own table.
    const QVariant code = tInventBook->active() && !tInventBook->isEmpty()
                              ? tInventBook->field(QStringLiteral("CODE_BOOK"))->value()
                              : QVariant();
    if (!code.isNull()) {
        dbkit::Query inCatalogue;
        inCatalogue.setDatabase(C_DB);
        inCatalogue.setSql(QStringLiteral("select count(*) as BOOKS from T_BOOKS where CODE_BOOK = :code"));
        inCatalogue.setParam(QStringLiteral("code"), code);
        inCatalogue.open();
        if (inCatalogue.field(QStringLiteral("BOOKS"))->asInt() > 0)
            return;
    }
    throw dbkit::Error(kNotInCatalogue);
}
