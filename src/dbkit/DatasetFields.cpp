/*
 * Ties a data set's fields to the columns of its statement and reads and writes field values by
 * row. addField and addLookupField declare fields; bindFields then gives each data field the
 * column index that later reads use to pick its value out of a row. Values of the row being edited
 * come from m_buffer and those of other rows from m_cache, while look-up values are computed by
 * fieldValueInRow. Writes go through setFieldValue into m_buffer alone, which then signals the
 * look-ups resting on the changed field.
 */
#include "dbkit/Dataset.h"
#include "dbkit/ListLookup.h"
#include "dbkit/DatasetInternal.h"

#include "dbkit/Error.h"
#include "dbkit/FilterExpression.h"

namespace dbkit {

namespace impl = datasetimpl;

namespace {

Error notEditing()
{
    return Error(QStringLiteral("Набор данных не находится в режиме редактирования или вставки"));
}

} // namespace

// ---------------------------------------------------------------- fields

QList<Field*> Dataset::fields() const
{
    return m_fieldOrder;
}

// Gives null for an unknown name, where field() throws. Default fields made by bindFields are
// found as well as declared ones.
Field* Dataset::findField(const QString& name) const
{
    for (const auto& f : m_fields) {
        if (f->name().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    return nullptr;
}

Field* Dataset::field(const QString& name) const
{
    Field* f = findField(name);
    if (!f)
        throw Error(QStringLiteral("Поле '%1' не найдено").arg(name));
    return f;
}

Field* Dataset::addField(const QString& name)
{
    checkInactive("добавить поле");
    if (Field* existing = findField(name)) {
        if (existing->m_declared)
            throw Error(QStringLiteral("Поле '%1' уже объявлено").arg(name));
        // A default field is declared in place: pointers to it stay valid, and bindFields no
        // longer erases it when a statement lacks its column.
        existing->m_declared = true;
        return existing;
    }
    m_fields.push_back(std::unique_ptr<Field>(new Field(this, name, FieldKind::Data)));
    Field* f = m_fields.back().get();
    f->m_declared = true;
    m_fieldOrder << f;
    return f;
}

Field* Dataset::addLookupField(const QString& name, Dataset* list, const QStringList& keyFields,
                               const QStringList& listKeyFields, const QString& resultField)
{
    checkInactive("добавить поле");
    // Unlike in addField, a default field of this name stops the call too: it was constructed as a
    // data field and cannot serve as a look-up.
    if (findField(name))
        throw Error(QStringLiteral("Поле '%1' уже объявлено").arg(name));
    // Key fields and list key fields pair up by position, so their counts must agree.
    if (!list || keyFields.isEmpty() || keyFields.size() != listKeyFields.size() || resultField.isEmpty())
        throw Error(QStringLiteral("Неполное описание поля подстановки '%1'").arg(name));
    m_fields.push_back(std::unique_ptr<Field>(new Field(this, name, FieldKind::Lookup)));
    Field* f = m_fields.back().get();
    f->m_declared = true;
    f->m_lookupDataset = list;
    f->m_keyFields = keyFields;
    f->m_lookupKeyFields = listKeyFields;
    f->m_lookupResultField = resultField;
    m_fieldOrder << f;
    return f;
}

void Dataset::bindFields(const QList<fb::ColumnInfo>& columns)
{
    m_columns.clear();
    m_columnFields.clear();
    // -1 means no column. Every field is unbound first, so that after the loop -1 marks just the
    // fields this statement lacks.
    for (const auto& f : m_fields)
        f->m_column = -1;
    QList<Field*> dataOrder;
    for (int i = 0; i < columns.size(); ++i) {
        const fb::ColumnInfo& column = columns[i];
        // Columns ID, NAME, ID, ID become ID, NAME, ID_1, ID_2. Case is ignored as in findField,
        // otherwise "id" and "ID" would bind the same field twice.
        QString name = column.name;
        // A repeated column name (a join) gets a suffix, as no field may be
        // two columns at once.
        for (int n = 1; m_columns.contains(name, Qt::CaseInsensitive); ++n)
            name = column.name + QLatin1Char('_') + QString::number(n);
        Field* f = findField(name);
        if (f && f->isLookup())
            throw Error(QStringLiteral("Поле подстановки '%1' совпадает с колонкой запроса").arg(name));
        if (!f) {
            m_fields.push_back(std::unique_ptr<Field>(new Field(this, name, FieldKind::Data)));
            f = m_fields.back().get();
        }
        f->m_column = i;
        f->m_type = column.type;
        // A declared field keeps a size above 0. Otherwise a string takes its column's size, at
        // least 1, and other types get 0.
        if (!f->m_declared || f->m_size <= 0)
            f->m_size = f->m_type == FieldType::String ? qMax(1, column.size) : 0;
        m_columns << name;
        m_columnFields << f;
        dataOrder << f;
    }
    // Default fields of an earlier statement that this one lacks go away.
    m_fields.erase(std::remove_if(m_fields.begin(), m_fields.end(),
                                  [](const std::unique_ptr<Field>& f) {
                                      // Erasing destroys the Field, so pointers to it must not be
                                      // used afterwards. m_fieldOrder may still hold some until it
                                      // is replaced at the end.
                                      return !f->m_declared && f->m_column < 0;
                                  }),
                   m_fields.end());
    QList<Field*> unbound, lookups;
    for (const auto& f : m_fields) {
        if (f->isLookup())
            lookups << f.get();
        else if (f->m_column < 0)
            unbound << f.get();
    }
    // Keep declaration order among look-ups and unbound fields.
    auto declOrder = [this](QList<Field*>& list) {
        std::stable_sort(list.begin(), list.end(), [this](Field* a, Field* b) {
            auto pos = [this](Field* f) {
                for (size_t i = 0; i < m_fields.size(); ++i)
                    if (m_fields[i].get() == f)
                        return i;
                return m_fields.size();
            };
            return pos(a) < pos(b);
        });
    };
    declOrder(unbound);
    declOrder(lookups);
    for (Field* f : lookups) {
        Dataset* list = f->m_lookupDataset;
        // The list knows its result field only once that is declared or bound there; until then
        // the look-up keeps the type and size it has.
        const Field* result = list ? list->findField(f->m_lookupResultField) : nullptr;
        if (result) {
            f->m_type = result->type();
            if (f->m_size <= 0)
                f->m_size = result->size();
        }
    }
    // Columns come first in statement order, then declared fields without a column, then look-ups.
    m_fieldOrder = dataOrder + unbound + lookups;
}

bool Dataset::rowValues(int row, RowValues& values) const
{
    if (row < 0 || row >= m_cache.visibleCount())
        return false;
    // The row being edited is given with its unsaved values, so look-ups into this data set show
    // them too.
    values = editing() && row == m_current ? m_buffer : m_cache.visible(row);
    return true;
}

void Dataset::setFieldValue(Field* field, const QVariant& value)
{
    if (!editing())
        throw notEditing();
    // Writing to a look-up writes its key, not the text it shows: setting 7 on a look-up keyed by
    // CITY_ID stores 7 in CITY_ID. That needs exactly one key field, and one that is not itself a
    // look-up.
    if (field->isLookup()) {
        if (field->m_keyFields.size() != 1)
            throw Error(QStringLiteral("Поле подстановки '%1' нельзя изменить").arg(field->displayLabel()));
        Field* key = findField(field->m_keyFields.first());
        if (!key || key->isLookup())
            throw Error(QStringLiteral("Поле подстановки '%1' нельзя изменить").arg(field->displayLabel()));
        setFieldValue(key, value);
        return;
    }
    if (field->m_column < 0)
        throw Error(QStringLiteral("Поле '%1' отсутствует в запросе").arg(field->name()));
    m_buffer[field->m_column] = field->convertValue(value);
    m_modified = true;
    emit fieldChanged(field);
    // Look-ups resting on this field (directly or through a chain) change too.
    QStringList changed{field->name().toUpper()};
    // Passes repeat until one adds nothing, since a look-up may stand before the one it rests on.
    // With A keyed by B, B keyed by X and the order A, B, a change of X signals B in the first
    // pass and A in the second. Names already in the list are skipped, so a cycle ends too.
    for (bool grew = true; grew;) {
        grew = false;
        for (Field* f : std::as_const(m_fieldOrder)) {
            if (!f->isLookup() || changed.contains(f->name().toUpper()))
                continue;
            for (const QString& k : f->m_keyFields) {
                if (changed.contains(k.toUpper())) {
                    changed << f->name().toUpper();
                    emit fieldChanged(f);
                    grew = true;
                    break;
                }
            }
        }
    }
    emit rowChanged(m_current);
}

void Dataset::setInitialValue(Field* field, const QVariant& value)
{
    // Only the flag is put back, so an initial value does not count as an edit; the signals go out
    // as for other writes.
    const bool modified = m_modified;
    setFieldValue(field, value);
    m_modified = modified;
}

int Dataset::columnIndex(const QString& name) const
{
    // Names are those given by bindFields, so the second ID column is found as ID_1.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}


// --------------------------------------------------- row-indexed access

QVariant Dataset::storedValue(int row, const Field* field) const
{
    // Column indexes mean nothing in another data set's rows, so a foreign field gives an invalid
    // value.
    if (!field || field->dataset() != this)
        return QVariant();
    if (row < 0 || row >= m_cache.visibleCount())
        return QVariant();
    if (editing() && row == m_current)
        return fieldValueInRow(field, m_buffer);
    if (!field->isLookup())
        return field->m_column >= 0 ? m_cache.visibleValue(row, field->m_column) : QVariant();
    // Must come before the value is computed, or the key would be asked for alone.
    prefetchLookup(row, field);
    return fieldValueInRow(field, m_cache.visible(row));
}

// A row shown is mostly one of a page shown together: a key its look-up
// does not know yet is asked together with the keys of the rows after it.
void Dataset::prefetchLookup(int row, const Field* field) const
{
    if (field->m_keyFields.size() != 1)
        return;
    const Field* keyField = findField(field->m_keyFields.value(0));
    if (!keyField || keyField->isLookup() || keyField->m_column < 0)
        return;
    // The arguments match those in fieldValueInRow, which asks for the value next. Null means the
    // list is searched by findRow, with nothing to prefetch.
    ListLookup* keyed = ListLookup::answering(field->m_lookupDataset, field->m_lookupKeyFields, {},
                                              ListLookup::Asking::EachRow);
    if (!keyed || keyed->knows(m_cache.visibleValue(row, keyField->m_column)))
        return;
    QVariantList keys;
    // Stops at the last visible row: from row 115 of 120, at most the keys of rows 115 to 119 are
    // asked.
    const int end = std::min(m_cache.visibleCount(), row + ListLookup::kBatch);
    for (int r = row; r < end; ++r)
        keys << m_cache.visibleValue(r, keyField->m_column);
    keyed->prefetch(keys);
}

QString Dataset::displayText(int row, const Field* field) const
{
    return field ? field->formatValue(storedValue(row, field)) : QString();
}

} // namespace dbkit
