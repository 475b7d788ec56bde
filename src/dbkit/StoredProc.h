#pragma once
// A call of an executable stored procedure: "EXECUTE PROCEDURE name(?,...)",
// inputs bound in the procedure's declared order, outputs read back by name.
// Not a dataset: it has no rows to browse.

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>

namespace dbkit {

class Database;

class StoredProc : public QObject {
    Q_OBJECT
public:
    explicit StoredProc(QObject* parent = nullptr);

    Database* database() const { return m_database; }
    void setDatabase(Database* database) { m_database = database; }
    QString procName() const { return m_procName; }
    void setProcName(const QString& name);

    // Reads the parameter lists from the database (execProc() does it when
    // needed). Throws Error for an unknown procedure.
    void prepare();
    QStringList inputNames() const { return m_inputs; }
    QStringList outputNames() const { return m_outputs; }

    // Input values by name (case-insensitive); unset inputs bind null.
    void setParam(const QString& name, const QVariant& value);
    // An output of the last execProc(), or an input's value; null if unknown.
    QVariant param(const QString& name) const;
    QVariant output(const QString& name) const { return param(name); }

    // Executes the procedure and reads its outputs. The call counts as a
    // completed write (Transaction::writeCompleted). Throws Error.
    void execProc();

private:
    Database* m_database = nullptr;
    QString m_procName;
    bool m_prepared = false;
    QStringList m_inputs;
    QStringList m_outputs;
    QHash<QString, QVariant> m_inputValues;   // upper-cased names
    QHash<QString, QVariant> m_outputValues;
};

} // namespace dbkit
