#pragma once
// "Импорт MARC": a file of MARC 21 or RUSMARC records into the catalogue
// through the program's connection, the admin tool's way (index triggers off,
// one rebuild at the end). The import shows its progress and can be stopped;
// records already entered stay, whole, and the report says how many. At the
// first record the catalogue already holds the window asks, once for the
// whole file, whether to enter such records again. The report lists every
// record that was skipped and why, and every value cut or mended.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfMarcImport : public QDialog {
    Q_OBJECT
public:
    explicit TfMarcImport(QWidget* parent = nullptr);

    QLineEdit* eFile;
    QPushButton* bBrowse;
    QComboBox* cbFormat;
    QComboBox* cbScheme;
    QComboBox* cbCharset;
    QPushButton* bImport;
    QPushButton* bClose;
    QPlainTextEdit* mReport;

    // The codes of the books the last import created.
    QList<int> imported() const { return m_imported; }

    void bBrowseClick();
    void bImportClick();

private:
    QList<int> m_imported;
};
