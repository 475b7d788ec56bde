#include "uikit/DbLookupComboBox.h"

#include "dbkit/DataSource.h"
#include "dbkit/ListLookup.h"
#include "uikit/Application.h"
#include "uikit/FieldLink.h"
#include "uikit/Look.h"
#include "uikit/LookupModel.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QListView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace uikit {

namespace {

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

} // namespace

DbLookupComboBox::DbLookupComboBox(QWidget* parent)
    : QComboBox(parent), m_link(new FieldLink(this)), m_model(new LookupModel(this))
{
    setEditable(false);
    setModel(m_model);
    Look::applyComboBox(this);
    // Every row of a list is one line high: the view need not measure them.
    if (auto* list = qobject_cast<QListView*>(view()))
        list->setUniformItemSizes(true);
    view()->installEventFilter(this);
    connect(m_link, &FieldLink::reload, this, &DbLookupComboBox::showCurrent);
    connect(this, &QComboBox::activated, this, &DbLookupComboBox::pick);
    // A list re-read or an entry renamed may change what the box shows.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DbLookupComboBox::showCurrent);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &DbLookupComboBox::showCurrent);
}

dbkit::DataSource* DbLookupComboBox::dataSource() const { return m_link->dataSource(); }
void DbLookupComboBox::setDataSource(dbkit::DataSource* source) { m_link->setDataSource(source); }
QString DbLookupComboBox::fieldName() const { return m_link->fieldName(); }
void DbLookupComboBox::setFieldName(const QString& name) { m_link->setFieldName(name); }
dbkit::Field* DbLookupComboBox::field() const { return m_link->field(); }

bool DbLookupComboBox::bound() const
{
    return m_link->dataSource() && !m_link->fieldName().isEmpty();
}

void DbLookupComboBox::setStandalone(bool on)
{
    m_standalone = on;
    showCurrent();
}

void DbLookupComboBox::setKeyValue(const QVariant& key)
{
    m_ownKey = key;
    showCurrent();
}

dbkit::Dataset* DbLookupComboBox::list() const
{
    return m_listSource ? m_listSource->dataset() : nullptr;
}

// A box over a list not read whole, with a look-up that can search it.
bool DbLookupComboBox::searchable() const
{
    return !m_readOnly && !m_listField.isEmpty()
           && dbkit::ListLookup::answering(list(), {m_keyField}, m_listField) != nullptr;
}

void DbLookupComboBox::setListSource(dbkit::DataSource* source)
{
    if (source == m_listSource)
        return;
    m_listSource = source;
    attachList();
    rebuild();
}

void DbLookupComboBox::setKeyField(const QString& name)
{
    m_keyField = name;
    rebuild();
}

void DbLookupComboBox::setListField(const QString& name)
{
    m_listField = name;
    rebuild();
}

void DbLookupComboBox::attachList()
{
    for (const auto& c : std::as_const(m_listConnections))
        disconnect(c);
    m_listConnections.clear();
    if (!m_listSource)
        return;
    m_listConnections << connect(m_listSource, &dbkit::DataSource::datasetChanged, this, [this] {
        attachList();
        rebuild();
    });
    dbkit::Dataset* l = list();
    if (!l)
        return;
    // A reopened list shows its first batch, as a new box would.
    m_listConnections << connect(l, &dbkit::Dataset::rowsReset, this, &DbLookupComboBox::rebuild);
    m_listConnections << connect(l, &dbkit::Dataset::currentRowChanged, this, [this] {
        if (!bound() && !m_standalone)
            showCurrent();
    });
}

void DbLookupComboBox::rebuild()
{
    if (m_loading)
        return;
    m_searching = false;
    m_typed.clear();
    m_loading = true;
    m_model->showList(list(), m_keyField, m_listField);
    // The first batch: a short list is then read whole.
    if (!m_keyField.isEmpty() && !m_listField.isEmpty() && m_model->rowCount() < LookupModel::batchSize())
        m_model->fetchMore();
    m_loading = false;
    showCurrent();
}

