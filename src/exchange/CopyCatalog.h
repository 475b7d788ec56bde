#pragma once
// "Поиск в других библиотеках": copy cataloguing. The librarian picks a
// server, searches by ISBN, title or author, looks through the records found
// and takes one into the catalogue; the catalogue card then opens on it. The
// search runs beside the window, which stays responsive; every server runs
// under its own timeout.

#include "copycat/Search.h"

#include <QFutureWatcher>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TfCopyCatalog : public QWidget {
    Q_OBJECT
public:
    explicit TfCopyCatalog(QMdiArea* frame = nullptr);
    ~TfCopyCatalog() override;

    // Where the servers are kept; the user's settings unless a test points
    // elsewhere.
    static QString settingsFile;

    QComboBox* cbServer;
    QPushButton* bServers;
    QComboBox* cbKind;
    QLineEdit* eFind;
    QPushButton* bFind;
    QPushButton* bCancel;
    QLabel* lStatus;
    QTableWidget* grResults;
    QPlainTextEdit* mPreview;
    QPushButton* bTake;

    void bServersClick();
    void bFindClick();
    void bCancelClick();
    void grResultsChange();
    void bTakeClick();

    // True while a search is out.
    bool searching() const;
    // The code of the book the last "Взять в каталог" created or chose.
    int takenCode() const { return m_taken; }

private:
    void loadServers();
    void showResult();

    QList<copycat::Server> m_servers;
    copycat::Server m_searched;
    copycat::SearchResult m_result;
    QFutureWatcher<copycat::SearchResult> m_watcher;
    int m_taken = 0;
    bool m_searching = false;  // until its result is shown
};
