#pragma once
// "Серверы": the list of other libraries' catalogues the search offers, kept
// in the workstation's settings.

#include "copycat/Server.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

class TfServers : public QDialog {
    Q_OBJECT
public:
    TfServers(const QList<copycat::Server>& servers, QWidget* parent = nullptr);

    QTableWidget* grServers;
    QPushButton* bAdd;
    QPushButton* bDelete;
    QPushButton* bOk;
    QPushButton* bCancel;

    // The rows as servers; rows without an address are left out.
    QList<copycat::Server> servers() const;

    void bAddClick();
    void bDeleteClick();

private:
    void addRow(const copycat::Server& server);
};
