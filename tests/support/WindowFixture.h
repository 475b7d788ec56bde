#pragma once
// What a window test needs: a started data module (DM_frm) over a fresh
// catalogue seeded with `seed`, the scripted dialogs in place of real ones,
// and windows of kind T opened on it, alone or in a frame as the main menu
// opens them. Everything opened goes when the fixture does.
//
//     WindowFixture<TfArxiv> f(kSeed);
//     TfArxiv* w = f.openInFrame();
//     QTest::keyClicks(w->EditFilt, "a");
//     QCOMPARE(f.dm->tBooksArxiv->recordCount(), 2);

#include "DataModuleFixture.h"
#include "uikit/ScriptedDialogs.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QtTest>

#include <memory>

template <class T>
class WindowFixture {
public:
    explicit WindowFixture(const QStringList& seed = {}) : db(seed)
    {
        dm = &db.start();
        DM_frm = dm;
    }
    ~WindowFixture()
    {
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
        m_frame.reset();
        DM_frm = nullptr;
    }
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    // A new window standing alone, shown and active.
    T* open()
    {
        auto* w = new T;
        windows << w;
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            qWarning("window not active");
        return w;
    }
    // A new window in the frame (created on first use), as the menu opens it.
    T* openInFrame()
    {
        auto* w = new T(mdiArea());
        windows << w;
        return w;
    }
    // The frame of openInFrame(): a shown main window holding an MDI area.
    QMdiArea* mdiArea()
    {
        if (!m_frame) {
            m_frame = std::make_unique<QMainWindow>();
            m_frame->setCentralWidget(new QMdiArea);
            m_frame->resize(1000, 700);
            m_frame->show();
            if (!QTest::qWaitForWindowExposed(m_frame.get()))
                qWarning("frame not shown");
        }
        return static_cast<QMdiArea*>(m_frame->centralWidget());
    }

    // What the message boxes said, as "caption|text".
    QStringList messages() const
    {
        QStringList result;
        for (const auto& c : dialogs.calls(uikit::ScriptedDialogs::Kind::Message))
            result << c.caption + QLatin1Char('|') + c.text;
        return result;
    }
    QStringList errors() const
    {
        QStringList result;
        for (const auto& c : dialogs.calls(uikit::ScriptedDialogs::Kind::Error))
            result << c.text;
        return result;
    }

    DataModuleFixture db;
    uikit::ScriptedDialogs dialogs;
    TDM_frm* dm = nullptr;
    QList<QPointer<QWidget>> windows;

private:
    std::unique_ptr<QMainWindow> m_frame;
};
