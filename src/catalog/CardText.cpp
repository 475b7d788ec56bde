#include "catalog/CardText.h"

#include <QStringList>

namespace catalog {

namespace {

const QString kIndent = QStringLiteral("   ");
const QString kLineBreak = QStringLiteral("\r");
const QString kComma = QStringLiteral(" , ");

} // namespace

bool isMainAuthor(const QString& category)
{
    return category.toUpper() == QStringLiteral("АВТОР");
}

QString cardDescription(const CardInputs& in)
{
    QString text;
    if (!in.edition.isEmpty())
        text += in.edition + QStringLiteral(" - ");
    // Publisher, year and pages keep their separators even when empty, so
    // the card shows where a value is missing.
    text += in.publisher + kComma + in.year + QStringLiteral(" - ") + in.pages + QStringLiteral(" c.");
    if (!in.note.isEmpty())
        text += QStringLiteral(":") + in.note;
    if (!in.series.isEmpty())
        text += QStringLiteral(" -(") + in.series + QStringLiteral(".)");
    return text;
}

QString cardText(const CardInputs& in)
{
    QStringList main;
    QStringList contributors;
    for (const CardAuthor& a : in.authors) {
        if (isMainAuthor(a.category))
            main << a.name;
        else
            contributors << a.category + QLatin1Char(' ') + a.name;
    }
    const QString others = contributors.join(kComma);
    const QString tail = others + QStringLiteral(" - ") + cardDescription(in);
    const QString titleLine = kIndent + in.title;

    switch (main.size()) {
    case 0:
        return titleLine + QStringLiteral(" / ") + tail;
    case 1:
        return main[0] + kLineBreak + titleLine + QStringLiteral(" / ") + tail;
    case 2:
        // Two authors head the card; after the title only the slash.
        return main[0] + kComma + main[1] + kLineBreak + titleLine + QStringLiteral(" /") + tail;
    case 3:
        return main[0] + QStringLiteral(" и др.") + kLineBreak + titleLine + QStringLiteral(" / ") + main[0] + kComma
            + main[1] + kComma + main[2] + QLatin1Char(' ') + tail;
    default:
        // Four and more: no heading, the first three named after the title.
        return titleLine + QStringLiteral(" / ") + main[0] + kComma + main[1] + kComma + main[2]
            + QStringLiteral(" и др. -") + tail;
    }
}

} // namespace catalog
