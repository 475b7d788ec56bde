/*
 * Measures text with Qt's font metrics and breaks it with QTextLayout, remembering results per
 * font. Every public call first finds or creates the record of its font; wrapped lines and word
 * widths are then looked up there before anything is measured. Even a plain query can therefore
 * change the stored state, so calls on one object must not overlap between threads.
 */
#include "reportkit/TextMeasurer.h"

#include <QTextLayout>
#include <QTextOption>

namespace reportkit {

namespace {

constexpr qsizetype kMaxRememberedBreaks = 20000;
constexpr qsizetype kMaxRememberedWords = 50000;

// White space as a regular expression's \s has it without Unicode
// properties: tab, line feed, vertical tab, form feed, carriage return, blank.
bool isBreakSpace(QChar c)
{
    // The range covers codes 9 to 13. A no-break space (U+00A0) is outside it and stays part of
    // its word.
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

} // namespace

// Each record has its own heap allocation, so a returned reference stays valid when a later font
// makes the vector grow.
TextMeasurer::FontEntry& TextMeasurer::entry(const QFont& font)
{
    for (const std::unique_ptr<FontEntry>& e : m_fonts)
        if (e->font == font)
            return *e;
    m_fonts.push_back(std::make_unique<FontEntry>(FontEntry{font, QFontMetricsF(font), {}}));
    return *m_fonts.back();
}

double TextMeasurer::lineSpacing(const QFont& font) { return entry(font).metrics.lineSpacing(); }

double TextMeasurer::ascent(const QFont& font) { return entry(font).metrics.ascent(); }

QStringList TextMeasurer::lines(const QFont& font, const QString& text, double width,
                                bool wordWrap)
{
    FontEntry& e = entry(font);
    // Without wrapping the width plays no part and the work is a mere split, so nothing is
    // remembered.
    if (!wordWrap)
        return measure(e, text, width, false);
    // The width is compared exactly: the same text in a slightly different width is a separate
    // entry.
    const std::pair<double, QString> key(width, text);
    const auto found = e.breaks.constFind(key);
    if (found != e.breaks.constEnd())
        return found.value();
    QStringList result = measure(e, text, width, true);
    // At the limit the whole table is emptied; that costs repeated measuring later but never
    // changes a result.
    if (e.breaks.size() >= kMaxRememberedBreaks)
        e.breaks.clear();
    e.breaks.insert(key, result);
    return result;
}

// Each "\n" ends a paragraph and empty ones are kept: "a\n\nb" gives three lines, and an empty
// text gives one empty line, so the result is never an empty list.
QStringList TextMeasurer::measure(FontEntry& e, const QString& text, double width, bool wordWrap)
{
    QStringList result;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (QString paragraph : paragraphs) {
        // Text with "\r\n" breaks still carries the "\r" after the split; it must go before the
        // width is measured.
        if (paragraph.endsWith(QLatin1Char('\r')))
            paragraph.chop(1);
        // Most values fit on one line; shaping them once is all they cost.
        if (!wordWrap || paragraph.isEmpty() || e.metrics.horizontalAdvance(paragraph) <= width) {
            result.append(paragraph);
            continue;
        }
        QTextLayout layout(paragraph, e.font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        // createLine() returns an invalid line once the paragraph is used up. The width has to be
        // set before textLength() is read, because it decides how many characters the line takes;
        // trimming drops the blank at the break.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            result.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
    }
    return result;
}

double TextMeasurer::widestWord(const QFont& font, const QString& text)
{
    FontEntry& e = entry(font);
    double widest = 0;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        while (start < n && isBreakSpace(text.at(start)))
            ++start;
        qsizetype end = start;
        while (end < n && !isBreakSpace(text.at(end)))
            ++end;
        // White space at the end of the text leaves start and end both at n, with no word to
        // measure; a blank text thus yields 0.
        if (end > start) {
            const QString word = text.mid(start, end - start);
            auto found = e.words.constFind(word);
            if (found == e.words.constEnd()) {
                // Clearing comes before the insert so that found points at the new entry, not at
                // one just removed.
                if (e.words.size() >= kMaxRememberedWords)
                    e.words.clear();
                found = e.words.insert(word, e.metrics.horizontalAdvance(word));
            }
            widest = std::max(widest, found.value());
        }
        start = end;
    }
    return widest;
}

} // namespace reportkit
