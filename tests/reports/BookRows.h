/*
 * Supplies the book list tests with records made by rule instead of by chance, so a test can name
 * the exact text of a row. make() picks each column from its own short table by the row number,
 * and kFields gives the names in the order the values are appended.
 */
#pragma once

// Book records as the catalogue's list offers them: realistic Russian
// titles (a few very long), publishers, editions, years, author signs and
// classification indexes.
#include "reportkit/MemoryRecordSource.h"

namespace bookrows {

// The order is binding: make() appends its values by position, with the author sign between Year
// and INDE_.
inline const QStringList kFields{"NAME_BOOK", "Publishing", "Issue", "Year",
                                 "Autor_sign", "INDE_", "PADDING_INDEX"};

// The tables have different lengths, so the combinations repeat only after 120 rows. A count of
// zero gives a source with fields and no records.
inline reportkit::MemoryRecordSource make(int count, bool withAuthorSign = true)
{
    static const char* const titles[] = {
        "Война и мир",
        "Математический анализ. Часть 1",
        "Основы проектирования реляционных баз данных для автоматизированных библиотечных систем в вузах РФ.",
        "Физика твердого тела",
        "Теория вероятностей и математическая статистика",
        "Сопротивление материалов: учебник для студентов машиностроительных специальностей высших учебных заведений",
        "Органическая химия",
        "Язык программирования C++. Специальное издание",
        "История России с древнейших времен до конца XVII века",
        "Экономическая теория",
        "Электротехника и электроника",
        "Начертательная геометрия и инженерная графика",
    };
    static const char* const publishers[] = {"Наука", "Высшая школа", "Мир", "Просвещение",
                                             "Радио и связь", "Финансы и статистика",
                                             "Машиностроение", "БХВ-Петербург"};
    static const char* const issues[] = {"2-е изд., перераб. и доп.", "Учебник",
                                         "Учебное пособие", "3-е изд., стер.", ""};
    static const char* const signs[] = {"Т48", "Ф50", "К64", "И20", "С74", "Б82"};
    static const char* const main[] = {"84(2)1", "22.161", "22.37", "32.973", "24.2", "63.3(2)"};
    static const char* const extra[] = {"", "Р2", "Я73", "", "В6", ""};

    QStringList fields = kFields;
    // Field and value are left out together; dropping just one would shift the indexes into the
    // wrong columns.
    if (!withAuthorSign)
        fields.removeAll("Autor_sign");
    reportkit::MemoryRecordSource source(fields);
    for (int i = 0; i < count; ++i) {
        // The divisors are the table lengths and must change with them. Row 6 gets the year 1965 +
        // 42 % 40 = 1967.
        QStringList row{QString::fromUtf8(titles[i % 12]), QString::fromUtf8(publishers[i % 8]),
                        QString::fromUtf8(issues[i % 5]), QString::number(1965 + (i * 7) % 40)};
        if (withAuthorSign)
            row.append(QString::fromUtf8(signs[i % 6]));
        // Halving i gives neighbouring rows the same extra index: rows 0 and 1 have none, rows 2
        // and 3 have "Р2".
        row << QString::fromUtf8(main[i % 6]) << QString::fromUtf8(extra[(i / 2) % 6]);
        source.appendRow(row);
    }
    return source;
}

} // namespace bookrows
