/*
 * Builds a fixed-size, centred dialog with a picture, a name, a version and an OK button that
 * accepts it. All the work is done in the constructor, while the global AboutBox follows the
 * newest instance until that one is destroyed.
 */
#include "shell/About.h"

#include "uikit/Look.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

TAboutBox* AboutBox = nullptr;

// Panel1 is declared first in the class and so is initialised first, which lets the three labels
// take it as their parent.
TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Panel1(new QFrame(this)),
      Image1(new QLabel(Panel1)),
      ProductName(new QLabel(QStringLiteral("Библиотека"), Panel1)),
      Version(new QLabel(QStringLiteral("Версия 2.0"), Panel1)),
      OKButton(new QPushButton(QStringLiteral("OK"), this))
{
    AboutBox = this;
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    setFixedSize(300, 214);
    // Needs the final size, so it follows setFixedSize: for 300 by 214, rect().center() is (149,
    // 106), the offset from the middle to the top left corner.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setGeometry(8, 8, 284, 161);

    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(14, 38, 96, 84);
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap(QStringLiteral(":/about/emblem.png")));

    QFont productFont = ProductName->font();
    productFont.setPointSizeF(productFont.pointSizeF() * 1.5);
    productFont.setBold(true);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    ProductName->setFont(productFont);
    ProductName->setGeometry(124, 46, 152, 30);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setGeometry(124, 82, 152, 20);

    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(112, 178, 75, 27);
    OKButton->setDefault(true);
    OKButton->setFocus();
    uikit::Look::applyHandCursor(OKButton);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

TAboutBox::~TAboutBox()
{
    // An older box must not clear the pointer once a newer one has taken it over.
    if (AboutBox == this)
        AboutBox = nullptr;
}
