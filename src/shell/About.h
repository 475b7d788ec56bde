#pragma once
// The About box: the product's picture, name and version. A new one is made
// for every command and shown modally.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    QFrame* Panel1;
    QLabel* Image1;
    QLabel* ProductName;
    QLabel* Version;
    QPushButton* OKButton;
};

// The most recently created About box.
extern TAboutBox* AboutBox;
