#include "uikit/DbLookupComboBox.h"

#include "dbkit/DataSource.h"
#include "uikit/Application.h"
#include "uikit/FieldLink.h"
#include "uikit/Look.h"

#include <QStringListModel>

namespace uikit {

DbLookupComboBox::DbLookupComboBox(QWidget* parent) : QComboBox(parent), m_link(new FieldLink(this))
{
    setEditable(false);
    // One list model instead of an item per entry: a list of two hundred
    // thousand authors fills in a blink rather than in seconds.
    m_texts = new QStringListModel(this);
    setModel(m_texts);
    Look::applyComboBox(this);
    connect(m_link, &FieldLink::reload, this, &DbLookupComboBox::showCurrent);
    connect(this, &QComboBox::activated, this, &DbLookupComboBox::pick);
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
    using dbkit::Dataset;
    m_listConnections << connect(m_listSource, &dbkit::DataSource::datasetChanged, this, [this] {
        attachList();
        rebuild();
    });
    Dataset* list = m_listSource->dataset();
    if (!list)
        return;
    auto changed = [this] { rebuild(); };
    m_listConnections << connect(list, &Dataset::rowsReset, this, changed)
                      << connect(list, &Dataset::rowsFetched, this, changed)
                      << connect(list, &Dataset::rowInserted, this, changed)
                      << connect(list, &Dataset::rowRemoved, this, changed)
                      << connect(list, &Dataset::rowChanged, this, changed)
                      << connect(list, &Dataset::currentRowChanged, this, [this] {
                             if (!bound())
                                 showCurrent();
                         });
}

void DbLookupComboBox::rebuild()
{
    if (m_loading)
        return;
    m_loading = true;
    dbkit::Dataset* list = m_listSource ? m_listSource->dataset() : nullptr;
    // Reading the list fetches its remaining rows, which would call us again.
    QList<LookupEntry> entries;
    guarded([&] { entries = LookupList::read(list, m_keyField, m_listField); });
    bool same = entries.size() == m_entries.size();
    for (int i = 0; same && i < entries.size(); ++i)
        same = entries[i].text == m_entries[i].text && LookupList::sameKey(entries[i].key, m_entries[i].key);
    if (!same) {
        m_entries = entries;
        m_index = LookupIndex(m_entries);
        QStringList texts;
        texts.reserve(m_entries.size());
        for (const LookupEntry& entry : std::as_const(m_entries))
            texts << entry.text;
        m_texts->setStringList(texts);
    }
    m_loading = false;
    showCurrent();
}

void DbLookupComboBox::showCurrent()
{
    if (m_loading)
        return;
    int index = -1;
    if (bound()) {
        if (const dbkit::Field* f = m_link->field())
            index = m_index.indexOf(f->value());
    } else if (m_listSource && m_listSource->dataset() && m_listSource->dataset()->active()) {
        index = m_listSource->dataset()->currentRow();
        if (index >= m_entries.size())
            index = -1;
    }
    m_loading = true;
    setCurrentIndex(index);
    m_loading = false;
}

QVariant DbLookupComboBox::keyValue() const
{
    const int index = currentIndex();
    return index >= 0 && index < m_entries.size() ? m_entries[index].key : QVariant();
}

void DbLookupComboBox::pick(int index)
{
    if (m_loading || index < 0 || index >= m_entries.size())
        return;
    const QVariant key = m_entries[index].key;
    // A choice the field refuses (read-only, no edit allowed) is no choice.
    bool chosen = false;
    guarded([&] {
        if (!bound()) {
            if (dbkit::Dataset* list = m_listSource ? m_listSource->dataset() : nullptr; list && list->active()) {
                list->setCurrentRow(index);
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

} // namespace uikit
