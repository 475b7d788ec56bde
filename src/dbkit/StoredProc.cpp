/*
 * Builds and runs an EXECUTE PROCEDURE call from the parameter names the metadata lists.
 * execProc() goes through prepare(), which looks the procedure up once per name, binds one value
 * per declared input and keeps the returned row by upper-cased column name for param(). Inputs and
 * outputs live in separate hashes, so a call does not overwrite the values set for the next one.
 */
#include "dbkit/StoredProc.h"

#include "dbkit/Metadata.h"

#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/SqlExec.h"
#include "dbkit/Transaction.h"

namespace dbkit {

StoredProc::StoredProc(QObject* parent) : QObject(parent) {}

// Input values survive a change of name; only what came from the old procedure is dropped.
void StoredProc::setProcName(const QString& name)
{
    m_procName = name;
    m_prepared = false;
    m_inputs.clear();
    m_outputs.clear();
    m_outputValues.clear();
}

void StoredProc::prepare()
{
    if (m_prepared)
        return;
    const QString name = metadata::storedName(m_procName);
    const metadata::ProcedureInfo info = metadata::procedure(m_database, name);
    if (!info.exists)
        throw Error(QStringLiteral("Процедура '%1' не найдена").arg(m_procName));
    m_inputs = info.inputs;
    m_outputs = info.outputs;
    m_prepared = true;
}

void StoredProc::setParam(const QString& name, const QVariant& value)
{
    m_inputValues.insert(name.toUpper(), value);
}

QVariant StoredProc::param(const QString& name) const
{
    const QString key = name.toUpper();
    // After a run an output hides an input of the same name.
    if (m_outputValues.contains(key))
        return m_outputValues.value(key);
    return m_inputValues.value(key);
}

void StoredProc::execProc()
{
    prepare();
    QString sql = QStringLiteral("EXECUTE PROCEDURE ") + metadata::quotedName(metadata::storedName(m_procName));
    QList<QVariant> bound;
    if (!m_inputs.isEmpty()) {
        // Two inputs give "(?, ?)"; a procedure without inputs is called without parentheses.
        QStringList marks;
        for (const QString& input : std::as_const(m_inputs)) {
            marks << QStringLiteral("?");
            bound << m_inputValues.value(input.toUpper());
        }
        sql += QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    const auto result = sqlexec::run(m_database, sql, bound);
    m_outputValues.clear();
    if (result->next()) {
        const QList<QVariant>& row = result->row();
        for (int i = 0; i < result->columns().size(); ++i)
            m_outputValues.insert(result->columns()[i].name.toUpper(), row[i]);
    }
    m_database->transaction()->writeCompleted();
}

} // namespace dbkit
