// The printed catalogue card: the card text of the current book goes into
// the card template, the filled copy is saved beside the program and handed
// to the word processor, to show or to print.

#include "catalog/CardText.h"
#include "catalog/Catalog.h"
#include "data/DM.h"
#include "officekit/CardFiles.h"
#include "officekit/Document.h"
#include "officekit/WordProcessor.h"

namespace {

QString text(dbkit::Dataset* dataset, const char* field)
{
    return dataset->field(QString::fromUtf8(field))->asString();
}

catalog::CardInputs cardInputs()
{
    dbkit::Query* books = DM_frm->tBooks;
    catalog::CardInputs in;
    in.title = text(books, "NAME_BOOK");
    in.edition = text(books, "Issue");
    in.publisher = text(books, "Publishing");
    in.year = text(books, "Year");
    in.pages = text(books, "AMOUNT_PAGES");
    in.note = text(books, "NOTE");
    // Only the series at which the book's series list stands is printed.
    in.series = text(DM_frm->tBetw_Series, "Vseries");
    dbkit::Table* authors = DM_frm->tAutorsBook;
    for (authors->first(); !authors->eof(); authors->next())
        in.authors.append({text(authors, "Autors"), text(authors, "Категория")});
    return in;
}

} // namespace

void TfCatalog::PrintKartothka(int mode)
{
    DM_frm->Post();
    const QString templatePath = officekit::cardTemplatePath(DM_frm->programDir);
    const QString cardPath = officekit::filledCardPath(DM_frm->programDir);
    // The template is only read: the card is always a filled copy of it.
    officekit::Document card = officekit::Document::open(templatePath);
    dbkit::Query* books = DM_frm->tBooks;
    card.replaceFirst(QStringLiteral("@1"), catalog::cardText(cardInputs()));
    card.replaceFirst(QStringLiteral("@2"), text(books, "INDE_"));
    card.replaceFirst(QStringLiteral("@3"), text(books, "Autor_sign"));
    card.replaceFirst(QStringLiteral("@4"), text(books, "PADDING_INDEX"));
    card.saveAs(cardPath);
    if (mode == Editor)
        officekit::WordProcessor::shared().show(cardPath);
    else
        officekit::WordProcessor::shared().print(cardPath);
}
