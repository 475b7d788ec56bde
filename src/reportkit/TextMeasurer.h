#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace reportkit {

// Breaks text into the lines it takes in a given width, in layout units
// (fonts from layoutFont()). Keeps the metrics of every font it has seen,
// since a report measures the same few fonts thousands of times, and the
// breaks of the values it met before: a list repeats its publishers, years
// and indexes on every other line.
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
    struct FontEntry {
        QFont font;
        QFontMetricsF metrics;
        // Breaks already measured, by width and text; bounded, since a long
        // run meets mostly values it never sees again.
        QHash<std::pair<double, QString>, QStringList> breaks;
        // Advances of single words; titles share most of their words.
        QHash<QString, double> words;
    };
    FontEntry& entry(const QFont& font);
    QStringList measure(FontEntry& e, const QString& text, double width, bool wordWrap);
    // A report uses a handful of fonts: a short list compared by value beats
    // building each font's key string per cell.
    std::vector<std::unique_ptr<FontEntry>> m_fonts;
};

} // namespace reportkit
