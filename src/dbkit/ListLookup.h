#pragma once
// Entries of a long reference list found without reading the list: the row
// of one key, and the entries whose text starts with what was typed. A list
// of two hundred thousand authors then costs a look-up field or a look-up box
// one keyed statement per key shown, not the whole list.
//
// Lives as a child of the list dataset (ListLookup::of finds it); whoever
// builds the list (the data module) names its table, columns and the
// condition of the list's statement, so an entry the list leaves out (a list
// narrowed by a pattern) is left out here too; the condition's parameters
// take the list query's values. Rows come from the table in the dataset's
// transaction. Answers are kept until the list changes (reopened, refreshed,
// a row posted, inserted or deleted).

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace dbkit {

class Dataset;

class ListLookup : public QObject {
    Q_OBJECT
public:
    // `keyColumn` and `textColumn` as statements write them (a reserved word
    // quoted); `keyField` / `textField` as the dataset names them. Search is
    // offered for text columns only (`textIsString`). `condition` is the
    // list statement's WHERE condition (named parameters allowed), empty for none.
    ListLookup(Dataset* list, const QString& table, const QString& keyColumn, const QString& textColumn,
               const QString& keyField, const QString& textField, bool textIsString = true,
               const QString& condition = {});

    // The look-up of `list`, or nullptr.
    static ListLookup* of(const Dataset* list);

    // Who asks: one entry at a time (a box, a typed name), or a key for
    // each row of a dataset being shown or walked (a look-up field).
    enum class Asking { OneEntry, EachRow };
    // Whether to ask the look-up of `list` or read the list itself: the
    // look-up that answers for its one key field `keyFields` (and, when
    // `textField` is named, finds entries by that text), or nullptr when
    // the list is to be read. A list that is closed, read whole already,
    // has no look-up or one keyed by another field is read; so is one whose
    // look-up was asked for so many rows that reading the list is cheaper,
    // but only by those asking for each row: a box searching a long list
    // goes on searching it.
    static ListLookup* answering(const Dataset* list, const QStringList& keyFields,
                                 const QString& textField = {}, Asking asking = Asking::OneEntry);

    Dataset* list() const { return m_list; }
    const QString& keyField() const { return m_keyField; }
    const QString& textField() const { return m_textField; }
    bool canSearch() const { return m_textIsString; }

    // Whether an entry with `key` exists; its field `fieldName` (as the
    // dataset names it; null when there is no such entry or field). Throws
    // Error on a failed statement.
    bool contains(const QVariant& key);
    // Whether the entry of `key` (or its absence) is known without asking.
    bool knows(const QVariant& key) const;
    // Asks for the entries of every key not yet known in as few statements
    // as it takes (kBatch keys each): a grid showing a page of rows asks
    // once, not once a row.
    void prefetch(const QVariantList& keys);
    static constexpr int kBatch = 64;
    QVariant value(const QVariant& key, const QString& fieldName);

    struct Entry {
        QVariant key;
        QString text;
    };
    // Up to `limit` entries whose text starts with `prefix`, in text order,
    // the typed letters matched as typed, with a capital first
    // letter, in small letters after it, or all in capitals, so "пуш" finds
    // "Пушкин". Each variant is an index range of the text column. Empty when
    // the list cannot be searched.
    QList<Entry> startingWith(const QString& prefix, int limit);
    // Up to `limit` entries from `text` on (text equal or after), in text
    // order: the list dropped down at an entry whose row is not read.
    QList<Entry> from(const QString& text, int limit);

    // True once so many keys were asked since the list was last read from
    // its start that reading it whole is cheaper (a report or a filter walking
    // many rows): look-up fields then go back to the list's own rows.
    bool askedTooOften() const { return m_asked > kAskedBeforeReading; }

    // Drops every kept answer (the list changed).
    void forget();

    // For a statement that reads the entries its rows name along with them
    // (see DetailGroup): the list's rows as a derived table, "(select *
    // from table where condition)", the condition's values appended to
    // `bound`; the table and key column as statements write them.
    QString rowsTable(QList<QVariant>& bound) const;
    const QString& table() const { return m_table; }
    const QString& keyColumn() const { return m_keyColumn; }
    // The entry of `key` as such a statement read it: `fields` (as the
    // table names its columns) and their `values`; no fields: there is no
    // such entry in the list.
    void remember(const QVariant& key, const QStringList& fields, const QList<QVariant>& values);

private:
    using Row = QHash<QString, QVariant>;  // upper-cased field name -> value
    const Row* row(const QVariant& key);
    QList<Entry> merged(const QString& sql, const QStringList& variants, int limit);
    // The condition's parameter values, after `first`.
    QList<QVariant> bound(QList<QVariant> first) const;
    static QString keyText(const QVariant& key);

    Dataset* m_list;
    QString m_byKeySql;
    QString m_table;
    QString m_keyColumn;
    QString m_also;
    QString m_condition;  // positional, empty for none
    QString m_searchSql;
    QString m_fromSql;
    QStringList m_conditionParams;
    QString m_keyField;
    QString m_textField;
    bool m_textIsString;
    QHash<QString, Row> m_rows;  // keyText -> row; an empty row: no such entry
    // About a list of this many rows read whole costs as much as asking
    // this many keys one at a time.
    static constexpr int kAskedBeforeReading = 2000;
    int m_asked = 0;
};

} // namespace dbkit
