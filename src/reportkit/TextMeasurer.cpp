#include "reportkit/TextMeasurer.h"

#include <QRegularExpression>

#include <QTextLayout>
#include <QTextOption>

namespace reportkit {

const QFontMetricsF& TextMeasurer::metrics(const QFont& font)
{
    const QString key = font.key();
    auto it = m_metrics.find(key);
    if (it == m_metrics.end())
        it = m_metrics.insert(key, QFontMetricsF(font));
    return it.value();
}

double TextMeasurer::lineSpacing(const QFont& font) { return metrics(font).lineSpacing(); }

double TextMeasurer::ascent(const QFont& font) { return metrics(font).ascent(); }

QStringList TextMeasurer::lines(const QFont& font, const QString& text, double width,
                                bool wordWrap)
{
    QStringList result;
    const QFontMetricsF& fm = metrics(font);
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (QString paragraph : paragraphs) {
        if (paragraph.endsWith(QLatin1Char('\r')))
            paragraph.chop(1);
        // Most values fit on one line; shaping them once is all they cost.
        if (!wordWrap || paragraph.isEmpty() || fm.horizontalAdvance(paragraph) <= width) {
            result.append(paragraph);
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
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
    const QFontMetricsF& m = metrics(font);
    double widest = 0;
    for (const QStringView word : QStringView(text).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, m.horizontalAdvance(word.toString()));
    return widest;
}

} // namespace reportkit
