#pragma once
// The reference-list editor: one small child window that edits any of the
// ten reference lists of the data module. The command that opens it
// configures it for one list; its search box and its paint and close steps
// act on whatever list the data module's CurrentRefQuery names at the time,
// which every configuration overwrites.

#include <QWidget>

class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;

namespace uikit {
class DbGrid;
class DbNavigator;
} // namespace uikit

class TfAdd : public QWidget {
    Q_OBJECT
public:
    // The lists it edits, one configuration each.
    enum RefList { PublishingHouse, Issue, Year, Autors, Category, AutorsSign, Heading, Series, Predmet, Faculti };

    // Creates a new editor for `list` as a child of `frame` (the main
    // window's frame, or the frame of the window whose button opens it;
    // nullptr: a window of its own), configures it, makes its list current
    // and shows it.
    static TfAdd* open(RefList list, QMdiArea* frame);

    // An unconfigured editor; open() is the way to get a working one.
    explicit TfAdd(QMdiArea* frame = nullptr);
    ~TfAdd() override;

    // The frame's window holding the editor (nullptr without a frame).
    QMdiSubWindow* subWindow() const { return m_subWindow; }

    uikit::DbGrid* tGrid;
    QLabel* Label6;
    QLineEdit* EditFind;
    uikit::DbNavigator* DBNavigator1;

    void EditFindChange();
    void FormPaint();
    void FormClose(QCloseEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool exposesOwnArea(const QRegion& region) const;
    void reloadAfterPaint();

    QMdiSubWindow* m_subWindow = nullptr;
    bool m_reloadQueued = false;
    bool m_reloadFailed = false;
};

// The most recently created editor.
extern TfAdd* fAdd;
