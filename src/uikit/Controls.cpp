/*
 * Creates widgets as children of the given parent, which deletes them, so the returned pointers do
 * not own anything. Data-bound controls get their data source first, then their own settings, and
 * last their hint and geometry through place(). The compound builders, labelledEdit and
 * lookupBoxWithDots, call the single ones and only work out where the companion control goes. For
 * choosing rows by keyboard, a helper object owned by the grid listens to key presses and to the
 * data source's scrolling, and runs the caller's callback from either.
 */
#include "uikit/Controls.h"

#include "uikit/DbEdit.h"
#include "uikit/DbImage.h"
#include "uikit/DbLookupComboBox.h"
#include "uikit/DbMemo.h"
#include "uikit/Look.h"
#include "uikit/Application.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace uikit {

namespace {

void place(QWidget* control, const QString& hint, QRect geometry)
{
    if (!hint.isEmpty())
        control->setToolTip(hint);
    // Null means that width and height are both 0, so {8, 20, 0, 0} is skipped as well and its
    // position is lost. A rectangle with only one side 0 is still applied.
    if (!geometry.isNull())
        control->setGeometry(geometry);
}

// The height of a caption line above its box.
constexpr int CaptionOffset = 16;
constexpr int DotsSize = 21;
constexpr int DotsGap = 4;

} // namespace

QLabel* Controls::label(QWidget* parent, const QString& text, QPoint at)
{
    auto* l = new QLabel(text, parent);
    l->move(at);
    l->adjustSize();
    return l;
}

QPushButton* Controls::button(QWidget* parent, const QString& text, const QString& hint, QRect geometry)
{
    // Qt reads an ampersand in the text as the mark of a shortcut letter; a literal one must be
    // doubled.
    auto* b = new QPushButton(text, parent);
    Look::applyHandCursor(b);
    place(b, hint, geometry);
    return b;
}

QFrame* Controls::raisedFrame(QWidget* parent, QRect geometry)
{
    auto* f = new QFrame(parent);
    f->setFrameStyle(QFrame::Panel | QFrame::Raised);
    f->setGeometry(geometry);
    return f;
}

// The rectangle always has a size, so place() applies it even for the default position: the button
// is 21 pixels square at (0, 0) until a layout moves it.
QPushButton* Controls::dots(QWidget* parent, const QString& hint, QPoint at)
{
    return button(parent, QStringLiteral("..."), hint, QRect(at, QSize(DotsSize, DotsSize)));
}

DbEdit* Controls::edit(QWidget* parent, dbkit::DataSource* source, const QString& field, const QString& hint,
                       QRect geometry)
{
    auto* e = new DbEdit(parent);
    e->setDataSource(source);
    e->setFieldName(field);
    place(e, hint, geometry);
    return e;
}

Controls::LabelledEdit Controls::labelledEdit(QWidget* parent, const QString& caption, dbkit::DataSource* source,
                                              const QString& field, const QString& hint, QRect geometry)
{
    // A box at {8, 20, 300, 21} gets its caption at (8, 4).
    return {label(parent, caption, geometry.topLeft() - QPoint(0, CaptionOffset)),
            edit(parent, source, field, hint, geometry)};
}

DbMemo* Controls::memo(QWidget* parent, dbkit::DataSource* source, const QString& field, const QString& hint,
                       QRect geometry)
{
    auto* m = new DbMemo(parent);
    m->setDataSource(source);
    m->setFieldName(field);
    place(m, hint, geometry);
    return m;
}

DbLookupComboBox* Controls::lookupBox(QWidget* parent, dbkit::DataSource* source, const QString& field,
                                      const List& list, const QString& hint, QRect geometry)
{
    auto* box = new DbLookupComboBox(parent);
    box->setDataSource(source);
    box->setFieldName(field);
    box->setListSource(list.source);
    box->setKeyField(list.keyField);
    box->setListField(list.shownField);
    place(box, hint, geometry);
    return box;
}

Controls::LookupWithDots Controls::lookupBoxWithDots(QWidget* parent, dbkit::DataSource* source,
                                                     const QString& field, const List& list, const QString& hint,
                                                     QRect geometry, const QString& dotsHint)
{
    DbLookupComboBox* box = lookupBox(parent, source, field, list, hint, geometry);
    // QRect::right() is the last column inside the box, hence the + 1. A box at {8, 60, 80, 21}
    // ends at column 87, so the button starts at (92, 60).
    const QPoint at = geometry.isNull() ? QPoint() : QPoint(geometry.right() + 1 + DotsGap, geometry.top());
    return {box, dots(parent, dotsHint, at)};
}

DbImage* Controls::picture(QWidget* parent, dbkit::DataSource* source, const QString& field, const QString& hint,
                           QRect geometry)
{
    auto* image = new DbImage(parent);
    image->setDataSource(source);
    image->setFieldName(field);
    image->setStretch(true);
    image->setFrameShape(QFrame::StyledPanel);
    place(image, hint, geometry);
    return image;
}

DbGrid* Controls::grid(QWidget* parent, dbkit::DataSource* source, DbGrid::Options options,
                       const QList<DbGridColumn>& columns, const QString& hint, QRect geometry)
{
    auto* g = new DbGrid(parent);
    g->setDataSource(source);
    g->setOptions(options);
    g->setColumns(columns);
    place(g, hint, geometry);
    return g;
}

DbNavigator* Controls::navigator(QWidget* parent, dbkit::DataSource* source, DbNavigator::Buttons buttons,
                                 const QList<std::pair<DbNavigator::Button, QString>>& hints, QRect geometry)
{
    auto* n = new DbNavigator(parent);
    n->setDataSource(source);
    n->setVisibleButtons(buttons);
    for (const auto& [button, hint] : hints)
        n->setHint(button, hint);
    Look::applyHandCursor(n);
    // The empty hint leaves the navigator's own tooltip alone; hints belong to its buttons.
    place(n, QString(), geometry);
    return n;
}

namespace {

class RowChoiceKeys : public QObject {
public:
    RowChoiceKeys(DbGrid* grid, std::function<void()> chosen) : QObject(grid), m_chosen(std::move(chosen))
    {
        grid->installEventFilter(this);
    }
    // Called from an event filter and from a slot, where an exception must not pass through Qt, so
    // errors are reported here.
    void run() { guarded(m_chosen); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const int k = key->key();
            // The keypad's Enter carries KeypadModifier, which is masked out; with Shift, Ctrl or
            // Alt held the key goes on to the grid.
            if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space)
                && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                run();
                // Consumes the key, so the grid does not act on it too.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_chosen;
};

} // namespace

int Controls::dateTimeWidth(const QWidget* widget)
{
    return widget->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 14;
}

// The grid needs its data source before this call: the connection is made to the source it has now
// and does not follow a later change.
void Controls::onRowChosen(DbGrid* grid, std::function<void()> chosen)
{
    auto* keys = new RowChoiceKeys(grid, std::move(chosen));
    // With keys as the context object, the connection ends when the grid is destroyed. The focus
    // test leaves out moves made while the user is in another control.
    QObject::connect(grid->dataSource(), &dbkit::DataSource::scrolled, keys, [grid, keys] {
        if (grid->hasFocus())
            keys->run();
    });
}

} // namespace uikit
