#pragma once
// The first start of an installed program, with no configuration yet: rather
// than an error, three ways to a catalogue — a demo catalogue made on the
// spot, a catalogue file on this computer, or a catalogue on a server. The
// choice becomes the configuration's first line.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfFirstStart : public QDialog {
    Q_OBJECT
public:
    // `programDir` receives shelfwise.ini (and the demo catalogue);
    // `adminTool` is the shelfwise-admin that makes the demo.
    TfFirstStart(const QString& programDir, const QString& adminTool, QWidget* parent = nullptr);

    // The database name chosen, once the dialog was accepted.
    QString databaseName() const { return m_database; }

    QPushButton* bDemo = nullptr;
    QPushButton* bOpen = nullptr;
    QLineEdit* eServer = nullptr;
    QLineEdit* ePath = nullptr;
    QPushButton* bConnect = nullptr;

    void bDemoClick();
    void bOpenClick();
    void bConnectClick();

private:
    void choose(const QString& database);

    QString m_programDir;
    QString m_adminTool;
    QString m_database;
};
