/*
 * Edits the list of servers in a grid, one row per server. addRow() turns a Server into two text
 * cells and three cell widgets, and servers() reads them back by the same columns, so the two must
 * change together. The dialog saves nothing itself: its buttons only set the dialog result, and
 * the caller collects the rows through servers().
 */
#include "exchange/ServerList.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using copycat::Protocol;
using copycat::Server;

namespace {
// The grid's column order. The header labels in the constructor follow it, and ColumnCount must
// stay last because it sizes the grid.
enum Column { Name, Address, ProtocolColumn, Syntax, Timeout, ColumnCount };
}

TfServers::TfServers(const QList<Server>& servers, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fServers"));
    setWindowTitle(QStringLiteral("Серверы других библиотек"));
    grServers = new QTableWidget(0, ColumnCount, this);
    grServers->setHorizontalHeaderLabels({QStringLiteral("Название"), QStringLiteral("Адрес (узел:порт/база)"),
                                          QStringLiteral("Протокол"), QStringLiteral("Синтаксис"),
                                          QStringLiteral("Ожидание, с")});
    grServers->horizontalHeader()->setSectionResizeMode(Name, QHeaderView::Stretch);
    grServers->horizontalHeader()->setSectionResizeMode(Address, QHeaderView::Stretch);
    grServers->verticalHeader()->hide();
    grServers->setColumnWidth(ProtocolColumn, 100);
    grServers->setColumnWidth(Syntax, 110);
    grServers->setColumnWidth(Timeout, 110);
    // Typing into a chosen cell edits it, as in the program's own grids.
    grServers->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);
    bAdd = new QPushButton(QStringLiteral("Добавить"), this);
    bDelete = new QPushButton(QStringLiteral("Удалить"), this);
    bOk = new QPushButton(QStringLiteral("OK"), this);
    bCancel = new QPushButton(QStringLiteral("Отмена"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bAdd);
    buttons->addWidget(bDelete);
    buttons->addStretch(1);
    buttons->addWidget(bOk);
    buttons->addWidget(bCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grServers, 1);
    layout->addLayout(buttons);
    resize(820, 300);
    for (const Server& s : servers)
        addRow(s);
    // Enter is "OK", never another "Новый сервер".
    for (QPushButton* b : {bAdd, bDelete, bCancel})
        b->setAutoDefault(false);
    bOk->setDefault(true);
    connect(bAdd, &QPushButton::clicked, this, &TfServers::bAddClick);
    connect(bDelete, &QPushButton::clicked, this, &TfServers::bDeleteClick);
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Appends a row with all three cell widgets in place. servers() casts and uses them without a null
// check, so rows must not be added any other way.
void TfServers::addRow(const Server& s)
{
    const int row = grServers->rowCount();
    grServers->insertRow(row);
    grServers->setItem(row, Name, new QTableWidgetItem(s.name));
    grServers->setItem(row, Address, new QTableWidgetItem(s.address));
    auto* protocol = new QComboBox;
    protocol->addItems({QStringLiteral("Z39.50"), QStringLiteral("SRU")});
    // The index carries the meaning: 0 is Z39.50 and 1 is SRU, and servers() tests for 1.
    protocol->setCurrentIndex(s.protocol == Protocol::Sru ? 1 : 0);
    grServers->setCellWidget(row, ProtocolColumn, protocol);
    auto* syntax = new QComboBox;
    syntax->addItems({QStringLiteral("usmarc"), QStringLiteral("unimarc"), QStringLiteral("rusmarc")});
    // The box is not editable, so a syntax outside its list changes nothing and the first entry,
    // usmarc, stays selected and is what servers() returns.
    syntax->setCurrentText(s.syntax);
    grServers->setCellWidget(row, Syntax, syntax);
    auto* timeout = new QSpinBox;
    // The range comes before the value: a spin box starts with a maximum of 99 and would cut 120
    // down to it. Values outside 1 to 300 are clamped, so 0 becomes 1.
    timeout->setRange(1, 300);
    timeout->setValue(s.timeoutSeconds);
    grServers->setCellWidget(row, Timeout, timeout);
}

void TfServers::bAddClick()
{
    addRow(Server{QStringLiteral("Новый сервер"), QString(), Protocol::Z3950, QStringLiteral("usmarc"), 15});
    // Opens the new row's address cell for typing, since a row left without an address is dropped
    // by servers().
    grServers->setCurrentCell(grServers->rowCount() - 1, Address);
    grServers->setFocus();
    grServers->editItem(grServers->currentItem());
}

void TfServers::bDeleteClick()
{
    // currentRow() is -1 when no cell is current, for instance in an empty grid.
    if (grServers->currentRow() >= 0)
        grServers->removeRow(grServers->currentRow());
}

QList<Server> TfServers::servers() const
{
    QList<Server> list;
    for (int row = 0; row < grServers->rowCount(); ++row) {
        Server s;
        // A cell may have no item, which reads as an empty string.
        s.name = grServers->item(row, Name) ? grServers->item(row, Name)->text().trimmed() : QString();
        s.address = grServers->item(row, Address) ? grServers->item(row, Address)->text().trimmed() : QString();
        s.protocol = static_cast<QComboBox*>(grServers->cellWidget(row, ProtocolColumn))->currentIndex() == 1
                         ? Protocol::Sru
                         : Protocol::Z3950;
        s.syntax = static_cast<QComboBox*>(grServers->cellWidget(row, Syntax))->currentText();
        s.timeoutSeconds = static_cast<QSpinBox*>(grServers->cellWidget(row, Timeout))->value();
        // A nameless server takes its address as its name. This runs before the address check, so
        // a row with both empty is still left out.
        if (s.name.isEmpty())
            s.name = s.address;
        if (!s.address.isEmpty())
            list << s;
    }
    return list;
}
