/*
 * Turns a text into a Code 128 or QR symbol and draws it. The factory functions pick the symbology
 * and hand over to the private constructor, which runs Zint once and copies the overall size and
 * the dark rectangles into the object. The Zint symbol is freed there, and paint() only scales the
 * stored rectangles, so one object can be drawn repeatedly at different sizes.
 */
#include "labels/Barcode.h"

#include "dbkit/Error.h"

#include <QPainter>

#include <zint.h>

#include <memory>

namespace labels {

namespace {

// Frees through Zint's own function, so the symbol is also released when the constructor throws.
struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

} // namespace

bool Barcode::fitsCode128(const QString& text)
{
    // An empty text counts as unfit, so forText() sends it on to qrCode().
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

Barcode Barcode::code128(const QString& text)
{
    if (!fitsCode128(text))
        throw dbkit::Error(QStringLiteral("Code 128 не может передать «%1»").arg(text));
    return Barcode(Symbology::Code128, text);
}

Barcode Barcode::qrCode(const QString& text)
{
    return Barcode(Symbology::QrCode, text);
}

Barcode Barcode::forText(const QString& text)
{
    return fitsCode128(text) ? code128(text) : qrCode(text);
}

Barcode::Barcode(Symbology symbology, const QString& text) : m_symbology(symbology), m_text(text)
{
    std::unique_ptr<zint_symbol, SymbolDeleter> s(ZBarcode_Create());
    if (!s)
        throw dbkit::Error(QStringLiteral("Zint: нет памяти"));
    s->show_hrt = 0;
    s->output_options |= BARCODE_QUIET_ZONES;
    if (symbology == Symbology::Code128) {
        s->symbology = BARCODE_CODE128;
        // Text reaching this branch is printable ASCII, so the UTF-8 bytes passed below are
        // exactly the characters to encode.
        s->input_mode = DATA_MODE;
    } else {
        s->symbology = BARCODE_QRCODE;
        s->input_mode = UNICODE_MODE;
        // Without an ECI readers guess the character set; 26 says UTF-8.
        s->eci = 26;
        s->option_1 = 2;  // error correction M: survives a scuffed label
    }
    const QByteArray bytes = text.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        s.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()), 0);
    // Codes below ZINT_ERROR are warnings, which still leave a usable symbol.
    if (rc >= ZINT_ERROR || !s->vector)
        throw dbkit::Error(QStringLiteral("Не удаётся построить штрих-код «%1»: %2")
                               .arg(text, QString::fromUtf8(s->errtxt)));
    // Size and rectangles share Zint's units, so paint() needs only their ratio to the target.
    m_size = QSizeF(s->vector->width, s->vector->height);
    for (const zint_vector_rect* r = s->vector->rectangles; r; r = r->next)
        if (r->colour <= 0 || r->colour == 7)  // foreground or black
            m_bars.append(QRectF(r->x, r->y, r->width, r->height));
}

void Barcode::paint(QPainter& painter, const QRectF& target, double maxModule) const
{
    if (m_size.isEmpty() || target.isEmpty())
        return;
    QRectF area = target;
    if (isMatrix()) {
        const double side = std::min(target.width(), target.height());
        area = QRectF(target.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    } else if (maxModule > 0 && target.width() > maxModule * m_size.width()) {
        // With a size 100 wide, maxModule 2 and a target 300 wide, the symbol becomes 200 wide
        // with 50 blank on either side; a target of 200 or less is filled whole.
        const double width = maxModule * m_size.width();
        area = QRectF(target.center().x() - width / 2, target.top(), width, target.height());
    }
    const double sx = area.width() / m_size.width();
    const double sy = area.height() / m_size.height();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Bars that meet must not leave hairline gaps on a raster device.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const QRectF& bar : m_bars)
        painter.drawRect(QRectF(area.left() + bar.x() * sx, area.top() + bar.y() * sy, bar.width() * sx,
                                bar.height() * sy));
    painter.restore();
}

} // namespace labels
