// The shared look: Delphi colour values, light cyan pattern boxes, grey
// look-up boxes, seen on a small form built from every control of the kit.
// Set UIKIT_GRAB to a file name to keep a picture of the form.
#include "UikitFixture.h"
#include "UikitTestMain.h"

#include "uikit/DbEdit.h"
#include "uikit/DbGrid.h"
#include "uikit/DbImage.h"
#include "uikit/DbLookupComboBox.h"
#include "uikit/DbMemo.h"
#include "uikit/DbNavigator.h"
#include "uikit/Look.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Paints a 24 by 18 yellow block on a blue 40 by 30 ground, leaving 8 pixels at the sides and 6
// above and below, and returns it as BMP bytes. The form test stores these in the PHOTO field.
QByteArray picture()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(0x30, 0x60, 0xA0));
    QPainter p(&image);
    p.fillRect(8, 6, 24, 18, QColor(0xF0, 0xD0, 0x40));
    // The painter lets go of the image before it is encoded.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A catalogue card in miniature.
struct DemoForm : QWidget {
    // Binds the controls to the fixture's data sources by pointer, so the fixture must outlive the
    // form. The test declares it first for that reason.
    explicit DemoForm(UikitFixture& f)
    {
        setWindowTitle(QStringLiteral("Каталожная карточка"));
        find->setToolTip(QStringLiteral("Образец для поиска"));
        uikit::Look::applyPatternBox(find);
        grid->setDataSource(&f.tBooks_);
        grid->setColumns({{QStringLiteral("NAME_BOOK"), 180}, {QStringLiteral("Publishing"), 110},
                          {QStringLiteral("AMOUNT_PAGES")}});
        grid->setToolTip(QStringLiteral("Список книг"));
        name->setDataSource(&f.tBooks_);
        name->setFieldName(QStringLiteral("NAME_BOOK"));
        // Two tables meet here: CODE_PUBLISHING of the current book is looked up among the keys of
        // the publishing table, and PUBLISHING_HOUSE of the matching row is shown.
        publishing->setDataSource(&f.tBooks_);
        publishing->setFieldName(QStringLiteral("CODE_PUBLISHING"));
        publishing->setListSource(&f.tPublishing_);
        publishing->setKeyField(QStringLiteral("CODE_PUBLISHING"));
        publishing->setListField(QStringLiteral("PUBLISHING_HOUSE"));
        note->setDataSource(&f.tBooks_);
        note->setFieldName(QStringLiteral("NOTE"));
        photo->setDataSource(&f.tBooks_);
        photo->setFieldName(QStringLiteral("PHOTO"));
        photo->setFixedSize(120, 90);
        nav->setDataSource(&f.tBooks_);
        nav->setVisibleButtons(uikit::DbNavigator::allButtons() & ~uikit::DbNavigator::Refresh);
        nav->setHint(uikit::DbNavigator::Prior, QStringLiteral("Предыдущая запись "));

        auto* fields = new QFormLayout;
        fields->addRow(QStringLiteral("Образец"), find);
        fields->addRow(QStringLiteral("Заголовок"), name);
        fields->addRow(QStringLiteral("Издательство"), publishing);
        fields->addRow(QStringLiteral("Примечание"), note);
        fields->addRow(QStringLiteral("Фото"), photo);
        // Being built on the form, this layout hands every control it receives to the form as a
        // child. The nested form layout passes its controls on in the same way when it is added.
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(grid);
        layout->addLayout(fields);
        layout->addWidget(nav);
        resize(480, 520);
    }
    // The controls are made before the constructor body runs and have no parent until the layouts
    // adopt them.
    QLineEdit* find = new QLineEdit;
    uikit::DbGrid* grid = new uikit::DbGrid;
    uikit::DbEdit* name = new uikit::DbEdit;
    uikit::DbLookupComboBox* publishing = new uikit::DbLookupComboBox;
    uikit::DbMemo* note = new uikit::DbMemo;
    uikit::DbImage* photo = new uikit::DbImage;
    uikit::DbNavigator* nav = new uikit::DbNavigator;
};

