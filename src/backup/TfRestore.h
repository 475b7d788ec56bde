#pragma once
// "Восстановить из копии": a backup chosen and shown (its date, size and the
// rows of every table, from the sums beside it), restored into a new
// catalogue (the default) or over the open one after the word of
// confirmation is typed. The program closes its catalogue for the restore
// and reopens it on the result; "Отмена" stops the restore and leaves
// everything as it was.

#include "backup/Manifest.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QMdiArea;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;

class TfRestore : public QWidget {
    Q_OBJECT
public:
    explicit TfRestore(QMdiArea* frame = nullptr);
    ~TfRestore() override;

    // Typed into eConfirm before the open catalogue may be replaced.
    static const QString kConfirmWord;

    QLabel* lDatabase;
    QLineEdit* eFile;
    QPushButton* bBrowse;
    QLabel* lInfo;
    QTableWidget* grTables;
    QRadioButton* rbNew;
    QLineEdit* eNewName;
    QRadioButton* rbReplace;
    QLineEdit* eConfirm;
    QProgressBar* pbProgress;
    QLabel* lResult;
    QPushButton* bRestore;
    QPushButton* bCancel;
    QPushButton* bClose;

    // A name for the new catalogue beside `current` ("host:" kept).
    static QString suggestedName(const QString& current);

    void bBrowseClick();
    void eFileChange();
    void rbChange();
    void bRestoreClick();
    void bCancelClick();
    void bCloseClick();

private:
    void updateButtons();
    void reopen(const QString& database);

    std::optional<backup::Manifest> m_manifest;
    bool m_running = false;
    bool m_cancelled = false;
};
