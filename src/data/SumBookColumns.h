/*
 * Pairs each column name with its Russian label in a compile-time table and marks off the counted
 * slice with two constants. An entry's index is its column's position, so a name or label is found
 * by plain indexing, and the order of the rows is as binding as their text.
 */
#pragma once
// The forty columns of the summary accounting book in their stored order,
// with their display labels. Positions 5 to 38 are the counted columns that
// computed rows and the period sums address by position.

#include <array>

namespace data {

struct SumColumn {
    const char* name;
    const char* label;
};

// The size is fixed: a forty-first row would not compile, while a missing one would leave the last
// entry with two null pointers.
inline constexpr std::array<SumColumn, 40> kSumColumns = {{
    {"DATA", "Дата записи"},
    {"NUMBER_ACTA_VYB", "Номер,дата акта выбытия"},
    {"NUMBER_RECORD", "Номер записи по порядку"},
    {"SOURCE", "Источник поступления"},
    {"NUMBER_DOKUMENT", "Номер сопроводительного документа"},
    {"COPIES", "Экземпляров"},
    {"PRISE_RUB", "руб."},
    {"PRISE_KOP", "коп."},
    {"DOKUMENT", "Документы,не принятые на баланс"},
    {"NAME", "названий(всего)"},
    {"COPIES_TOTAL", "экземпляров(всего)"},
    {"BOOKS", "книги"},
    {"JOURNALS", "журналы"},
    {"NEWSPAPERS", "газеты"},
    {"NORM_TEXN_DOC", "нормативно-технические документы"},
    {"THESISES", "диссертации"},
    {"OTHER", "другие виды документов"},
    {"SCIENTIFIC", "научные"},
    {"NAMES_SCHOLASTIC", "названий(учебные)"},
    {"COPIES_SCHOLASTIC", "экземпляров(учебные)"},
    {"ART_LITER", "Художественная литература"},
    {"TOTAL_1", "всего(зарубежные)"},
    {"BOOKS_IN", "книги(зарубежные)"},
    {"JOURNALS_IN", "журналы(зарубежные)"},
    {"FOND", "обменный фонд"},
    {"FOND_BOOKS", "фонд редких книг"},
    {"MICROFILMS", "микрофильмы"},
    {"MICROFICHES", "микрофиши"},
    {"DISKETTES", "дискеты"},
    {"CD_ROM", "CD-ROM"},
    {"MULTIMEDIA", "мультимедиа"},
    {"AUDIO_DOC", "аудиовизуальные документы"},
    {"LANGVIGE", "на русском"},
    {"LANGVIGE1", "на других языках"},
    {"OLD_V", "ветхость"},
    {"OLDA", "устарелость"},
    {"LOSS", "утрата"},
    {"NEPROF", "непрофильность"},
    {"OTHERS", "другие причины"},
    {"STATISTIKA", "Итоги движения фонда"},
}};

// The slice starts at COPIES (5) and, as 5 + 34 = 39, ends before STATISTIKA (39), with OTHERS
// (38) as its last column. Inserting or moving a row above shifts the slice, so both constants
// must be checked with it.
inline constexpr int kFirstCountedColumn = 5;
inline constexpr int kCountedColumns = 34;

} // namespace data
