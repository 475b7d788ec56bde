/*
 * Shows the picture held in a dataset field and writes replacements back to it. The field link's
 * reload signal runs load(), which decodes the field's bytes into m_image, and paintEvent() draws
 * that cached image. Changes go the other way: loadPicture() and userChange() write only to the
 * field and leave m_image alone, so a new picture appears once the link signals a reload.
 */
#include "uikit/DbImage.h"

#include "dbkit/DataSource.h"
#include "dbkit/Error.h"
#include "uikit/Application.h"
#include "uikit/FieldLink.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>

namespace uikit {

DbImage::DbImage(QWidget* parent) : QLabel(parent), m_link(new FieldLink(this))
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(16, 16);
    connect(m_link, &FieldLink::reload, this, &DbImage::load);
}

dbkit::DataSource* DbImage::dataSource() const { return m_link->dataSource(); }
void DbImage::setDataSource(dbkit::DataSource* source) { m_link->setDataSource(source); }
QString DbImage::fieldName() const { return m_link->fieldName(); }
void DbImage::setFieldName(const QString& name) { m_link->setFieldName(name); }
dbkit::Field* DbImage::field() const { return m_link->field(); }

void DbImage::setStretch(bool on)
{
    m_stretch = on;
    update();
}

void DbImage::load()
{
    // Cleared first, so a missing field, empty value or undecodable bytes leave a null image
    // rather than the previous row's picture.
    m_image = QImage();
    if (const dbkit::Field* f = m_link->field()) {
        const QByteArray bytes = f->asBytes();
        // Bytes that do not decode as BMP get a second try, with Qt detecting the format from the
        // content.
        if (!bytes.isEmpty() && !m_image.loadFromData(bytes, "BMP"))
            m_image.loadFromData(bytes);
    }
    update();
}

void DbImage::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect area = contentsRect();
    if (m_stretch) {
        p.drawImage(area, m_image);
    } else {
        // Unstretched pictures are cropped, not scaled: a 300x100 image in a 200x200 area shows
        // its left 200x100 pixels at the top left.
        const QSize size = m_image.size().boundedTo(area.size());
        p.drawImage(QRect(area.topLeft(), size), m_image, QRect(QPoint(0, 0), size));
    }
}

void DbImage::loadPicture(const QByteArray& bytes)
{
    dbkit::Field* f = m_link->field();
    // m_readOnly is not consulted here; it restricts only userChange().
    if (!f || !f->canModify())
        throw dbkit::Error(QStringLiteral("Поле '%1' нельзя изменить").arg(m_link->fieldName()));
    f->dataset()->edit();
    f->setValue(bytes);
}

void DbImage::loadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw dbkit::Error(QStringLiteral("Не удалось открыть файл %1").arg(path));
    loadPicture(file.readAll());
}

void DbImage::userChange(const QVariant& value)
{
    guarded([&] {
        // The read-only test comes first, so a read-only box never asks the link to start an edit.
        if (!m_readOnly && m_link->edit())
            m_link->field()->setValue(value);
    });
}

void DbImage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        userChange(QVariant());
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        const QImage pasted = QApplication::clipboard()->image();
        // A clipboard without an image leaves the field untouched, though the key is still
        // consumed.
        if (!pasted.isNull()) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            pasted.save(&buffer, "BMP");
            userChange(bytes);
        }
        return;
    }
    QLabel::keyPressEvent(event);
}

void DbImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLabel::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

} // namespace uikit
