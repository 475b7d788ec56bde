/*
 * Supplies complete T_BOOKS selects for the faculty window; only booksOfSubject composes its text,
 * and the int it pastes through QString::number needs no quoting.
 */
#include "data/FacultyStatements.h"

namespace data {

const QString kNoBooks = QStringLiteral("select * from t_books where code_book = 999999999999");
const QString kFacultyAllBooks = QStringLiteral("select * from t_books ");
const QString kFacultyUnfiltered = QStringLiteral("SELECT * FROM t_books ");

QString booksOfSubject(int codePredmet)
{
    return QStringLiteral("select * from t_books where  code_book in (select code_book from t_betw_predmet  where code_predmet = ")
        + QString::number(codePredmet) + QLatin1Char(')');
}

} // namespace data
