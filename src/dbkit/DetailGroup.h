#pragma once
// Detail tables of one master that follow its moves together. When the
// master moves, the rows of every detail come back from one statement: the
// details' own selects joined by UNION ALL, each row tagged with its
// detail, each detail's columns in columns of their own (the others' cast
// nulls of the same type), so every detail gets exactly the rows, order and
// column types its own select would give. Across a network a statement is
// a request and an answer: the five lists of a book cost one instead of
// five.
//
// Only a move of the master, and details opened one after another, are
// answered so: a detail refreshed or re-read by itself runs its own
// select, and rows read together are handed once, to the detail they
// belong to, before control returns to the event loop, before any
// statement writes and within half a second. A detail's rows are read
// whole (detail lists of one master row are short). Should the server
// refuse the joined statement, each detail reads on its own.
//
// A look-up field of a detail whose list is keyed (ListLookup) can have its
// list's row joined in: the entries the moved-to rows name then come with
// them, and showing them asks nothing more.

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <memory>

namespace dbkit {

class Table;

namespace sqlexec {
class Result;
}

class DetailGroup : public QObject {
    Q_OBJECT
public:
    explicit DetailGroup(QObject* parent = nullptr);
    ~DetailGroup() override;

    // Adds a detail (a Table with a master source and detail fields). A
    // table belongs to one group at most; it leaves it when destroyed.
    void add(Table* table);
    QList<Table*> tables() const;

    // The entries of the look-up field `lookupField` of `table` (its list
    // keyed by a ListLookup, its key one column of `table`) are read with
    // the rows of `table`, and kept by that look-up.
    void joinLookup(Table* table, const QString& lookupField);

    // Statements run for moves so far (tests and benchmarks compare it
    // with the moves).
    int statementsRun() const { return m_runs; }

private:
    friend class Table;
    // The rows of `table` for the master key `key`, when `table` follows a
    // move of its master; nullptr when it is to read them itself.
    std::unique_ptr<sqlexec::Result> rowsFor(Table* table, const QVariantList& key);
    // Rows read and not yet handed are dropped (a detail read on its own).
    void forget();
    void run(Table* asking, const QVariantList& key);
    void remove(Table* table);

    struct Join {
        QPointer<Table> table;
        QString lookupField;
    };
    struct Pending;
    QList<QPointer<Table>> m_tables;
    QList<Join> m_joins;
    std::vector<std::unique_ptr<Pending>> m_pending;
    QVariantList m_key;
    qint64 m_executions = 0;  // statements executed by the time they were read
    // Rows older than this are read again, should no event loop drop them.
    static constexpr int kFreshMs = 500;
    QElapsedTimer m_readAt;
    bool m_refused = false;  // the server refused the joined statement
    bool m_forgetQueued = false;
    int m_runs = 0;
};

} // namespace dbkit