void DbLookupComboBox::showCurrent()
{
    if (m_loading)
        return;
    int row = -1;
    QVariant key;
    QString text;
    dbkit::Dataset* l = list();
    if (m_standalone || bound()) {
        const dbkit::Field* f = m_standalone ? nullptr : m_link->field();
        const QVariant wanted = m_standalone ? m_ownKey : f ? f->value() : QVariant();
        // Until both fields are named there is no entry to show (the
        // builder names them one after the other).
        if (!isNull(wanted) && l && l->active() && !m_keyField.isEmpty() && !m_listField.isEmpty()) {
            row = m_model->rowOf(wanted);
            if (row < 0 && !l->allFetched()) {
                if (dbkit::ListLookup* lookup = dbkit::ListLookup::answering(l, {m_keyField})) {
                    guarded([&] {
                        if (lookup->contains(wanted)) {
                            key = wanted;
                            text = lookup->value(wanted, m_listField).toString();
                        }
                    });
                } else if (m_model->showsList()) {
                    // A list nobody can ask by key is read to its end.
                    m_loading = true;
                    guarded([&] { l->fetchAll(); });
                    m_loading = false;
                    row = m_model->rowOf(wanted);
                }
            }
        }
    } else if (l && l->active()) {
        // The list's own current row, read already whatever the box shows.
        const int current = l->currentRow();
        if (current >= 0) {
            key = l->value(current, m_keyField);
            text = l->displayText(current, m_listField);
        }
        if (m_model->showsList() && current < m_model->rowCount())
            row = current;
    }
    if (row >= 0 && (m_standalone || bound())) {
        const LookupEntry e = m_model->entry(row);
        key = e.key;
        text = e.text;
    }
    m_shownKey = key;
    m_shownText = text;
    m_loading = true;
    setCurrentIndex(row);
    m_loading = false;
    update();
}

void DbLookupComboBox::pick(int index)
{
    if (m_loading || index < 0 || index >= m_model->rowCount())
        return;
    const QVariant key = m_model->entry(index).key;
    // A choice the field refuses (read-only, no edit allowed) is no choice.
    bool chosen = false;
    guarded([&] {
        if (m_standalone) {
            if (!m_readOnly) {
                m_ownKey = key;
                chosen = true;
            }
            return;
        }
        if (!bound()) {
            if (dbkit::Dataset* l = list(); l && l->active()) {
                if (m_model->showsList())
                    l->setCurrentRow(index);
                else if (!l->locate(m_keyField, key))
                    return;
                chosen = true;
            }
            return;
        }
        dbkit::Field* f = m_link->field();
        if (!f)
            return;
        if (LookupList::sameKey(f->value(), key)) {
            chosen = true;
            return;
        }
        if (!m_readOnly && m_link->edit()) {
            m_link->field()->setValue(key);
            chosen = true;
        }
    });
    showCurrent();
    if (chosen)
        emit picked(key);
}

// ------------------------------------------------------------- searching

