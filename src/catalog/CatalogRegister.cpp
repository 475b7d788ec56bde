// The operations on the current book as a whole: entering it into the
// registers, duplicating it, copying it into the archive.

#include "catalog/Catalog.h"
#include "data/DM.h"
#include "uikit/Dialogs.h"

namespace {

// Caption of the register and archive messages (with its trailing blank).
const QString kCaption = QStringLiteral("Ошибка ");

// NAME_BOOK's length, should the field not know it.
const int kTitleSize = 199;

} // namespace

void TfCatalog::showError(const QString& caption, const QString& text)
{
    uikit::Dialogs::instance().message(this, caption, text);
}

void TfCatalog::bAddInvBookClick()
{
    DM_frm->Post();
    dbkit::Query* books = DM_frm->tBooks;
    const int copies = books->field(QStringLiteral("AMOUNT_COPIES"))->asInt();
    const int code = books->field(QStringLiteral("CODE_BOOK"))->asInt();
    switch (DM_frm->checkRegisterEntry(code, copies)) {
    case TDM_frm::RegisterCheck::NoCopies:
        showError(kCaption, QStringLiteral("Не заполнено поле \"Количество экземпляров\""));
        return;
    case TDM_frm::RegisterCheck::CopiesMismatch:
        showError(kCaption, QStringLiteral("Соотнесите между собой количество экземпляров и инвентарных номеров"));
        return;
    case TDM_frm::RegisterCheck::AlreadyEntered:
        showError(kCaption, QStringLiteral("Книга уже внесена "));
        return;
    case TDM_frm::RegisterCheck::Ready:
        break;
    }
    // Two desks may pass the check at once; the database lets one in.
    if (!DM_frm->enterIntoRegisters(code, copies))
        showError(kCaption, QStringLiteral("Книга уже внесена "));
}
void TfCatalog::bDuplicateClick()
{
    DM_frm->Post();
    dbkit::Query* books = DM_frm->tBooks;
    const auto text = [books](const char* name) { return books->field(QString::fromLatin1(name))->asString(); };
    const auto number = [books](const char* name) { return QVariant(books->field(QString::fromLatin1(name))->asInt()); };

    TDuplicateValues v;
    // A long title keeps as much of "Копия" as the column holds.
    const dbkit::Field* title = books->field(QStringLiteral("NAME_BOOK"));
    const int size = title->size() > 0 ? title->size() : kTitleSize;
    v.NAME_BOOK = (text("NAME_BOOK") + QStringLiteral("Копия")).left(size);
    v.CODE_PUBLISHING = number("CODE_PUBLISHING");
    v.CODE_YEAR = number("CODE_YEAR");
    v.AMOUNT_PAGES = number("AMOUNT_PAGES");
    v.CODE_ISSUE = number("CODE_ISSUE");
    v.SUMMARY = text("SUMMARY");
    v.NOTE = text("NOTE");
    v.INDE_ = text("INDE_");
    v.PADDING_INDEX = text("PADDING_INDEX");
    v.CODE_AUTOR_SIGN = number("CODE_AUTOR_SIGN");
    v.AMOUNT_VOLUMES = text("AMOUNT_VOLUMES");
    v.AMOUNT_COPIES = number("AMOUNT_COPIES");
    DM_frm->DuplicateValues = v;
    // Stays on until the card's navigator is used or a card window opens.
    DM_frm->DuplicateMode = true;
    books->insert();
}

void TfCatalog::bArxivClick()
{
    DM_frm->Post();
    const int code = DM_frm->tBooks->field(QStringLiteral("CODE_BOOK"))->asInt();
    if (DM_frm->inArchive(code)) {
        showError(kCaption, QStringLiteral("Книга уже внесена "));
        return;
    }
    if (!DM_frm->copyToArchive(code))
        showError(kCaption, QStringLiteral("Книга уже внесена "));
}
