#pragma once
// Writing whole records of the demo: a book row and its five lists into the
// catalogue, the basket or the archive, which differ only in table suffix
// (and the archive's heading column, spelled with a zero).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace dbkit {
class Database;
}

namespace admin {

// One record with its lists. A zero code or an empty text is stored as null.
struct BookPlan {
    int code = 0;
    QString name;
    int publisher = 0;
    int year = 0;
    int pages = 0;
    int issue = 0;
    QByteArray photo;
    QString summary;
    QString note;
    QString index;
    QString paddingIndex;
    int sign = 0;
    QString volumes;
    int copies = 0;
    QDateTime entered;
    QList<std::pair<int, int>> persons;  // author, category
    QList<int> headings;
    QList<int> series;
    QList<int> subjects;
    QStringList inventory;
};

class BookWriter {
public:
    // `suffix` is "", "_BASK" or "_ARXIV".
    BookWriter(dbkit::Database& db, const QString& suffix);

    void write(const BookPlan& book);

private:
    dbkit::Database& m_db;
    // Statement texts: the attachment prepares each once.
    QString m_book, m_person, m_heading, m_series, m_subject, m_inventory;
};

} // namespace admin