bool DbLookupComboBox::typedText(const QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

void DbLookupComboBox::search(const QString& typed)
{
    m_typed = typed;
    if (m_typed.isEmpty()) {
        // Back to the list as it is, the popup staying open.
        m_searching = false;
        m_loading = true;
        m_model->showList(list(), m_keyField, m_listField);
        m_loading = false;
        showCurrent();
        return;
    }
    m_searching = true;
    ++m_searchGeneration;
    dbkit::ListLookup* lookup = dbkit::ListLookup::of(list());
    m_loading = true;
    m_model->showFound([lookup = QPointer<dbkit::ListLookup>(lookup), typed](int limit) {
        QList<LookupEntry> found;
        if (lookup)
            for (const dbkit::ListLookup::Entry& e : lookup->startingWith(typed, limit))
                found.append({e.text, e.key});
        return found;
    });
    setCurrentIndex(m_model->rowCount() > 0 ? 0 : -1);
    m_loading = false;
    update();
    if (m_model->rowCount() == 0) {
        // Nothing to drop down: the letters stay in the box, typing goes on
        // there (not through hidePopup(), which would end the search).
        if (view()->isVisible())
            QComboBox::hidePopup();
        return;
    }
    // The popup takes the height of what was found.
    QComboBox::showPopup();
    view()->setCurrentIndex(m_model->index(0));
}

void DbLookupComboBox::endSearch()
{
    if (!m_searching)
        return;
    m_searching = false;
    m_typed.clear();
    m_loading = true;
    m_model->showList(list(), m_keyField, m_listField);
    m_loading = false;
    showCurrent();
}

void DbLookupComboBox::showPopup()
{
    Look::fitDropDown(this);
    // An entry whose row is not read: the list drops down at it, and goes on
    // from there as it scrolls.
    if (!m_searching && currentIndex() < 0 && !isNull(m_shownKey) && searchable()) {
        m_searching = true;
        m_typed.clear();
        ++m_searchGeneration;
        const QString text = m_shownText;
        m_loading = true;
        m_model->showFound([lookup = QPointer<dbkit::ListLookup>(dbkit::ListLookup::of(list())), text](int limit) {
            QList<LookupEntry> found;
            if (lookup)
                for (const dbkit::ListLookup::Entry& e : lookup->from(text, limit))
                    found.append({e.text, e.key});
            return found;
        });
        const int row = qMax(0, m_model->rowOf(m_shownKey));
        setCurrentIndex(m_model->rowCount() > 0 ? row : -1);
        m_loading = false;
        QComboBox::showPopup();
        if (m_model->rowCount() > 0)
            view()->setCurrentIndex(m_model->index(row));
        return;
    }
    QComboBox::showPopup();
}

void DbLookupComboBox::hidePopup()
{
    QComboBox::hidePopup();
    if (!m_searching)
        return;
    // The pick that closed the list still reads the entries found: they go
    // once it is done.
    const int generation = m_searchGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == m_searchGeneration && !view()->isVisible())
                endSearch();
        },
        Qt::QueuedConnection);
}

void DbLookupComboBox::keyPressEvent(QKeyEvent* event)
{
    if ((m_searching || searchable()) && typedText(event)) {
        search(m_typed + event->text());
        event->accept();
        return;
    }
    if (m_searching && event->key() == Qt::Key_Backspace) {
        search(m_typed.chopped(qMin<qsizetype>(1, m_typed.size())));
        event->accept();
        return;
    }
    // A search that found nothing has no list to close: Esc or Enter ends it.
    if (m_searching && !view()->isVisible()
        && (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        endSearch();
        event->accept();
        return;
    }
    // Down past the rows read so far reads the next batch first.
    if (event->key() == Qt::Key_Down && !(event->modifiers() & Qt::AltModifier)
        && currentIndex() == count() - 1 && m_model->canFetchMore())
        m_model->fetchMore();
    // An entry whose row is not read has no neighbours here: Up and Down
    // drop the list down instead of jumping to its first row.
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && currentIndex() < 0
        && !isNull(m_shownKey) && searchable()) {
        showPopup();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

bool DbLookupComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((m_searching || searchable()) && typedText(key)) {
            search(m_typed + key->text());
            return true;
        }
        if (m_searching && key->key() == Qt::Key_Backspace) {
            search(m_typed.chopped(qMin<qsizetype>(1, m_typed.size())));
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void DbLookupComboBox::focusOutEvent(QFocusEvent* event)
{
    // The dropped-down list takes the focus while it is open; leaving the box
    // otherwise leaves the search.
    if (m_searching && !view()->isVisible())
        endSearch();
    QComboBox::focusOutEvent(event);
}

void DbLookupComboBox::paintEvent(QPaintEvent*)
{
    // The face shows the entry even when its row of the list is not read,
    // and the letters of a search while one goes on.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = m_searching && !m_typed.isEmpty() ? m_typed : m_shownText;
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace uikit
