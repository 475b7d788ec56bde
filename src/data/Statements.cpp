#include "data/Statements.h"

namespace data {

const QStringList kToBasket = {
    QStringLiteral("INSERT INTO t_books_bask  select CODE_BOOK,name_book,code_publishing,code_year,amount_pages,code_issue,photo,summary,note,inde_,padding_index,code_autor_sign,amount_volumes,amount_copies,data,name_dir from t_books where code_book = "),
    QStringLiteral("INSERT INTO t_autors_book_bask select CODE_BOOK,CODE_AUTOR,CODE_CATEGORY_AUT from t_autors_book where code_book = "),
    QStringLiteral("INSERT INTO t_betw_heading_bask select CODE_BOOK,CODE_HEADING from t_betw_heading where code_book = "),
    QStringLiteral("INSERT INTO t_betw_inv_number_bask select CODE_BOOK,INV_NUMBER from t_betw_inv_number where code_book = "),
    QStringLiteral("INSERT INTO t_betw_predmet_bask select CODE_BOOK,CODE_PREDMET from t_betw_predmet where code_book = "),
    QStringLiteral("INSERT INTO t_betw_series_bask select CODE_BOOK,CODE_SERIES from t_betw_series where code_book = "),
};

const QStringList kToArchive = {
    QStringLiteral("INSERT INTO t_books_arxiv select CODE_BOOK,name_book,code_publishing,code_year,amount_pages,code_issue,photo,summary,note,inde_,padding_index,code_autor_sign,amount_volumes,amount_copies,data,name_dir from t_books where code_book = "),
    QStringLiteral("INSERT INTO t_autors_book_arxiv select CODE_BOOK,CODE_AUTOR,CODE_CATEGORY_AUT from t_autors_book where code_book = "),
    QStringLiteral("INSERT INTO t_betw_heading_arxiv select CODE_BOOK,CODE_HEADING from t_betw_heading where code_book = "),
    QStringLiteral("INSERT INTO t_betw_inv_number_arxiv select CODE_BOOK,INV_NUMBER from t_betw_inv_number where code_book = "),
    QStringLiteral("INSERT INTO t_betw_predmet_arxiv select CODE_BOOK,CODE_PREDMET from t_betw_predmet where code_book = "),
    QStringLiteral("INSERT INTO t_betw_series_arxiv select CODE_BOOK,CODE_SERIES from t_betw_series where code_book = "),
};

const QStringList kFromBasket = {
    QStringLiteral("INSERT INTO t_books select CODE_BOOK,name_book,code_publishing,code_year,amount_pages,code_issue,photo,summary,note,inde_,padding_index,code_autor_sign,amount_volumes,amount_copies,data,name_dir from t_books_bask where code_book = "),
    QStringLiteral("INSERT INTO t_autors_book select CODE_BOOK,CODE_AUTOR,CODE_CATEGORY_AUT from t_autors_book_bask where code_book = "),
    QStringLiteral("INSERT INTO t_betw_heading select CODE_BOOK,CODE_HEADING from t_betw_heading_bask where code_book = "),
    QStringLiteral("INSERT INTO t_betw_inv_number select CODE_BOOK,INV_NUMBER from t_betw_inv_number_bask where code_book = "),
    QStringLiteral("INSERT INTO t_betw_predmet select CODE_BOOK,CODE_PREDMET from t_betw_predmet_bask where code_book = "),
    QStringLiteral("INSERT INTO t_betw_series select CODE_BOOK,CODE_SERIES from t_betw_series_bask where code_book = "),
    QStringLiteral("DELETE from t_books_bask where code_book = "),
};

QString intoRegistrationBook(int code)
{
    return QStringLiteral("INSERT into INVENT_BOOK (CODE_BOOK) VALUES(") + QString::number(code) + QLatin1Char(')');
}

QString intoInventoryBook(int code)
{
    return QStringLiteral("INSERT INTO INVENT_BOOK(CODE_BOOK,INV_NUMBER) select CODE_BOOK,INV_NUMBER from "
                          "t_betw_inv_number where code_book = ")
        + QString::number(code);
}

QStringList forBook(const QStringList& statements, int code)
{
    QStringList result;
    result.reserve(statements.size());
    for (const QString& s : statements)
        result << s + QString::number(code);
    return result;
}

} // namespace data
