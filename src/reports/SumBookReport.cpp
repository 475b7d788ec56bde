#include "reports/SumBookReport.h"

#include "reportkit/RecordSource.h"
#include "reportkit/Units.h"


namespace reports {

using reportkit::Cell;

const QString SumBookReport::kTitle = QStringLiteral("Книга суммарного учета");

namespace {

// A counted column: its header cells above its own cell, and its width. An
// empty group or subgroup means the column's own cell reaches up to that
// level. The widths fit the longest word of every caption in bold 15 px
// Arial, so no caption breaks inside a word, and they are the same in all
// three parts so the columns of parts 1 and 3 stand one under another.
struct Counted {
    const char* field;
    const char* group;
    QStringList subgroup;
    QStringList cell;
    double widthMm;
};

const char* const kBalance = "Документы,принятые на баланс";
const char* const kTotal = "всего";
const char* const kKinds = "В том числе по видам документов";
const char* const kScholastic = "Учебные";
const char* const kForeign = "Зарубежные";
const char* const kMicroforms = "микроформы";
const char* const kElectronic = "электронные издания";
const char* const kLanguages = "на языках";

const QList<Counted>& counted()
{
    static const QList<Counted> columns = {
        {"COPIES", kBalance, {}, {"экземпляров"}, 28},
        {"PRISE_RUB", kBalance, {"На сумму"}, {"руб."}, 20},
        {"PRISE_KOP", kBalance, {"На сумму"}, {"коп."}, 11},
        {"DOKUMENT", nullptr, {}, {"Документы,", "не принятые", "на", "баланс"}, 26},
        {"NAME", kTotal, {}, {"названий"}, 21},
        {"COPIES_TOTAL", kTotal, {}, {"экземпляров"}, 28},
        {"BOOKS", kKinds, {}, {"книги"}, 16},
        {"JOURNALS", kKinds, {"Периодические", "издания"}, {"журналы"}, 20},
        {"NEWSPAPERS", kKinds, {"Периодические", "издания"}, {"газеты"}, 16},
        {"NORM_TEXN_DOC", kKinds, {}, {"Нормативно-", "технические", "документы"}, 28},
        {"THESISES", kKinds, {}, {"Диссертации"}, 28},
        {"OTHER", kKinds, {}, {"Другие", "виды", "документов"}, 26},
        {"SCIENTIFIC", nullptr, {}, {"Научные"}, 20},
        {"NAMES_SCHOLASTIC", kScholastic, {}, {"названий"}, 21},
        {"COPIES_SCHOLASTIC", kScholastic, {}, {"экземпляров"}, 28},
        {"ART_LITER", nullptr, {}, {"художественная", "литература"}, 34},
        {"TOTAL_1", kForeign, {}, {"Всего"}, 16},
        {"BOOKS_IN", kForeign, {"в том числе"}, {"книги"}, 16},
        {"JOURNALS_IN", kForeign, {"в том числе"}, {"журналы"}, 20},
        {"FOND", nullptr, {}, {"Обменный", "фонд"}, 23},
        {"FOND_BOOKS", nullptr, {}, {"Фонд", "редких", "книг"}, 16},
        {"MICROFILMS", kMicroforms, {}, {"микрофильмы"}, 32},
        {"MICROFICHES", kMicroforms, {}, {"микрофиши"}, 26},
        {"DISKETTES", kElectronic, {}, {"дискеты"}, 19},
        {"CD_ROM", kElectronic, {}, {"CD-ROM"}, 18},
        {"MULTIMEDIA", kElectronic, {}, {"мультимедиа"}, 29},
        {"AUDIO_DOC", nullptr, {}, {"Аудиовизуальные", "документы"}, 39},
        {"LANGVIGE", kLanguages, {}, {"на русском"}, 19},
        {"LANGVIGE1", kLanguages, {}, {"на других"}, 17},
    };
    return columns;
}

struct Reason {
    const char* field;
    const char* cell;
    double widthMm;
};

const QList<Reason> kReasons = {
    {"OLD_V", "ветхость", 20},
    {"OLDA", "устарелость", 27},
    {"LOSS", "утрата", 15},
    {"NEPROF", "непрофильность", 36},
    {"OTHERS", "другие", 16},
};

// Leading columns of part 1; part 3's "Источник" is as wide as all four.
const double kDateMm = 24;
const double kRecordMm = 30;
const double kSourceMm = 68;
const double kDocumentMm = 50;
// Part 2 has fewer leading columns and five more counted ones.
const double kWithdrawalDateMm = 24;
const double kActMm = 34;

bool isText(const QString& field)
{
    for (const char* f : {"DATA", "NUMBER_ACTA_VYB", "SOURCE", "NUMBER_DOKUMENT", "STATISTIKA"})
        if (field == QLatin1String(f))
            return true;
    return false;
}

} // namespace

SumBookReport::SumBookReport(Part part) : m_part(part)
{
    QuickRep.setTitle(kTitle);
    QuickRep.setPageSetup(reportkit::PageSetup::custom(840, 297, QMarginsF(3, 10, 3, 10)));
    const QFont base = reportkit::fontOfPixels(QStringLiteral("Arial"), 15);
    QuickRep.setBaseFont(base);
    QuickRep.setTitleFont(reportkit::fontOfPixels(QStringLiteral("Arial"), 25, true, true));
    if (part == Receipts)
        QuickRep.setSubtitle(QStringLiteral("Часть 1. Поступление документов в фонд"));
    else if (part == Withdrawals)
        QuickRep.setSubtitle(QStringLiteral("Часть 2 . Выбытие документов из фонда"));
    // Only the receipts print an empty part.
    QuickRep.setPrintIfEmpty(part == Receipts);

    // A record is as tall as its longest text wraps to: a source or a
    // document ("Счёт-фактура № 318 от 30.06.2027") is printed whole.
    QuickRep.detailBand().addRow();

    addLeading();
    addCounted(part == Receipts ? 1 : 0);
}

int SumBookReport::add(const QString& field, double widthMm, const QStringList& caption, int level)
{
    m_columns.append({field, widthMm});
    Cell value = field == QLatin1String("DATA")
                     // The ledger records the day of an entry.
                     ? Cell([](const reportkit::CellContext& c) {
                           return c.source ? c.source->text(QStringLiteral("DATA")).left(10) : QString();
                       })
                     : Cell::field(field);
    // Text wraps at its blanks; a number never breaks.
    value.aligned(Qt::AlignHCenter).wrapped(isText(field));
    return QuickRep.addColumn(caption, widthMm, value, level);
}

void SumBookReport::addLeading()
{
    switch (m_part) {
    case Receipts:
        add(QStringLiteral("DATA"), kDateMm, {QStringLiteral("Дата записи")}, 0);
        add(QStringLiteral("NUMBER_RECORD"), kRecordMm,
            {QStringLiteral("Номер записи"), QStringLiteral("по порядку")}, 0);
        add(QStringLiteral("SOURCE"), kSourceMm, {QStringLiteral("Источник"), QStringLiteral("поступления")}, 0);
        add(QStringLiteral("NUMBER_DOKUMENT"), kDocumentMm,
            {QStringLiteral("Номер"), QStringLiteral("и/или дата"), QStringLiteral("сопроводительного"),
             QStringLiteral("документа")},
            0);
        break;
    case Withdrawals:
        add(QStringLiteral("DATA"), kWithdrawalDateMm, {QStringLiteral("Дата записи")}, 0);
        add(QStringLiteral("NUMBER_ACTA_VYB"), kActMm,
            {QStringLiteral("Номер,дата акта"), QStringLiteral("выбытия")}, 0);
        break;
    case Totals:
        add(QStringLiteral("STATISTIKA"), kDateMm + kRecordMm + kSourceMm + kDocumentMm,
            {QStringLiteral("Источник")}, 0);
        break;
    }
}

void SumBookReport::addCounted(int top)
{
    reportkit::ColumnHeader& header = QuickRep.columnHeader();
    const int first = int(m_columns.size());
    const QList<Counted>& columns = counted();
    for (const Counted& c : columns) {
        const int level = top + (c.group ? 1 : 0) + (c.subgroup.isEmpty() ? 0 : 1);
        add(QString::fromLatin1(c.field), c.widthMm, c.cell, level);
    }
    // Group and subgroup cells over runs of neighbouring columns.
    for (int i = 0; i < columns.size();) {
        int j = i;
        while (j + 1 < columns.size() && columns[j + 1].group == columns[i].group)
            ++j;
        if (columns[i].group)
            header.addCell(first + i, first + j, top, top, {QString::fromUtf8(columns[i].group)});
        i = j + 1;
    }
    for (int i = 0; i < columns.size();) {
        int j = i;
        while (j + 1 < columns.size() && columns[j + 1].subgroup == columns[i].subgroup &&
               columns[j + 1].group == columns[i].group)
            ++j;
        if (!columns[i].subgroup.isEmpty())
            header.addCell(first + i, first + j, top + 1, top + 1, columns[i].subgroup);
        i = j + 1;
    }
    if (m_part == Receipts) {
        // SCIENTIFIC is the first column counted out of all receipts.
        const int split = first + 12;
        header.addCell(first, split - 1, 0, 0, {QStringLiteral("поступило")});
        header.addCell(split, first + int(columns.size()) - 1, 0, 0,
                       {QStringLiteral("Из общего количества поступивших документов(экз.)")});
    }
    if (m_part == Withdrawals) {
        const int from = int(m_columns.size());
        for (const Reason& r : kReasons)
            add(QString::fromLatin1(r.field), r.widthMm, {QString::fromUtf8(r.cell)}, top + 1);
        header.addCell(from, int(m_columns.size()) - 1, top, top, {QStringLiteral("по причинам выбытия")});
    }
}

} // namespace reports
