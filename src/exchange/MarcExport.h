#pragma once
// "Экспорт MARC": the book list as it stands (the whole catalogue, or what
// the last search or filter left in it) written as MARC 21 or RUSMARC, in
// UTF-8. A failed or stopped export leaves no half-written file behind.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfMarcExport : public QDialog {
    Q_OBJECT
public:
    explicit TfMarcExport(QWidget* parent = nullptr);

    QLabel* lCount;
    QLineEdit* eFile;
    QPushButton* bBrowse;
    QComboBox* cbFormat;
    QComboBox* cbScheme;
    QPushButton* bExport;
    QPushButton* bClose;
    QLabel* lResult;

    void bBrowseClick();
    void bExportClick();
};
