#pragma once
// One barcode symbol, encoded by Zint and kept as its vector of dark
// modules, so it paints at any size on any device (screen, printer, PDF).

#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

namespace labels {

class Barcode {
public:
    enum class Symbology { Code128, QrCode };

    // Code 128 with its quiet zones; only printable ASCII fits.
    static Barcode code128(const QString& text);
    // QR Code carrying UTF-8 (announced by ECI 26), with its quiet zone.
    static Barcode qrCode(const QString& text);
    // Code 128 where it can carry the text, else the 2-D code: an inventory
    // number may be Cyrillic, which Code 128 refuses.
    static Barcode forText(const QString& text);
    static bool fitsCode128(const QString& text);

    Symbology symbology() const { return m_symbology; }
    bool isMatrix() const { return m_symbology == Symbology::QrCode; }
    QString text() const { return m_text; }
    // Width and height in modules, quiet zones included.
    QSizeF modules() const { return m_size; }

    // A 1-D symbol fills the height of `target` and its width up to
    // `maxModule` per module (scanners want narrow bars), centred; a 2-D one
    // is the largest square that fits, centred. Dark modules only: the
    // paper is the light ones. Units are the painter's.
    void paint(QPainter& painter, const QRectF& target, double maxModule = 0) const;

private:
    Barcode(Symbology symbology, const QString& text);

    Symbology m_symbology;
    QString m_text;
    QSizeF m_size;
    QList<QRectF> m_bars;
};

} // namespace labels
