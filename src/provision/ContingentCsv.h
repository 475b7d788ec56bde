#pragma once
// Students from the university office's lists: a CSV file with one row per
// speciality, course and form of study — speciality (its code or its name),
// course, form, count — separated by ";" or ",". A first row of captions is
// skipped. Each bad row is reported by its line number and left out; the
// good rows are written together, replacing the counts they name.

#include <QList>
#include <QString>
#include <QStringList>

namespace dbkit {
class Database;
}

namespace provision {

struct ContingentLine {
    int line = 0;          // 1-based line of the file
    QString speciality;    // as written: a code or a name
    int course = 0;
    QString form;
    int students = 0;
};

struct ParsedContingent {
    QList<ContingentLine> lines;
    QStringList errors;    // "Строка 4: курс должен быть числом от 1 до 6"
};

// Pure: splits and checks the rows; the specialities are found later.
ParsedContingent parseContingentCsv(const QString& text);

struct ContingentImport {
    int written = 0;
    QStringList errors;
};

// Parses `text`, finds each speciality by code or by name (ignoring case),
// and writes the rows for `academicYear` in one unit. Throws dbkit::Error
// for a failure of the database itself (nothing is written then).
ContingentImport importContingent(dbkit::Database* database, const QString& academicYear, const QString& text);

} // namespace provision
