#pragma once
// "История изменений": the history of changes of the open catalogue,
// filtered by user, period, table and book; for an administrator also the
// export of old history to a file and its removal.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QTableWidget;

class TfHistory : public QWidget {
    Q_OBJECT
public:
    explicit TfHistory(QMdiArea* frame = nullptr);
    // The window over one book's history (the catalogue's current book).
    static TfHistory* forBook(QMdiArea* frame, int code);

    QLineEdit* eUser;
    QCheckBox* cbSince;
    QDateTimeEdit* dSince;
    QCheckBox* cbUntil;
    QDateTimeEdit* dUntil;
    QComboBox* cbTable;
    QLineEdit* eBook;
    QPushButton* bShow;
    QTableWidget* gHistory;
    QLabel* lCount;
    QPushButton* bPrune;
    QPushButton* bClose;

    // The rows shown at most; the rest are counted, not read.
    static constexpr int kShownRows = 10000;

    void bShowClick();
    // Writes the history before the "по" date to a file, then deletes it.
    void bPruneClick();
};
