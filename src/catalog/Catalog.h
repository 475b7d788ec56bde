#pragma once
// The catalogue card window: browsing the book list and editing one book with
// its authors, headings, series, subjects and inventory numbers; entering it
// into the registers, duplicating and archiving it, attaching a picture and a
// document, printing its card. It owns no data: every control is bound to the
// data module, so every card window shows the same current book and the same
// filtered book list.

#include <QUrl>
#include <QWidget>

#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace forms {
class FindStrip;
}

namespace uikit {
class DbEdit;
class DbGrid;
class DbImage;
class DbLookupComboBox;
class DbMemo;
class DbNavigator;
} // namespace uikit

class TfCatalog : public QWidget {
    Q_OBJECT
public:
    // Print modes of PrintKartothka.
    enum PrintMode { Editor = 0, PrintOut = 1 };

    // With a frame the window becomes one of its children, centred in it.
    explicit TfCatalog(QMdiArea* frame = nullptr);
    ~TfCatalog() override;

    // --- hooks
    // Opens a new basket window; set by the basket window's code. Until it
    // is set, "Корзина" only posts.
    static std::function<void()> openBasket;
    // Asks the desktop to open an attached document; the result is not
    // looked at. QDesktopServices unless replaced (tests record instead).
    static std::function<bool(const QUrl&)> openDocument;
    // Maximum length of NAME_DIR: a longer copy path is refused, not cut.
    static constexpr int kNameDirSize = 199;

    // --- search and filter strip
    QTabWidget* PageControl1;
    QWidget* TabSheet2;
    QLabel* Label1;
    QLineEdit* EditFind;
    QLabel* Label2;
    QPushButton* bFind;
    QFrame* Bevel1;
    QLabel* Label3;
    QRadioButton* rbFind1;
    QRadioButton* rbFind2;
    uikit::DbGrid* GridFind;
    QWidget* TabSheet3;
    QLabel* Label6;
    QLineEdit* EditFilt;
    QLabel* Label7;
    QComboBox* BoxFind;

    // --- book pages
    QTabWidget* PageControl;
    QWidget* TabSheet6;  // "Одна + все карточки"
    uikit::DbGrid* grAllCat;
    QLabel *Label33, *Label34, *Label50, *Label35, *Label38, *Label36, *Label37;
    uikit::DbEdit* eName1;
    uikit::DbLookupComboBox *lcbPublishing1, *lcbIssue1, *lcbYear1;
    QPushButton *BitBtn9, *BitBtn10, *BitBtn11, *BitBtn12;
    uikit::DbEdit* eAmountPages1;
    uikit::DbMemo *mNote1, *mSummary1;
    uikit::DbImage* DBImage3;

    QWidget* TabSheet1;  // "Одна карточка"
    QLabel *Label12, *Label16, *Label18, *Label19, *Label14, *Label15, *Label17;
    uikit::DbEdit* eName;
    uikit::DbLookupComboBox *lcbPublishing, *lcbIssue, *lcbYear;
    QPushButton *bAddPublishing, *bAddIssue, *bAddYear, *bInsertImage;
    uikit::DbMemo *mNote, *mSummary;
    uikit::DbEdit* DBEdit1;
    uikit::DbImage* iPhoto;

    QWidget* AllCart;  // "Все карточки"
    uikit::DbGrid* grAllCarts;

    // --- detail pages
    QTabWidget* PageControl3;
    QWidget* TabSheet7;  // "Автор"
    uikit::DbGrid* grAutors;
    QLabel *Label4, *Label8;
    uikit::DbLookupComboBox *DBLookupComboBox1, *DBLookupComboBox2;
    QPushButton *bAutors, *BitBtn1;
    uikit::DbNavigator* DBNavigator2;
    QWidget* TabSheet4;  // "Рубрика"
    uikit::DbGrid* DBGrid2;
    QLabel* Label9;
    uikit::DbLookupComboBox* DBLookupComboBox5;
    QPushButton* bHeading;
    uikit::DbNavigator* DBNavigator5;
    QWidget* TabSheet5;  // "Серия"
    uikit::DbGrid* grSeries;
    QLabel* Label10;
    uikit::DbLookupComboBox* DBLookupComboBox4;
    QPushButton* bSeries;
    uikit::DbNavigator* DBNavigator4;
    QWidget* TabSheet9;  // "Предмет"
    uikit::DbGrid* grPredmet;
    QLabel* Label13;
    uikit::DbLookupComboBox* DBLookupComboBox3;
    QPushButton* bPredmet;
    uikit::DbNavigator* DBNavigator6;
    QWidget* TabSheet8;  // "Фонд"
    QLabel *Label29, *Label11, *Label28, *Label27, *Label24, *Label30, *Label23, *Label20;
    uikit::DbLookupComboBox* lcbAutorSign;
    QPushButton* BitBtn6;
    uikit::DbEdit *eAccentCode, *DBEdit2, *eAmountVolumes, *DBEdit7, *DBEdit8;
    QFrame *Panel1, *Bevel2;
    uikit::DbGrid* DBGrid3;
    uikit::DbNavigator* DBNavigator3;
    QPushButton *bAdd, *bProsmotr;

    // --- bottom row
    uikit::DbNavigator* nBooks;
    QPushButton *Print, *BitBtn2, *bAddInvBook, *bArxiv, *bDuplicate, *Restore;

public slots:
    void FormCreate();
    // Posts pending edits of the book and its lists; throws when that fails.
    void FormClose();

    // search and filter strip
    void TabSheet2Show();
    void EditFiltChange();
    void TabSheet3Exit();
    void BoxFindChange();

    // book navigator and grid
    void nBooksBeforeAction(int button);
    void grAllCartsMouseUp();

    // the reference lists behind the "..." buttons
    void bAddPublishingClick();
    void bAddIssueClick();
    void bAddYearClick();
    void bNewAutorClick();
    void BitBtn1Click();
    void bAddAutorSingClick();
    void bAddHeadingClick();
    void bAddSeriesClick();
    void bPredmetClick();

    // registers, duplicate, archive
    void bAddInvBookClick();
    void bDuplicateClick();
    void bArxivClick();

    // picture and document
    void bInsertPictureClick();
    void bAddClick();
    void bProsmotrClick();

    // card, basket
    void PrintClick();
    void Button1Click();
    void PrintKartothka(int mode);
    void RestoreClick();

protected:
    // Runs FormClose; a failed post keeps the window open.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createStrip();
    void createBookPages();
    void createAllAndOnePage();
    void createOnePage();
    void createAllCardsPage();
    void createDetailPages();
    void createFundPage();
    void createBottomRow();
    void applyLook();
    void connectHandlers();
    void focusMoved(QWidget* from, QWidget* to);

    void showError(const QString& caption, const QString& text);

    forms::FindStrip* m_strip;
};

// The most recently created catalogue card window.
extern TfCatalog* fCatalog;
