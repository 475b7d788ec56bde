#pragma once
// The basket window: the books deleted from the catalogue, waiting to be put
// back or removed for good, and their printed list.

#include <QWidget>

class QMdiArea;
class QPushButton;

namespace uikit {
class DbGrid;
class DbNavigator;
} // namespace uikit

class TfBasket : public QWidget {
    Q_OBJECT
public:
    // A new window in `frame` (alone without one); it frees itself when closed.
    explicit TfBasket(QMdiArea* frame = nullptr);
    ~TfBasket() override;

    uikit::DbGrid* grBasket;
    uikit::DbNavigator* nBask;
    QPushButton* Restore;
    QPushButton* BitBtn1;

    // Shows the basket as it is now: books deleted since are listed.
    void FormActivate();
    void FormClose();
    // Puts the current basket book back into the catalogue with its lists.
    void RestoreClick();
    // "Книги в корзине": the basket's printed list.
    void BitBtn1Click();

    static const QString kPrintTitle;
    // %1 the title, %2 the inventory numbers taken.
    static const QString kNumberTaken;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The most recently created basket window; cleared when it goes.
extern TfBasket* fBasket;
