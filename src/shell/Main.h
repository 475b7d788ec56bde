#pragma once
// The main window: the multiple-document frame, its menu and the commands
// that open every other window. It holds no data of its own; closing it
// posts pending edits and ends the program.

#include <QMainWindow>

class QAction;
class QMdiArea;
class QMenu;
class QMenuBar;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The frame the child windows live in.
    QMdiArea* mdiArea() const { return m_frame; }

    QMenuBar* MainMenu1;
    QMenu* File1;
    QAction* Catalog;
    QAction* Find;
    QAction* N5;
    QAction* N6;
    QAction* N3;
    QAction* N2;
    QAction* N4;
    QAction* N7;
    QAction* N1;
    QAction* FileExitItem;
    QMenu* N8;
    QAction* NbAddPublishing;
    QAction* NbAddIssue;
    QAction* NbAddYear;
    QAction* NbNewAutor;
    QAction* NbKategAutor;
    QAction* NbAddAutorSing;
    QAction* NbAddHeading;
    QAction* NbAddSeries;
    QAction* NbPredmet;
    // Commands beyond the designed program (see ServiceMenu.h).
    QMenu* Service1;
    QMenu* Help1;
    QAction* HelpAboutItem;

    void CatalogClick();
    void FindClick();
    void N5Click();
    void N6Click();
    void N3Click();
    void N2Click();
    void N4Click();
    void N7Click();
    void FileExitItemClick();
    void NbAddPublishingClick();
    void NbAddIssueClick();
    void NbAddYearClick();
    void NbNewAutorClick();
    void NbKategAutorClick();
    void NbAddAutorSingClick();
    void NbAddHeadingClick();
    void NbAddSeriesClick();
    void NbPredmetClick();
    void HelpAbout1Execute();
    // Posts what is still being edited; the window stays open when that fails.
    void FormClose(QCloseEvent* event);

signals:
    // The window has agreed to close: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* item(QMenu* menu, const char* name, const char* caption, const char* shortcut,
                  void (TMainForm::*handler)());
    QMenu* submenu(const char* name, const char* caption, const char* shortcut);
    void createMenu();

    QMdiArea* m_frame;
};

// The main window; closing it ends the program.
extern TMainForm* MainForm;
