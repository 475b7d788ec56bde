#pragma once
// "Резервная копия": a backup of the open catalogue, made through the
// program's own engine (so it works while the program holds an embedded
// database open), proven by a trial restore; and the switch of the daily
// backup at exit.

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QProgressBar;
class QPushButton;

class TfBackup : public QWidget {
    Q_OBJECT
public:
    explicit TfBackup(QMdiArea* frame = nullptr);

    QLabel* lDatabase;
    QLineEdit* eFile;
    QPushButton* bBrowse;
    QCheckBox* cbDaily;
    QProgressBar* pbProgress;
    QLabel* lResult;
    QPushButton* bBackup;
    QPushButton* bClose;

    // A new file name in the backup folder beside the program.
    static QString suggestedFile(const QString& programDir);

    void bBrowseClick();
    void bBackupClick();
    void cbDailyClick();
    void bCloseClick();
};
