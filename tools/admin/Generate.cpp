// Synthetic catalogues for benchmarks. Rows are made on the server: one
// EXECUTE BLOCK loop per table, so a hundred thousand books cost a dozen
// round trips. Names are composed from the word lists below by modular
// arithmetic on the row number; the block texts hold only these fixed words
// and integers.

#include "admin/Catalogue.h"
#include "admin/InactiveIndexes.h"
#include "admin/OneTransaction.h"
#include "admin/UnforcedWrites.h"
#include "data/FindIndex.h"
#include "data/Schema.h"
#include "dbkit/DatabaseAdmin.h"
#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/Sql.h"

#include <QElapsedTimer>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <iterator>

namespace admin {
namespace {

// Title = head + adjective + noun (+ tail): "Основы прикладной механики: сборник задач".
// The list lengths are pairwise coprime, so combinations repeat only after
// 17 * 19 * 23 * 7 books.
const char* const titleHeads[] = {
    "Основы", "Курс", "Очерки", "Методы", "Теория", "Практикум", "Задачник", "Справочник", "Лекции",
    "Вопросы", "Проблемы", "Элементы", "Избранные главы", "Начала", "История", "Введение в мир", "Хрестоматия",
};
const char* const titleAdjectives[] = {
    "современной", "прикладной", "общей", "теоретической", "вычислительной", "экспериментальной",
    "классической", "математической", "физической", "аналитической", "органической", "дискретной",
    "квантовой", "социальной", "экономической", "исторической", "педагогической", "структурной",
    "сравнительной",
};
const char* const titleNouns[] = {
    "физики", "химии", "механики", "геометрии", "алгебры", "статистики", "логики", "экономики",
    "биологии", "лингвистики", "психологии", "педагогики", "информатики", "топологии", "оптики",
    "термодинамики", "кристаллографии", "электродинамики", "генетики", "экологии", "социологии",
    "философии", "риторики",
};
const char* const titleTails[] = {
    "", ". Часть 1", ". Часть 2", ": учебное пособие", ": книга для преподавателя", ": сборник задач",
    ": учебник для вузов",
};

const char* const surnames[] = {
    "Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов", "Попов", "Васильев", "Соколов", "Михайлов",
    "Новиков", "Фёдоров", "Морозов", "Волков", "Алексеев", "Лебедев", "Семёнов", "Егоров", "Павлов",
    "Козлов", "Степанов", "Николаев", "Орлов", "Андреев", "Макаров", "Никитин", "Захаров", "Зайцев",
    "Соловьёв", "Борисов", "Яковлев", "Григорьев", "Романов", "Воробьёв", "Сергеев", "Кузьмин",
    "Фролов", "Александров", "Дмитриев", "Королёв", "Гусев", "Киселёв", "Ильин", "Иваненко",
};
const char* const firstInitials[] = {
    "А", "Б", "В", "Г", "Д", "Е", "Ж", "З", "И", "К", "Л", "М", "Н", "О", "П", "Р", "С", "Т", "Ю",
};
const char* const secondInitials[] = {
    "А", "Б", "В", "Г", "Д", "Е", "И", "К", "Л", "М", "Н", "О", "П", "Р", "С", "Т", "Ф", "Ю", "Я",
    "Э", "Ш", "Х", "Ц",
};

// 13 adjectives by 11 nouns give 143 pairs, and the publisher expression in generate() has that
// 143 written into its SQL. Adding or removing a word here means changing it there.
const char* const publisherAdjectives[] = {
    "Северная", "Уральская", "Сибирская", "Волжская", "Столичная", "Приморская", "Университетская",
    "Научная", "Учебная", "Техническая", "Деловая", "Академическая", "Современная",
};
const char* const publisherNouns[] = {
    "книга", "мысль", "школа", "пресса", "литература", "библиотека", "наука", "речь", "волна", "линия", "звезда",
};

// 17 adjectives by 13 nouns give the 221 pairs that the heading and subject expressions count
// with. The nouns are all feminine, so each adjective agrees with each noun.
const char* const fieldAdjectives[] = {
    "Прикладная", "Общая", "Теоретическая", "Вычислительная", "Экспериментальная", "Классическая",
    "Математическая", "Физическая", "Аналитическая", "Органическая", "Дискретная", "Квантовая",
    "Социальная", "Экономическая", "Историческая", "Педагогическая", "Сравнительная",
};
const char* const fieldNouns[] = {
    "математика", "физика", "химия", "механика", "биология", "экономика", "лингвистика", "психология",
    "педагогика", "информатика", "история", "философия", "социология",
};

const char* const seriesNames[] = {
    "Библиотека студента", "Классический учебник", "Высшее образование", "Учебники для вузов",
    "Научная библиотека", "Бакалавриат", "Магистратура", "Справочная серия", "Библиотека учителя",
    "Университетский курс",
};

const char* const signLetters[] = {
    "А", "Б", "В", "Г", "Д", "Е", "Ж", "З", "И", "К", "Л", "М", "Н", "О", "П", "Р", "С", "Т", "У", "Ф",
    "Х", "Ц", "Ч", "Ш", "Щ", "Э", "Ю", "Я",
};

const char* const editions[] = {
    "1-е изд.", "2-е изд., перераб. и доп.", "3-е изд., испр.", "Стереотип. изд.", "4-е изд., стер.",
};
// The order matters: generate() takes the codes by position, 0 for author, 1 for editor, 2 for
// compiler and 3 for translator.
const char* const categoryNames[] = {"автор", "редактор", "составитель", "переводчик"};

// Both ends are included, which makes 66 years. A book's year is chosen in steps of 13, which
// shares no factor with 66, so each year gets its turn.
constexpr int firstYear = 1960;
constexpr int lastYear = 2025;

QString literal(const char* text)
{
    // The words go into the SQL text itself, not through bound parameters, so a quote inside a
    // word has to be doubled or it would end the literal early.
    QString s = QString::fromUtf8(text);
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// DECODE(selector, 0, 'w0', 1, 'w1', ...): the word at `selector` mod the list.
template <std::size_t N>
QString pick(const char* const (&words)[N], const QString& key)
{
    // key must not be negative: MOD then gives 0 to N - 1, and each of these has a branch. There
    // is no default, so another value would yield NULL and turn the whole concatenated name into
    // NULL.
    QString sql = QStringLiteral("DECODE(MOD(%1, %2)").arg(key).arg(N);
    for (std::size_t i = 0; i < N; ++i)
        sql += QStringLiteral(", %1, %2").arg(i).arg(literal(words[i]));
    return sql + QLatin1Char(')');
}

QString pickCode(const QList<int>& codes, const QString& key)
{
    QString sql = QStringLiteral("DECODE(MOD(%1, %2)").arg(key).arg(codes.size());
    for (int i = 0; i < codes.size(); ++i)
        sql += QStringLiteral(", %1, %2").arg(i).arg(codes[i]);
    return sql + QLatin1Char(')');
}

int intOf(dbkit::Database& db, const QString& sql)
{
    return dbkit::scalar(db, sql).toInt();
}

// The codes of fixed values in a list, adding those that are missing.
template <std::size_t N>
QList<int> ensureValues(dbkit::Database& db, const QString& table, const QString& key, const QString& column,
                        const char* const (&values)[N])
{
    const QString find = QStringLiteral("select first 1 %1 from %2 where %3 = ? order by %1").arg(key, table, column);
    const QString add = QStringLiteral("insert into %1 (%2) values (?) returning %3").arg(table, column, key);
    QList<int> codes;
    for (const char* v : values) {
        const QString value = QString::fromUtf8(v);
        QVariant code = dbkit::scalar(db, find, {value});
        if (!code.isValid())
            code = dbkit::scalar(db, add, {value});
        codes << code.toInt();
    }
    return codes;
}

// Appends `count` rows to a reference list with the codes after its largest
// one, and lifts the list's sequence past them so that rows added later by
// the program do not walk through the new codes one by one. Returns the code
// before the first new row.
int appendList(dbkit::Database& db, const QString& table, const QString& key, const QString& column,
               const QString& sequence, int count, const QString& valueOfI)
{
    const int base = intOf(db, QStringLiteral("select coalesce(max(%1), 0) from %2").arg(key, table));
    dbkit::exec(db, QStringLiteral(
        "EXECUTE BLOCK AS\n"
        "DECLARE I INTEGER = 0;\n"
        "DECLARE G BIGINT;\n"
        "BEGIN\n"
        "  WHILE (I < %1) DO\n"
        "  BEGIN\n"
        "    INSERT INTO %2 (%3, %4) VALUES (%5 + 1 + :I, %6);\n"
        "    I = I + 1;\n"
        "  END\n"
        "  G = GEN_ID(%7, 0);\n"
        "  IF (G < %5 + %1) THEN G = GEN_ID(%7, %5 + %1 - G);\n"
        "END").arg(count).arg(table, key, column).arg(base).arg(valueOfI, sequence));
    return base;
}

// One loop over the new books: `body` runs with I = 0 .. books - 1 and the
// book's code in CODE.
void forEachBook(dbkit::Database& db, int books, int codeBase, const QString& body)
{
    dbkit::exec(db, QStringLiteral(
        "EXECUTE BLOCK AS\n"
        "DECLARE I INTEGER = 0;\n"
        "DECLARE J INTEGER;\n"
        "DECLARE K INTEGER;\n"
        "DECLARE CODE INTEGER;\n"
        "DECLARE X VARCHAR(30);\n"
        "BEGIN\n"
        "  WHILE (I < %1) DO\n"
        "  BEGIN\n"
        "    CODE = %2 + 1 + I;\n"
        "%3\n"
        "    I = I + 1;\n"
        "  END\n"
        "END").arg(books).arg(codeBase).arg(body));
}

// Runs `insert` for J = 0 .. K - 1, K being the number of links of the book.
QString linksOfBook(const QString& countOfI, const QString& insert)
{
    // The insert text comes without a closing semicolon, which is added here. A count of 0 skips
    // the loop and leaves the book without links of that kind.
    return QStringLiteral("    K = %1;\n"
                          "    J = 0;\n"
                          "    WHILE (J < K) DO\n"
                          "    BEGIN\n"
                          "      %2;\n"
                          "      J = J + 1;\n"
                          "    END").arg(countOfI, insert);
}

// Appends the time since the last lap to the steps, when asked for them.
class Laps {
public:
    explicit Laps(GenerateSteps* steps) : m_steps(steps) { m_timer.start(); }
    void operator()(const char* step)
    {
        if (m_steps)
            m_steps->append({QString::fromLatin1(step), m_timer.nsecsElapsed() / 1e9});
        m_timer.restart();
    }

private:
    GenerateSteps* m_steps;
    QElapsedTimer m_timer;
};

void generate(dbkit::Database& db, int books, Laps& lap)
{
    const int publishers = books / 200 + 10;
    const int authors = books / 5 + 50;
    const int headings = std::min(200, 20 + books / 50);
    const int series = std::min(100, 10 + books / 100);
    const int subjects = std::min(300, 30 + books / 30);
    const int signs = std::min(int(std::size(signLetters)) * 90, 100 + books / 50);

    // Reference lists.
    dbkit::exec(db, QStringLiteral(
        "EXECUTE BLOCK AS\n"
        "DECLARE Y INTEGER = %1;\n"
        "BEGIN\n"
        "  WHILE (Y <= %2) DO\n"
        "  BEGIN\n"
        "    IF (NOT EXISTS(SELECT 1 FROM T_YEAR WHERE \"YEAR\" = :Y)) THEN\n"
        "      INSERT INTO T_YEAR (\"YEAR\") VALUES (:Y);\n"
        "    Y = Y + 1;\n"
        "  END\n"
        "END").arg(firstYear).arg(lastYear));
    QHash<int, int> yearCode;
    dbkit::forEachRow(db, QStringLiteral("select \"YEAR\", min(CODE_YEAR) from T_YEAR "
                                         "where \"YEAR\" between %1 and %2 group by 1").arg(firstYear).arg(lastYear),
                      {}, [&](const QVariantList& row) { yearCode.insert(row[0].toInt(), row[1].toInt()); });
    QList<int> years;
    for (int y = firstYear; y <= lastYear; ++y)
        years << yearCode.value(y);
    const QList<int> issues = ensureValues(db, QStringLiteral("T_ISSUE"), QStringLiteral("CODE_ISSUE"),
                                           QStringLiteral("ISSUE"), editions);
    const QList<int> categories = ensureValues(db, QStringLiteral("T_CATEGORY_AUT"), QStringLiteral("CODE_CATEGORY_AUT"),
                                               QStringLiteral("CATEGORY_AUT"), categoryNames);

    const QString i = QStringLiteral(":I");
    const int publisherBase = appendList(
        db, QStringLiteral("T_PUBLISHING_HOUSE"), QStringLiteral("CODE_PUBLISHING"), QStringLiteral("PUBLISHING_HOUSE"),
        QStringLiteral("G_T_PUBLISHING_HOUSE"), publishers,
        QStringLiteral("%1 || ' ' || %2 || IIF(:I >= 143, '-' || (:I / 143), '')")
            .arg(pick(publisherAdjectives, i), pick(publisherNouns, i)));
    const int authorBase = appendList(
        db, QStringLiteral("T_AUTORS"), QStringLiteral("CODE_AUTOR"), QStringLiteral("AUTOR"),
        QStringLiteral("G_T_AUTORS"), authors,
        QStringLiteral("%1 || ' ' || %2 || '. ' || %3 || '.'")
            .arg(pick(surnames, i), pick(firstInitials, QStringLiteral(":I * 7")),
                 pick(secondInitials, QStringLiteral(":I * 11 + :I / 19"))));
    const int headingBase = appendList(
        db, QStringLiteral("T_HEADING"), QStringLiteral("CODE_HEADING"), QStringLiteral("HEADING"),
        QStringLiteral("G_T_HEADING"), headings,
        QStringLiteral("%1 || ' ' || %2 || IIF(:I >= 221, ' ' || (:I / 221 + 1), '')")
            .arg(pick(fieldAdjectives, i), pick(fieldNouns, i)));
    const int seriesBase = appendList(
        db, QStringLiteral("T_SERIES"), QStringLiteral("CODE_SERIES"), QStringLiteral("SERIES"),
        QStringLiteral("G_T_SERIES"), series,
        QStringLiteral("%1 || IIF(:I >= 10, '. Выпуск ' || (:I / 10 + 1), '')").arg(pick(seriesNames, i)));
    const int subjectBase = appendList(
        db, QStringLiteral("T_PREDMET"), QStringLiteral("CODE_PREDMET"), QStringLiteral("PREDMET"),
        QStringLiteral("G_T_PREDMET"), subjects,
        QStringLiteral("%1 || ' ' || %2 || DECODE(:I / 221, 0, '', 1, ' (спецкурс)', ' (факультатив) ' || (:I / 221))")
            .arg(pick(fieldAdjectives, i), pick(fieldNouns, i)));
    const int signBase = appendList(
        db, QStringLiteral("T_AUTORS_SIGN"), QStringLiteral("CODE_AUTORS_SIGN"), QStringLiteral("AUTORS_SIGN"),
        QStringLiteral("G_T_AUTORS_SIGN"), signs,
        QStringLiteral("%1 || (10 + MOD(:I / %2, 90))").arg(pick(signLetters, i)).arg(std::size(signLetters)));
    lap("reference lists");

    // Books, numbered after every code in the catalogue, basket and archive.
    const int codeBase = intOf(db, QStringLiteral(
        "select max(C) from (select coalesce(max(CODE_BOOK), 0) C from T_BOOKS "
        "union all select coalesce(max(CODE_BOOK), 0) from T_BOOKS_BASK "
        "union all select coalesce(max(CODE_BOOK), 0) from T_BOOKS_ARXIV)"));
    const QString title = QStringLiteral("%1 || ' ' || %2 || ' ' || %3 || %4")
                              .arg(pick(titleHeads, i), pick(titleAdjectives, i), pick(titleNouns, i),
                                   pick(titleTails, i));
    forEachBook(db, books, codeBase, QStringLiteral(
        "    X = (20 + MOD(:I, 70)) || '.' || (100 + MOD(:I * 7, 900));\n"
        "    INSERT INTO T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_YEAR, AMOUNT_PAGES, CODE_ISSUE,\n"
        "        SUMMARY, NOTE, INDE_, PADDING_INDEX, CODE_AUTOR_SIGN, AMOUNT_VOLUMES, AMOUNT_COPIES, DATA)\n"
        "      VALUES (:CODE, %1, %2 + 1 + MOD(:I * 31 + 7, %3), %4, 48 + MOD(:I * 37, 913), %5,\n"
        "        IIF(MOD(:I, 3) = 0, 'Рассмотрены основные вопросы курса: ' || (5 + MOD(:I, 20)) || ' глав, задачи и упражнения.', NULL),\n"
        "        IIF(MOD(:I, 11) = 0, 'Гриф Минобрнауки России', NULL),\n"
        "        :X, :X || 'я73', %6 + 1 + MOD(:I * 11, %7), '1 т.', 1 + MOD(:I, 3),\n"
        "        CURRENT_TIMESTAMP - MOD(:I, 3650) - MOD(:I, 1440) / 1440.0);")
        .arg(title).arg(publisherBase).arg(publishers)
        .arg(pickCode(years, QStringLiteral(":I * 13")), pickCode(issues, i))
        .arg(signBase).arg(signs));
    lap("books");

    // About one and a half persons per book: mostly authors, the third an
    // editor, some second persons translators or compilers.
    forEachBook(db, books, codeBase, linksOfBook(
        QStringLiteral("DECODE(MOD(:I, 10), 0, 0, 5, 2, 6, 2, 7, 2, 8, 2, 9, 3, 1)"),
        QStringLiteral("INSERT INTO T_AUTORS_BOOK (CODE_BOOK, CODE_AUTOR, CODE_CATEGORY_AUT) VALUES (:CODE, "
                       "%1 + 1 + MOD(:I * 3 + :J * 7919, %2), "
                       "IIF(:J = 0, %3, IIF(:J = 2, %4, IIF(MOD(:I, 7) = 0, %6, IIF(MOD(:I, 13) = 0, %5, %3)))))")
            .arg(authorBase).arg(authors)
            .arg(categories[0]).arg(categories[1]).arg(categories[2]).arg(categories[3])));
    lap("persons");
    forEachBook(db, books, codeBase, linksOfBook(
        QStringLiteral("DECODE(MOD(:I, 5), 0, 0, 4, 2, 1)"),
        QStringLiteral("INSERT INTO T_BETW_HEADING (CODE_BOOK, CODE_HEADING) VALUES (:CODE, "
                       "%1 + 1 + MOD(:I * 5 + :J * 101, %2))").arg(headingBase).arg(headings)));
    lap("headings");
    forEachBook(db, books, codeBase, linksOfBook(
        QStringLiteral("MOD(:I, 2)"),
        QStringLiteral("INSERT INTO T_BETW_SERIES (CODE_BOOK, CODE_SERIES) VALUES (:CODE, "
                       "%1 + 1 + MOD(:I / 2, %2))").arg(seriesBase).arg(series)));
    lap("series");
    forEachBook(db, books, codeBase, linksOfBook(
        QStringLiteral("DECODE(MOD(:I, 4), 0, 0, 3, 2, 1)"),
        QStringLiteral("INSERT INTO T_BETW_PREDMET (CODE_BOOK, CODE_PREDMET) VALUES (:CODE, "
                       "%1 + 1 + MOD(:I * 7 + :J * 13, %2))").arg(subjectBase).arg(subjects)));
    lap("subjects");
    // Two numbers per book on average; the book code keeps them unique.
    forEachBook(db, books, codeBase, linksOfBook(
        QStringLiteral("1 + MOD(:I, 3)"),
        QStringLiteral("INSERT INTO T_BETW_INV_NUMBER (CODE_BOOK, INV_NUMBER) VALUES (:CODE, "
                       "'Г-' || LPAD(CAST(:CODE AS VARCHAR(10)), 8, '0') || '/' || (:J + 1))")));
    lap("inventory numbers");
}

} // namespace

namespace {
// Synthetic books are nobody's changes: the history triggers stand aside for
// the load's transaction (they honour this for the owner only). Run as a
// write, so the switch lands in the load's own transaction.
void suspendHistoryTriggers(dbkit::Database& db)
{
    dbkit::exec(db, QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'HISTORY_OFF', '1') from rdb$database"));
}
} // namespace

void generateBooks(dbkit::Database& db, int books, bool withFindIndex, const dbkit::CreateOptions* relaxWritesAs,
                   GenerateSteps* steps)
{
    Laps lap(steps);
    std::optional<UnforcedWrites> unforced;
    // The tool alone has the catalogue open: the book list's own indexes
    // (titles both ways, codes descending) are built after the load by a
    // sort each, not kept up title by title.
    std::optional<InactiveIndexes> inactive;
    if (relaxWritesAs) {
        unforced.emplace(db.databaseName(), *relaxWritesAs);
        inactive.emplace(db, QStringList{QStringLiteral("T_BOOKS")});
    }
    lap("forced writes off, book indexes off");
    inOneTransaction(db, [&] {
        // Indexing book by book in triggers would cost more than the load;
        // the index is rebuilt in bulk before the rows are committed.
        data::suspendFindIndexTriggers(db);
        suspendHistoryTriggers(db);
        generate(db, std::max(0, books), lap);
        if (withFindIndex)
            data::rebuildFindIndex(db);
        lap("quick-find index");
        data::recomputeIndexStatistics(db);
        lap("index statistics");
    });
    lap("commit");
    if (inactive)
        inactive->activate();
    lap("book indexes built");
    unforced.reset();
    lap("forced writes on");
}

void createGeneratedCatalogue(const QString& name, int books)
{
    data::createCatalogue(name);
    dbkit::Session session(name);
    const dbkit::CreateOptions owner;
    generateBooks(session.database(), books, true, &owner);
}

} // namespace admin
