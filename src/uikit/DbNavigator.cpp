/*
 * Builds one tool button per entry of order() and keeps their enabled state in step with the
 * dataset behind the data source. Signals of the source and its dataset lead to updateButtons(),
 * which works out the state afresh from the dataset; a click goes through doAction(), which runs
 * the callback, acts on the dataset, refreshes the buttons and emits clicked. attach() owns the
 * connections and has to run again whenever the source or its dataset is replaced.
 */
#include "uikit/DbNavigator.h"

#include "dbkit/DataSource.h"
#include "uikit/Application.h"
#include "uikit/DbGrid.h"
#include "uikit/Dialogs.h"
#include "uikit/Look.h"
#include "uikit/NavigatorIcons.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace uikit {

QList<DbNavigator::Button> DbNavigator::order()
{
    // Positions here are also indexes into m_buttons, as the constructor appends in this order. A
    // button left out would make button() return null, which updateButtons() dereferences without
    // a check.
    return {First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh};
}

int DbNavigator::indexOf(Button button)
{
    return int(order().indexOf(button));
}

QString DbNavigator::defaultHint(Button button)
{
    switch (button) {
    case First: return QStringLiteral("Первая запись");
    case Prior: return QStringLiteral("Предыдущая запись");
    case Next: return QStringLiteral("Следующая запись");
    case Last: return QStringLiteral("Последняя запись");
    case Insert: return QStringLiteral("Добавить запись");
    case Delete: return QStringLiteral("Удалить запись");
    case Edit: return QStringLiteral("Редактировать запись");
    case Post: return QStringLiteral("Сохранить изменения");
    case Cancel: return QStringLiteral("Выход из редактирования");
    case Refresh: return QStringLiteral("Обновить данные");
    }
    // Reached only by a value that is not one of the single flags, such as two of them combined.
    return QString();
}

DbNavigator::DbNavigator(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (Button b : order()) {
        auto* button = new QToolButton(this);
        button->setIcon(NavigatorIcons::icon(b));
        button->setToolTip(defaultHint(b));
        button->setAutoRaise(false);
        // Pressing a button leaves the focus (and any open cell editor) where it was.
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        button->setMinimumSize(22, 22);
        Look::applyHandCursor(button);
        // Exceptions from the callback or the dataset end in guarded() here, so they do not escape
        // into Qt's event loop.
        connect(button, &QToolButton::clicked, this, [this, b] { guarded([&] { doAction(b); }); });
        layout->addWidget(button);
        m_buttons << button;
    }
    Look::applyHandCursor(this);
    // Has to come after the loop, since it reaches for all the buttons. With no source set yet, it
    // disables them all.
    updateButtons();
}

QToolButton* DbNavigator::button(Button b) const
{
    const int i = indexOf(b);
    return i >= 0 ? m_buttons[i] : nullptr;
}

QString DbNavigator::hint(Button b) const
{
    const QToolButton* tb = button(b);
    return tb ? tb->toolTip() : QString();
}

void DbNavigator::setHint(Button b, const QString& text)
{
    if (QToolButton* tb = button(b))
        tb->setToolTip(text);
}

void DbNavigator::setVisibleButtons(Buttons buttons)
{
    m_visible = buttons;
    for (Button b : order())
        button(b)->setVisible(buttons.testFlag(b));
}

void DbNavigator::setDataSource(dbkit::DataSource* source)
{
    if (source == m_source)
        return;
    m_source = source;
    attach();
    updateButtons();
}

dbkit::Dataset* DbNavigator::dataset() const
{
    // A disabled or destroyed source counts as no dataset: the buttons go grey and doAction() does
    // nothing.
    return m_source && m_source->enabled() ? m_source->dataset() : nullptr;
}

