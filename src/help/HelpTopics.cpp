/*
 * Chooses the guide page for a widget by climbing from it through its parents until one matches a
 * row of a fixed table, with the contents page as the fallback. Rows are keyed either by object
 * name or by class name, so renaming a window's object or class means changing its row too.
 */
#include "help/HelpTopics.h"

#include <QWidget>

namespace help {

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QList<Topic>& topics()
{
    // Keys such as "fAdd" are object names, while "uikit::LoginDialog" is a class name with its
    // namespace, as the meta-object reports it. The part after # is a place within the page.
    static const QList<Topic> list = {
        {QStringLiteral("MainForm"), QStringLiteral("main-window.html")},
        {QStringLiteral("uikit::LoginDialog"), QStringLiteral("start.html#login")},
        {QStringLiteral("fSetup"), QStringLiteral("start.html#setup")},
        {QStringLiteral("fFirstStart"), QStringLiteral("start.html#first")},
        {QStringLiteral("AboutBox"), QStringLiteral("main-window.html")},
        {QStringLiteral("fCatalog"), QStringLiteral("catalog.html")},
        {QStringLiteral("fAdd"), QStringLiteral("reference-lists.html")},
        {QStringLiteral("fSearch"), QStringLiteral("search.html")},
        {QStringLiteral("fBook"), QStringLiteral("registers.html")},
        {QStringLiteral("fSumBook"), QStringLiteral("sumbook.html")},
        {QStringLiteral("fFaculti"), QStringLiteral("faculty.html")},
        {QStringLiteral("fBasket"), QStringLiteral("basket-archive.html#basket")},
        {QStringLiteral("fArxiv"), QStringLiteral("basket-archive.html#archive")},
        {QStringLiteral("fQvickRep"), QStringLiteral("reports.html")},
        {QStringLiteral("fQvickRepFaculti"), QStringLiteral("reports.html#faculty")},
        {QStringLiteral("reportkit::PreviewWindow"), QStringLiteral("reports.html#preview")},
        {QStringLiteral("fMarcImport"), QStringLiteral("marc.html#import")},
        {QStringLiteral("fMarcExport"), QStringLiteral("marc.html#export")},
        {QStringLiteral("fCopyCatalog"), QStringLiteral("marc.html#copy")},
        {QStringLiteral("fServers"), QStringLiteral("marc.html#servers")},
        {QStringLiteral("fLabels"), QStringLiteral("labels.html")},
        {QStringLiteral("fBackup"), QStringLiteral("backup.html")},
        {QStringLiteral("fRestore"), QStringLiteral("backup.html#restore")},
        {QStringLiteral("fUsers"), QStringLiteral("users.html")},
        {QStringLiteral("fHistory"), QStringLiteral("users.html#history")},
        {QStringLiteral("fProvision"), QStringLiteral("provision.html")},
        {QStringLiteral("fFundCharts"), QStringLiteral("provision.html#charts")},
        {QStringLiteral("fHelp"), QStringLiteral("index.html")},
    };
    return list;
}

QString contentsPage()
{
    return QStringLiteral("index.html");
}

QString pageFor(const QWidget* widget)
{
    // The nearest matching ancestor wins, whatever the order of the rows; that order matters only
    // when one widget matches two of them. For example, from the search box EditFind in the window
    // named fAdd, the first step finds no row and the next returns "reference-lists.html".
    for (const QWidget* w = widget; w; w = w->parentWidget())
        for (const Topic& t : topics())
            if (t.window == w->objectName() || t.window == QLatin1String(w->metaObject()->className()))
                return t.page;
    // A null widget skips the loop and comes straight here.
    return contentsPage();
}

} // namespace help
