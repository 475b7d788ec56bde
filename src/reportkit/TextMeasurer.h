#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStringList>

namespace reportkit {

// Breaks text into the lines it takes in a given width, in layout units
// (fonts from layoutFont()). Keeps the metrics of every font it has seen,
// since a report measures the same few fonts thousands of times.
class TextMeasurer {
public:
    // Explicit line breaks always hold; with wordWrap a line longer than the
    // width breaks between words, or inside a word too long for the width.
    QStringList lines(const QFont& font, const QString& text, double width, bool wordWrap);
    double lineSpacing(const QFont& font);
    // Advance of the widest word of the text (words split at white space).
    double widestWord(const QFont& font, const QString& text);
    double ascent(const QFont& font);

private:
    const QFontMetricsF& metrics(const QFont& font);
    QHash<QString, QFontMetricsF> m_metrics;
};

} // namespace reportkit