// Samples one pixel 30 from the control's right edge at half height, so the control must be at
// least 30 wide. A 200 by 22 control is read at (170, 11) of its own area. The point is then moved
// to form coordinates and scaled, because a grab on a screen of ratio 2 has twice the pixels each
// way.
QColor colourInside(QWidget* form, QWidget* control, QImage& shot)
{
    const QPoint at = control->mapTo(form, QPoint(control->width() - 30, control->height() / 2));
    return shot.pixelColor(at * shot.devicePixelRatio());
}

} // namespace

class TestLook : public QObject {
    Q_OBJECT
private slots:
    void delphi_colours_data()
    {
        QTest::addColumn<quint32>("tcolor");
        QTest::addColumn<QColor>("colour");
        // 16777088 is 0xFFFF80. The lowest byte is red, so it reads as red 0x80 = 128, green 255,
        // blue 255.
        QTest::newRow("pattern boxes, 16777088") << quint32(16777088) << QColor(128, 255, 255);
        QTest::newRow("clRed") << quint32(0x0000FF) << QColor(255, 0, 0);
        QTest::newRow("clBlue") << quint32(0xFF0000) << QColor(0, 0, 255);
        // With the top bit set the number yields an invalid QColor, not black.
        QTest::newRow("a system colour is not a value") << quint32(0x80000000) << QColor();
    }
    void delphi_colours()
    {
        QFETCH(quint32, tcolor);
        QFETCH(QColor, colour);
        QCOMPARE(uikit::Look::fromTColor(tcolor), colour);
    }

    void a_list_drops_down_as_wide_as_its_longest_entry()
    {
        QComboBox box;
        uikit::Look::applyComboBox(&box);
        box.addItems({QStringLiteral("название"), QStringLiteral("клас.индекс дополнительный"),
                      QStringLiteral("для всех(кроме неактивных)")});
        // The box is made far narrower than its texts, so a list that merely copied the box's
        // width would fail.
        box.resize(60, 21);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::mouseClick(&box, Qt::LeftButton);
        // The list lives in a popup window of its own, which may appear some time after the click.
        QWidget* popup = box.view()->window();
        QTRY_VERIFY(popup->isVisible());
        // Measured in the view's own font and compared with the viewport, which leaves out the
        // frame and any scroll bar.
        const int longest = box.view()->fontMetrics().horizontalAdvance(QStringLiteral("клас.индекс дополнительный"));
        QVERIFY2(box.view()->viewport()->width() >= longest, qPrintable(QString::number(box.view()->viewport()->width())));
        box.hidePopup();
    }

    void the_form_shows_the_shared_look()
    {
        UikitFixture f;
        // The picture is posted before the form exists, so the photo control finds it on its first
        // reading of the record.
        f.tBooks.edit();
        f.tBooks.field(QStringLiteral("PHOTO"))->setValue(picture());
        f.tBooks.post();
        DemoForm form(f);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Stepping away and back makes the bound controls reload, and the texts checked below must
        // be those of the first record again.
        f.tBooks.next();
        f.tBooks.prior();
        QImage shot = form.grab().toImage();
        if (const QString file = qEnvironmentVariable("UIKIT_GRAB"); !file.isEmpty())
            shot.save(file);

        QCOMPARE(colourInside(&form, form.find, shot), uikit::Look::patternColor());
        // The style shades the face from the palette's Button colour.
        QCOMPARE(form.publishing->palette().color(QPalette::Button), uikit::Look::scrollBarColor());
        // The exact shade belongs to the style, so only its nature is checked: equal red, green
        // and blue, darker than 0xE0. (200, 200, 200) passes, (240, 240, 240) does not.
        const QColor face = colourInside(&form, form.publishing, shot);
        QVERIFY2(face.red() == face.green() && face.green() == face.blue() && face.red() < 0xE0,
                 qPrintable(face.name()));
        QCOMPARE(form.publishing->currentText(), QStringLiteral("Наука"));
        QCOMPARE(form.name->text(), QStringLiteral("Алгебра"));
        QCOMPARE(form.note->toPlainText(), QStringLiteral("О группах"));
        QVERIFY(!form.photo->image().isNull());
        QCOMPARE(form.nav->cursor().shape(), Qt::PointingHandCursor);
    }
};

UIKIT_TEST_MAIN(TestLook)
#include "tst_look.moc"
