/*
 * Turns the text of a contingent list into rows of T_CONTINGENT for one academic year, keeping a
 * message for each row it turns down. Control runs from importContingent to parseContingentCsv,
 * which cuts the text into lines, has splitRow cut the fields and checks them without touching the
 * database. The import then loads the specialities into two hashes, looks each parsed line up in
 * them and writes the matches inside one dbkit::Operation. Messages from both stages share one
 * list, sorted by line number at the end.
 */
#include "provision/ContingentCsv.h"

#include "dbkit/Database.h"
#include "dbkit/Field.h"
#include "dbkit/Operation.h"
#include "dbkit/Query.h"

#include <QHash>

namespace provision {

namespace {

// Walks the row once with one flag for being inside quotes. With ";" as separator, "a;b"; 1 gives
// the fields a;b and 1. Quoted fields are trimmed too.
QStringList splitRow(const QString& row, QChar separator)
{
    // Quoted fields may hold the separator; "" inside quotes is one quote.
    QStringList fields;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < row.size(); ++i) {
        const QChar c = row[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Looking one character ahead tells a doubled quote from a closing one; the extra
                // ++i steps over the second quote, which would otherwise end the field.
                if (i + 1 < row.size() && row[i + 1] == QLatin1Char('"')) {
                    current += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == separator) {
            fields << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    // No separator follows the last field, so it is added here; a row ending in a separator thus
    // yields one more, empty field.
    fields << current.trimmed();
    return fields;
}

// The number must stay the second word with a colon after it, because importContingent sorts by
// it. The text is put in last, so a "%1" inside a user's field is not taken for a place marker.
QString error(int line, const QString& text)
{
    return QStringLiteral("Строка %1: %2").arg(line).arg(text);
}

} // namespace

ParsedContingent parseContingentCsv(const QString& text)
{
    ParsedContingent result;
    QString body = text;
    // Left in place, the byte order mark would become part of the first field, and a speciality
    // there would not be found.
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    const QStringList rows = body.split(QLatin1Char('\n'));
    // The office's spreadsheets write ";" where the decimal comma is ","; a
    // file without ";" is comma separated.
    const QChar separator = body.contains(QLatin1Char(';')) ? QLatin1Char(';') : QLatin1Char(',');
    bool first = true;
    for (int i = 0; i < rows.size(); ++i) {
        const QString row = QString(rows[i]).remove(QLatin1Char('\r'));
        const int line = i + 1;
        if (row.trimmed().isEmpty())
            continue;
        const QStringList f = splitRow(row, separator);
        const bool wasFirst = first;
        // Blank lines do not reach this point, so captions may follow them, yet they still count
        // in the line numbers.
        first = false;
        bool courseOk = false, countOk = false;
        // value() gives an empty string for a field that is absent, so a short row reaches the
        // size check below instead of reading past the list.
        const int course = f.value(1).toInt(&courseOk);
        const int students = f.value(3).toInt(&countOk);
        // Both numbers must fail for a row to pass as captions: a first row with course "1" and
        // count "abc" is data and gets reported.
        if (wasFirst && !courseOk && !countOk)
            continue; // the captions
        if (f.size() != 4) {
            result.errors << error(line, QStringLiteral("нужно четыре поля (специальность; курс; форма обучения; "
                                                        "число студентов), а их %1").arg(f.size()));
            continue;
        }
        if (f[0].isEmpty()) {
            result.errors << error(line, QStringLiteral("не указана специальность"));
            continue;
        }
        if (!courseOk || course < 1 || course > 6) {
            result.errors << error(line, QStringLiteral("курс должен быть числом от 1 до 6, а указано «%1»").arg(f[1]));
            continue;
        }
        if (f[2].isEmpty() || f[2].size() > 20) {
            result.errors << error(line, QStringLiteral("форма обучения должна быть указана (до 20 знаков)"));
            continue;
        }
        if (!countOk || students < 0) {
            result.errors << error(line, QStringLiteral("число студентов должно быть целым неотрицательным, "
                                                        "а указано «%1»").arg(f[3]));
            continue;
        }
        // The form is lowercased because it is part of the key the import matches on: "Очная" and
        // "очная" must meet in one record.
        result.lines << ContingentLine{line, f[0], course, f[2].toLower(), students};
    }
    return result;
}

ContingentImport importContingent(dbkit::Database* database, const QString& academicYear, const QString& text)
{
    ParsedContingent parsed = parseContingentCsv(text);
    ContingentImport result;
    result.errors = parsed.errors;

    QHash<int, int> byCode;
    QHash<QString, int> byName;
    {
        dbkit::Query q;
        q.setDatabase(database);
        q.setSql(QStringLiteral("SELECT CODE_SPETHIA, SPETHIAL FROM T_SPETHIAL"));
        q.open();
        for (; !q.eof(); q.next()) {
            const int code = q.field(QStringLiteral("CODE_SPETHIA"))->asInt();
            byCode.insert(code, code);
            byName.insert(q.field(QStringLiteral("SPETHIAL"))->asString().trimmed().toUpper(), code);
        }
        q.close();
    }

    dbkit::Operation unit(*database->transaction());
    for (const ContingentLine& l : parsed.lines) {
        bool numeric = false;
        const int asCode = l.speciality.toInt(&numeric);
        const auto name = byName.constFind(l.speciality.toUpper());
        // The name is tried before the number, so a speciality whose name is all digits wins over
        // one with that code. 0 stands for "not found".
        int code = 0;
        if (name != byName.constEnd())
            code = *name;
        else if (numeric && byCode.contains(asCode))
            code = asCode;
        if (code == 0) {
            result.errors << error(l.line, QStringLiteral("специальность «%1» не найдена").arg(l.speciality));
            continue;
        }
        // A later row with the same speciality, course and form overwrites the earlier one, and
        // both add to `written`.
        dbkit::Query q;
        q.setDatabase(database);
        q.setSql(QStringLiteral(
            "UPDATE OR INSERT INTO T_CONTINGENT (ACADEMIC_YEAR, CODE_SPETHIA, COURSE, STUDY_FORM, STUDENTS)"
            " VALUES (:year, :spethia, :course, :form, :students)"
            " MATCHING (ACADEMIC_YEAR, CODE_SPETHIA, COURSE, STUDY_FORM)"));
        q.setParam(QStringLiteral("year"), academicYear);
        q.setParam(QStringLiteral("spethia"), code);
        q.setParam(QStringLiteral("course"), l.course);
        q.setParam(QStringLiteral("form"), l.form);
        q.setParam(QStringLiteral("students"), l.students);
        q.execSql();
        ++result.written;
    }
    unit.commit();
    // Sorts by number, not text: "Строка 12: …" gives "12:", then 12, which comes after 4.
    std::sort(result.errors.begin(), result.errors.end(), [](const QString& a, const QString& b) {
        return a.section(QLatin1Char(' '), 1, 1).remove(QLatin1Char(':')).toInt() <
               b.section(QLatin1Char(' '), 1, 1).remove(QLatin1Char(':')).toInt();
    });
    return result;
}

} // namespace provision
