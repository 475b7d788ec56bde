#pragma once
// A started data module over the small search catalogue, the scripted
// dialogs, and search windows opened on it offscreen inside a frame. The
// catalogue is made once per test program (making one takes a second or
// two); each fixture starts a data module of its own on it, so a test that
// writes must put back what it changed.

#include "CardWindowFixture.h"  // clickCell, columnTexts, typeText
#include "DataModuleFixture.h"
#include "SearchCatalogue.h"
#include "data/DM.h"
#include "search/Search.h"
#include "uikit/DbGrid.h"
#include "uikit/ScriptedDialogs.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QtTest>

#include <memory>

class SearchWindowFixture {
public:
    explicit SearchWindowFixture(const QStringList& extraSeed = {})
        : db(catalogue(extraSeed))
    {
        dm = &db.start();
        DM_frm = dm;
        frame = std::make_unique<QMdiArea>();
        frame->resize(1000, 800);
        frame->show();
    }
    ~SearchWindowFixture()
    {
        frame.reset();
        DM_frm = nullptr;
        db.dm.reset();
    }

    static DataModuleFixture& catalogue(const QStringList& extraSeed)
    {
        static DataModuleFixture shared(kSearchSeed + extraSeed);
        return shared;
    }

    // A new search window in the frame, shown.
    TfSearch* open()
    {
        auto* w = new TfSearch(frame.get());
        if (!QTest::qWaitForWindowExposed(w))
            qWarning("search window not shown");
        return w;
    }

    dbkit::Query* books() const { return dm->tBooks; }
    int currentCode() const { return dm->tBooks->field(QStringLiteral("CODE_BOOK"))->asInt(); }
    // The codes of the book list, sorted; its current row stays.
    QList<int> codes() const
    {
        QList<int> result;
        dbkit::Query* b = dm->tBooks;
        if (!b->active())
            return result;
        const int row = b->currentRow();
        for (int i = 0; i < b->recordCount(); ++i)
            result << b->value(i, QStringLiteral("CODE_BOOK")).toInt();
        b->setCurrentRow(row);
        std::sort(result.begin(), result.end());
        return result;
    }
    QStringList messages() const
    {
        QStringList result;
        for (const auto& c : dialogs.calls(uikit::ScriptedDialogs::Kind::Message))
            result << c.caption + QLatin1Char('|') + c.text;
        return result;
    }

    DataModuleFixture& db;
    uikit::ScriptedDialogs dialogs;
    TDM_frm* dm = nullptr;
    std::unique_ptr<QMdiArea> frame;
};

// Empties a box as the user would: select all, backspace.
inline void clearBox(QLineEdit* box)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
}

// Replaces a box's text by typing.
inline void typeInto(QLineEdit* box, const QString& text)
{
    if (!box->text().isEmpty())
        clearBox(box);
    box->setFocus();
    typeText(box, text);
}

// Clicks a row of a grid with the given keyboard modifiers (Ctrl adds to the
// selection), as the user would: press, release.
inline void clickRow(uikit::DbGrid* grid, int row, Qt::KeyboardModifiers modifiers = {})
{
    const QModelIndex index = grid->model()->index(row, 0);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, grid->visualRect(index).center());
}