void DbNavigator::attach()
{
    // The old connections are dropped first; otherwise a second attach() would run each update
    // twice and a replaced dataset would go on driving the buttons.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (!m_source)
        return;
    auto update = [this] {
        if (!m_source->walking())  // the row a walk ends on decides
            updateButtons();
    };
    // The row signals below belong to one particular dataset, so a new dataset needs the whole set
    // of connections made again.
    m_connections << connect(m_source, &dbkit::DataSource::datasetChanged, this, [this] {
        attach();
        updateButtons();
    });
    m_connections << connect(m_source, &dbkit::DataSource::stateChanged, this, update)
                  << connect(m_source, &dbkit::DataSource::dataChanged, this, update)
                  << connect(m_source, &dbkit::DataSource::walkEnded, this, [this] { updateButtons(); });
    if (dbkit::Dataset* ds = m_source->dataset()) {
        // Fetching more rows and inserting change whether "next" can move.
        m_connections << connect(ds, &dbkit::Dataset::rowsFetched, this, update)
                      << connect(ds, &dbkit::Dataset::rowInserted, this, update)
                      << connect(ds, &dbkit::Dataset::rowRemoved, this, update);
    }
}

// Moving buttons follow the row number rather than bof()/eof(): those flags
// are only known after an attempt to move past the end, and are set after the
// dataset announces the move.
void DbNavigator::updateButtons()
{
    dbkit::Dataset* ds = dataset();
    const bool active = ds && ds->active();
    const bool editing = active && ds->editing();
    const bool canModify = active && ds->canModify();
    // With no current row this is -1, which makes both atStart and atEnd true and turns off all
    // four moving buttons.
    const int row = active ? ds->currentRow() : -1;
    const bool hasRow = row >= 0;
    const bool atStart = row <= 0;
    // The last fetched row is the end only once fetching is complete. With 3 rows fetched, row 2
    // still allows Next while endFetched() is false, and stops it when endFetched() is true.
    const bool atEnd = !hasRow || (ds->endFetched() && row >= ds->fetchedRowCount() - 1);
    button(First)->setEnabled(active && !atStart);
    button(Prior)->setEnabled(active && !atStart);
    button(Next)->setEnabled(active && !atEnd);
    button(Last)->setEnabled(active && !atEnd);
    button(Insert)->setEnabled(canModify);
    button(Delete)->setEnabled(canModify && hasRow);
    button(Edit)->setEnabled(canModify && !editing);
    button(Post)->setEnabled(editing);
    button(Cancel)->setEnabled(editing);
    button(Refresh)->setEnabled(active);
}

// Does not look at whether the button is enabled or visible, so callers from code get the action
// regardless. A throw from the callback or the dataset skips both the button update and the
// clicked signal.
void DbNavigator::doAction(Button b)
{
    dbkit::Dataset* ds = dataset();
    if (!ds)
        return;
    // Runs before the delete question, so a callback that throws also prevents the question.
    if (m_beforeAction)
        m_beforeAction(b);
    switch (b) {
    case First: ds->first(); break;
    case Prior: ds->prior(); break;
    case Next: ds->next(); break;
    case Last: ds->last(); break;
    case Insert:
        ds->insert();
        focusNewRow();
        break;
    case Delete:
        if (m_confirmDelete
            && !Dialogs::instance().confirm(window(), QStringLiteral("Подтверждение"),
                                            QStringLiteral("Удалить запись?")))
            return;
        // Answering no returns above, without emitting clicked, because nothing was done.
        ds->remove();
        break;
    case Edit: ds->edit(); break;
    case Post: ds->post(); break;
    case Cancel: ds->cancel(); break;
    case Refresh: ds->refresh(); break;
    }
    updateButtons();
    emit clicked(b);
}

void DbNavigator::focusNewRow()
{
    // The grid showing the navigator's rows, nearest first: what is typed
    // next goes into the new row, not into whatever box had the focus.
    for (QWidget* around = parentWidget(); around; around = around->parentWidget()) {
        // findChildren() searches the whole subtree, so each step up widens the search until the
        // window itself has been searched. A grid on a hidden page is passed over by the
        // isVisible() test.
        for (DbGrid* grid : around->findChildren<DbGrid*>()) {
            if (grid->dataSource() == m_source && grid->isVisible()) {
                grid->editFirstCell();
                return;
            }
        }
        if (around->isWindow())
            return;
    }
}

} // namespace uikit
