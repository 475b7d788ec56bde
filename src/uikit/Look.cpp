#include "uikit/Look.h"

#include <QFont>

#include <QPalette>
#include <QWidget>

namespace uikit {

QColor Look::fromTColor(quint32 value)
{
    if (value > 0x00FFFFFFu)
        return QColor();
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QColor Look::patternColor()
{
    return fromTColor(16777088);
}

QColor Look::scrollBarColor()
{
    return QColor(0xC8, 0xC8, 0xC8);
}

void Look::applyPatternBox(QWidget* box)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, patternColor());
    box->setPalette(palette);
}

void Look::applyComboBox(QWidget* box)
{
    QPalette palette = box->palette();
    // A drop-down list paints its face with Button, an editable one with Base.
    palette.setColor(QPalette::Button, scrollBarColor());
    palette.setColor(QPalette::Base, scrollBarColor());
    box->setPalette(palette);
}

void Look::applyHandCursor(QWidget* widget)
{
    widget->setCursor(Qt::PointingHandCursor);
}

void Look::applyWindowFont(QWidget* window)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    window->setFont(font);
}

} // namespace uikit
