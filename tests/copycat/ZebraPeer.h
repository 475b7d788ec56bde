#pragma once
// A real Z39.50/SRU server for the tests: Zebra on loopback with the records
// a suite chooses, started and stopped (by its pid) through
// scripts/zebra-peer.sh.

#include <QProcess>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class ZebraPeer {
public:
    ~ZebraPeer() { stop(); }

    // Indexes `records` (MARCXML, or MARC-8 ISO 2709 such as the samples)
    // and starts the server; false, with the script's words in `error`, if not.
    bool start(const QStringList& records, QString* error)
    {
        m_state = m_dir.filePath(QStringLiteral("state"));
        QProcess p;
        p.start(QStringLiteral(SHELFWISE_ZEBRA_SCRIPT),
                QStringList{QStringLiteral("start"), m_state, m_dir.filePath(QStringLiteral("zebra"))} + records);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            *error = QString::fromLocal8Bit(p.readAllStandardError());
            return false;
        }
        QSettings state(m_state, QSettings::IniFormat);
        m_port = state.value(QStringLiteral("PORT")).toInt();
        return m_port > 0;
    }
    void stop()
    {
        if (m_port == 0)
            return;
        QProcess::execute(QStringLiteral(SHELFWISE_ZEBRA_SCRIPT), {QStringLiteral("stop"), m_state});
        m_port = 0;
    }
    int port() const { return m_port; }
    QString address(const QString& database = QStringLiteral("Default")) const
    {
        return QStringLiteral("127.0.0.1:%1/%2").arg(m_port).arg(database);
    }
    QString directory() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_state;
    int m_port = 0;
};
