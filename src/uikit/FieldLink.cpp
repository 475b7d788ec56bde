/*
 * Ties a control to one field of a data source's dataset and turns the source's many signals into
 * three of its own: reload, stateChanged and updateRecord. Replacing the source or the field name
 * announces the state first and the value second. Reading and writing both go through field(), so
 * a closed dataset or an unknown name yields empty text and ignored writes. A control calls edit()
 * and goes on to setText() only when that returned true, since setText() does not check for
 * editing itself.
 */
#include "uikit/FieldLink.h"

#include "dbkit/DataSource.h"

namespace uikit {

FieldLink::FieldLink(QObject* parent) : QObject(parent) {}

void FieldLink::setDataSource(dbkit::DataSource* source)
{
    if (source == m_source)
        return;
    m_source = source;
    attach();
    emit stateChanged();
    emit reload();
}

void FieldLink::setFieldName(const QString& name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    emit stateChanged();
    emit reload();
}

void FieldLink::attach()
{
    // m_source already points to the new source here, so the old connections can be reached only
    // through their stored handles; left in place, the former source would go on triggering
    // reloads.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (!m_source)
        return;
    using dbkit::DataSource;
    // A walk's steps are not shown, only the row it ends on.
    const auto moved = [this] {
        if (!m_source->walking())
            emit reload();
    };
    m_connections << connect(m_source, &DataSource::dataChanged, this, moved)
                  << connect(m_source, &DataSource::scrolled, this, moved)
                  << connect(m_source, &DataSource::walkEnded, this, &FieldLink::reload)
                  << connect(m_source, &DataSource::recordChanged, this,
                             [this](dbkit::Field* changed) {
                                 // A change reported without a field reloads too. One that names
                                 // another field is passed over, so that text pending in this
                                 // control is not dropped.
                                 if (!changed || changed == field())
                                     emit reload();
                             })
                  << connect(m_source, &DataSource::stateChanged, this, &FieldLink::stateChanged)
                  << connect(m_source, &DataSource::updateRecord, this, &FieldLink::updateRecord)
                  << connect(m_source, &DataSource::datasetChanged, this, [this] {
                         emit stateChanged();
                         emit reload();
                     });
}

dbkit::Dataset* FieldLink::dataset() const
{
    return m_source ? m_source->dataset() : nullptr;
}

dbkit::Field* FieldLink::field() const
{
    dbkit::Dataset* ds = dataset();
    if (!ds || !ds->active() || m_fieldName.isEmpty())
        return nullptr;
    return ds->findField(m_fieldName);
}

bool FieldLink::editing() const
{
    dbkit::Dataset* ds = dataset();
    return ds && ds->editing();
}

bool FieldLink::canModify() const
{
    const dbkit::Field* f = field();
    // A field implies a source, because field() gets its dataset through m_source; that is why
    // m_source needs no null check here.
    return f && f->canModify() && m_source->enabled();
}

bool FieldLink::edit()
{
    if (!canModify())
        return false;
    return m_source->edit();
}

QString FieldLink::text() const
{
    const dbkit::Field* f = field();
    if (!f)
        return QString();
    if (f->type() == dbkit::FieldType::Memo)
        return f->asString();
    return f->displayText();
}

void FieldLink::setText(const QString& text)
{
    if (dbkit::Field* f = field())
        f->setValue(text.isEmpty() ? QVariant() : QVariant(text));
}

} // namespace uikit
