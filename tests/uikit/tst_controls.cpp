// Single-field controls and the shared cursor: every control bound to a
// dataset shows its current row; typing edits only as autoEdit allows;
// pending text reaches the field on focus loss and before posting.
#include "UikitFixture.h"
#include "UikitTestMain.h"

#include "dbkit/Error.h"
#include "uikit/DbEdit.h"
#include "uikit/DbGrid.h"
#include "uikit/DbImage.h"
#include "uikit/DbLookupComboBox.h"
#include "uikit/DbMemo.h"
#include "uikit/DbNavigator.h"
#include "uikit/ScriptedDialogs.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QClipboard>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

using dbkit::DatasetState;
using Kind = uikit::ScriptedDialogs::Kind;

namespace {

// A shown, active window holding the controls under test.
struct Host : QWidget {
    // The layout is a child of the host, and widgets added to it become children of the host too,
    // so Qt deletes them with the window. Tests declare the fixture before the host, so the
    // controls go before the datasets they are bound to.
    QVBoxLayout* layout = new QVBoxLayout(this);
    template <class W>
    W* add(W* w)
    {
        layout->addWidget(w);
        return w;
    }
    // Call it once the controls are in place and before any click or key: cells need a real
    // geometry to be clicked, and focus changes are only delivered in an active window. It returns
    // false when the window does not become active in time.
    bool ready()
    {
        resize(500, 500);
        show();
        activateWindow();
        return QTest::qWaitForWindowActive(this);
    }
};

// The click goes to the viewport because visualRect() answers in viewport coordinates. The row has
// to be scrolled into view, or the rectangle lies outside the area that can be clicked.
void clickRow(uikit::DbGrid* grid, int row)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Encodes a 4x2 picture of one colour in memory. RGB32 has no transparency and BMP loses nothing,
// so a pixel read back later can be compared with the colour exactly.
QByteArray bitmap(QColor colour)
{
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

} // namespace

// Each test builds its own fixture and binds controls to its data sources, then acts through mouse
// and keys or directly on the dataset. Results are checked in the controls, in the dataset and,
// with scalar(), in the stored table. A slot ending in _data supplies the rows for the slot of the
// same name without that ending.
class TestControls : public QObject {
    Q_OBJECT
private slots:
    void every_control_follows_the_one_cursor()
    {
        UikitFixture f;
        Host host;
        auto* grid1 = host.add(new uikit::DbGrid);
        auto* grid2 = host.add(new uikit::DbGrid);
        auto* name = host.add(new uikit::DbEdit);
        auto* nav = host.add(new uikit::DbNavigator);
        // Both grids, the edit box and the navigator share one data source and know nothing of
        // each other, so whatever one of them shows after another was used came through the
        // dataset's cursor.
        for (auto* grid : {grid1, grid2}) {
            grid->setDataSource(&f.tBooks_);
            grid->setColumns({{QStringLiteral("NAME_BOOK"), 150}, {QStringLiteral("Publishing")}});
        }
        name->setDataSource(&f.tBooks_);
        name->setFieldName(QStringLiteral("NAME_BOOK"));
        nav->setDataSource(&f.tBooks_);
        QVERIFY(host.ready());

        clickRow(grid1, 2);
        QCOMPARE(f.tBooks.currentRow(), 2);
        QCOMPARE(grid2->currentIndex().row(), 2);
        QCOMPARE(name->text(), QStringLiteral("Топология"));

        // The button moves on from the row the click chose, 2 to 3, which shows that the navigator
        // works from the shared cursor and keeps no position of its own.
        QTest::mouseClick(nav->button(uikit::DbNavigator::Next), Qt::LeftButton);
        QCOMPARE(f.tBooks.currentRow(), 3);
        QCOMPARE(grid1->currentIndex().row(), 3);
        QCOMPARE(grid2->currentIndex().row(), 3);
        QCOMPARE(name->text(), QStringLiteral("Анализ"));

        f.tBooks.first();
        QCOMPARE(grid1->currentIndex().row(), 0);
        QCOMPARE(grid2->currentIndex().row(), 0);
        QCOMPARE(name->text(), QStringLiteral("Алгебра"));

        // Reopening shows the first row everywhere again.
        clickRow(grid2, 1);
        // The cursor is on row 1 when the dataset closes. Row 0 after reopening therefore proves a
        // reset, not a cursor that was simply left alone.
        f.tBooks.close();
        QCOMPARE(name->text(), QString());
        // The qualified call asks the line edit itself whether it takes input, whatever DbEdit
        // declares under the same name.
        QVERIFY(name->QLineEdit::isReadOnly());
        f.tBooks.open();
        QCOMPARE(grid1->currentIndex().row(), 0);
        QCOMPARE(name->text(), QStringLiteral("Алгебра"));
    }

    void typing_edits_only_with_auto_edit_data()
    {
        QTest::addColumn<bool>("memo");
        QTest::addColumn<bool>("autoEdit");
        QTest::newRow("edit box, autoEdit on") << false << true;
        QTest::newRow("edit box, autoEdit off") << false << false;
        QTest::newRow("memo, autoEdit on") << true << true;
        QTest::newRow("memo, autoEdit off") << true << false;
    }
    void typing_edits_only_with_auto_edit()
    {
        QFETCH(bool, memo);
        QFETCH(bool, autoEdit);
        UikitFixture f;
        f.tBooks_.setAutoEdit(autoEdit);
        Host host;
        QWidget* box;
        // The two controls have different calls for their text, toPlainText() and text(). The
        // lambda hides that, so one set of checks serves both.
        std::function<QString()> text;
        if (memo) {
            auto* m = host.add(new uikit::DbMemo);
            m->setDataSource(&f.tBooks_);
            m->setFieldName(QStringLiteral("NOTE"));
            text = [m] { return m->toPlainText(); };
            box = m;
        } else {
            auto* e = host.add(new uikit::DbEdit);
            e->setDataSource(&f.tBooks_);
            e->setFieldName(QStringLiteral("NOTE"));
            text = [e] { return e->text(); };
            box = e;
        }
        QVERIFY(host.ready());
        box->setFocus();
        // The caret has to stand behind the existing text for typing to append to it. In a memo
        // plain End stops at the end of the line, and Ctrl+End reaches the end of the text.
        QTest::keyClick(box, Qt::Key_End, memo ? Qt::ControlModifier : Qt::NoModifier);
        typeText(box, QStringLiteral(" и кольцах"));

        // With autoEdit off and the dataset in Browse, the keys are dropped: neither state nor
        // text changes. After edit() the same box accepts "!" at the caret, which still stands at
        // the end.
        if (!autoEdit) {
            QCOMPARE(f.tBooks.state(), DatasetState::Browse);
            QCOMPARE(text(), QStringLiteral("О группах"));
            // The navigator's edit button (here: edit()) lets typing through.
            f.tBooks.edit();
            typeText(box, QStringLiteral("!"));
            QCOMPARE(text(), QStringLiteral("О группах!"));
            return;
        }
        QCOMPARE(f.tBooks.state(), DatasetState::Edit);
        QCOMPARE(text(), QStringLiteral("О группах и кольцах"));
        f.tBooks.post();   // the pending text goes in first
        // Read from the table and not from the field, because the field would show the new text
        // even if post() had stored nothing.
        QCOMPARE(f.scalar(QStringLiteral("SELECT NOTE FROM T_BOOKS WHERE CODE_BOOK = 1")).toString(),
                 QStringLiteral("О группах и кольцах"));
    }

    void pending_text_is_written_when_the_focus_leaves()
    {
        UikitFixture f;
        Host host;
        auto* pages = host.add(new uikit::DbEdit);
        auto* name = host.add(new uikit::DbEdit);
        pages->setDataSource(&f.tBooks_);
        pages->setFieldName(QStringLiteral("AMOUNT_PAGES"));
        name->setDataSource(&f.tBooks_);
        name->setFieldName(QStringLiteral("NAME_BOOK"));
        QVERIFY(host.ready());
        pages->setFocus();
        // With the old text selected, the digits replace it; otherwise they would be added to the
        // 100 already there.
        pages->selectAll();
        typeText(pages, QStringLiteral("123"));
        QVERIFY(pages->isPending());
        name->setFocus();
        // Losing the focus moves the text from the box to the field. The row itself is not posted
        // by this, so 123 is so far only the value in the dataset.
        QVERIFY(!pages->isPending());
        QCOMPARE(f.tBooks.fieldValue(QStringLiteral("AMOUNT_PAGES")).toInt(), 123);

        // Emptied, the box writes null; leaving the row posts it.
        pages->setFocus();
        pages->selectAll();
        QTest::keyClick(pages, Qt::Key_Delete);
        // The box still has the focus here, so next() has to collect the emptied text, post book 1
        // and then move. The column ends up null, not 0, and the box shows the 200 pages of book
        // 2.
        f.tBooks.next();
        QCOMPARE(f.scalar(QStringLiteral("SELECT AMOUNT_PAGES FROM T_BOOKS WHERE CODE_BOOK = 1")), QVariant());
        QCOMPARE(pages->text(), QStringLiteral("200"));
    }

    void an_integer_box_refuses_letters_and_names_the_field_out_of_range()
    {
        UikitFixture f;
        // The label gives the error message its name for the field; the message checked below
        // quotes it instead of the column name.
        f.tBooks.field(QStringLiteral("AMOUNT_PAGES"))->setDisplayLabel(QStringLiteral("Количество страниц"));
        uikit::ScriptedDialogs dialogs;
        Host host;
        auto* pages = host.add(new uikit::DbEdit);
        auto* name = host.add(new uikit::DbEdit);
        pages->setDataSource(&f.tBooks_);
        pages->setFieldName(QStringLiteral("AMOUNT_PAGES"));
        name->setDataSource(&f.tBooks_);
        name->setFieldName(QStringLiteral("NAME_BOOK"));
        QVERIFY(host.ready());
        pages->setFocus();
        pages->selectAll();
        // Characters are filtered one at a time: the three letters and the point are dropped,
        // while the digits around them stay, so "сто12.5" leaves "125".
        typeText(pages, QStringLiteral("сто12.5"));
        QCOMPARE(pages->text(), QStringLiteral("125"));
        pages->selectAll();
        // The number is 2^32 + 1. Cut down to 32 bits it would become 1, a perfectly plausible
        // page count, so this input shows that the value is checked and not wrapped.
        typeText(pages, QStringLiteral("4294967297"));
        name->setFocus();
        QCOMPARE(dialogs.count(Kind::Error), 1);
        QCOMPARE(dialogs.calls(Kind::Error).first().text,
                 QStringLiteral("Значение '4294967297' поля 'Количество страниц' вне допустимого диапазона "
                                "(от -2147483648 до 2147483647)"));
        // The refused text stays in the box and stays pending, so the user can correct it. It also
        // means that a later post() meets the same text again.
        QVERIFY(pages->isPending());
        QCOMPARE(pages->text(), QStringLiteral("4294967297"));
        // Posting stops with the same complaint; nothing is stored.
        QVERIFY_THROWS_EXCEPTION(dbkit::Error, f.tBooks.post());
        // The failed post leaves the edit open. Only cancel() ends it, and the table still holds
        // the original 100.
        QCOMPARE(f.tBooks.state(), DatasetState::Edit);
        f.tBooks.cancel();
        QCOMPARE(f.scalar(QStringLiteral("SELECT AMOUNT_PAGES FROM T_BOOKS WHERE CODE_BOOK = 1")).toInt(), 100);
    }

    void text_boxes_stop_at_the_column_size_in_characters_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("edit box") << "edit";
        QTest::newRow("memo") << "memo";
        QTest::newRow("grid cell") << "grid";
    }
    void text_boxes_stop_at_the_column_size_in_characters()
    {
        QFETCH(QString, control);
        UikitFixture f;
        // The size is changed while the dataset is closed and before a control is bound, so all
        // three controls meet a limit of 5 from the start.
        f.tBooks.close();
        f.tBooks.field(QStringLiteral("NAME_BOOK"))->setSize(5);
        f.tBooks.open();
        uikit::ScriptedDialogs dialogs;
        Host host;
        QWidget* box = nullptr;
        std::function<QString()> shown;
        if (control == QLatin1String("edit")) {
            auto* edit = host.add(new uikit::DbEdit);
            edit->setDataSource(&f.tBooks_);
            edit->setFieldName(QStringLiteral("NAME_BOOK"));
            box = edit;
            shown = [edit] { return edit->text(); };
        } else if (control == QLatin1String("memo")) {
            auto* memo = host.add(new uikit::DbMemo);
            memo->setDataSource(&f.tBooks_);
            memo->setFieldName(QStringLiteral("NAME_BOOK"));
            box = memo;
            shown = [memo] { return memo->toPlainText(); };
        }
        // The grid is present in all three cases, but its cell editor is the box under test only
        // in the third. There the editor exists only after F2, so it is looked up once the window
        // is active.
        auto* grid = host.add(new uikit::DbGrid);
        grid->addColumn(QStringLiteral("NAME_BOOK"));
        grid->setDataSource(&f.tBooks_);
        QVERIFY(host.ready());
        if (control == QLatin1String("grid")) {
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(0, 0));
            QTest::keyClick(grid->viewport(), Qt::Key_F2);
            auto* line = grid->findChild<QLineEdit*>();
            QVERIFY(line);
            box = line;
            shown = [line] { return line->text(); };
        }
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        // Emoji are one character each, as the server counts them.
        const QString smile = QString::fromUcs4(U"\U0001F600", 1);
        // An emoji takes two UTF-16 units, so both are sent as the text of one key event. Four of
        // them are 8 units of a QString but 4 characters, which leaves room for exactly one more.
        for (int i = 0; i < 4; ++i)
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, smile, Qt::NoModifier);
        // "я" is the fifth character and fits; both "z" are dropped without a dialog, unlike the
        // paste below.
        typeText(box, QStringLiteral("яzz"));
        QCOMPARE(shown(), smile + smile + smile + smile + QStringLiteral("я"));
        QCOMPARE(dialogs.count(Kind::Error), 0);
        // A paste that would not fit is refused whole, with the reason.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QGuiApplication::clipboard()->setText(QStringLiteral("abcdefgh"));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        // Eight characters against a limit of 5: the box stays empty and does not keep "abcde", so
        // a paste is never cut silently. The count was 0 before, so the one dialog belongs to this
        // paste.
        QCOMPARE(shown(), QString());
        QCOMPARE(dialogs.count(Kind::Error), 1);
        QCOMPARE(dialogs.calls(Kind::Error).first().text,
                 QStringLiteral("Текст поля 'Название' длиннее 5 символов (введено 8)"));
    }

    // There are two separate ways to lock a box, its own flag and the flag of the field. Each is
    // used on one box, and typing in either must not start an edit.
    void a_read_only_box_or_field_refuses_typing()
    {
        UikitFixture f;
        Host host;
        auto* code = host.add(new uikit::DbEdit);
        code->setDataSource(&f.tBooks_);
        code->setFieldName(QStringLiteral("CODE_BOOK"));
        code->setReadOnly(true);
        auto* name = host.add(new uikit::DbEdit);
        name->setDataSource(&f.tBooks_);
        name->setFieldName(QStringLiteral("NAME_BOOK"));
        f.tBooks.field(QStringLiteral("NAME_BOOK"))->setReadOnly(true);
        // The field became read-only after the box was bound. Clearing the name and setting it
        // again binds the box anew, with the flag in place.
        name->setFieldName(QString());
        name->setFieldName(QStringLiteral("NAME_BOOK"));
        QVERIFY(host.ready());
        typeText(code, QStringLiteral("77"));
        typeText(name, QStringLiteral("xx"));
        QCOMPARE(code->text(), QStringLiteral("1"));
        QCOMPARE(name->text(), QStringLiteral("Алгебра"));
        QCOMPARE(f.tBooks.state(), DatasetState::Browse);
    }

    void lookup_box_stores_the_key_data()
    {
        QTest::addColumn<bool>("autoEdit");
        QTest::newRow("autoEdit on") << true;
        QTest::newRow("autoEdit off") << false;
    }
    void lookup_box_stores_the_key()
    {
        QFETCH(bool, autoEdit);
        UikitFixture f;
        f.tBooks_.setAutoEdit(autoEdit);
        Host host;
        auto* box = host.add(new uikit::DbLookupComboBox);
        // Two sources work together: the data source holds the code that is written, the list
        // source supplies the entries. The key field links them, so code 1 is shown as "Наука" and
        // code 2 as "Мир".
        box->setDataSource(&f.tBooks_);
        box->setFieldName(QStringLiteral("CODE_PUBLISHING"));
        box->setListSource(&f.tPublishing_);
        box->setKeyField(QStringLiteral("CODE_PUBLISHING"));
        box->setListField(QStringLiteral("PUBLISHING_HOUSE"));
        QVERIFY(host.ready());
        QCOMPARE(box->count(), 3);
        QCOMPARE(box->currentText(), QStringLiteral("Наука"));

        // The spy starts after the box has shown its first value, so it counts what happens from
        // here on.
        QSignalSpy picked(box, &uikit::DbLookupComboBox::picked);
        box->setFocus();
        // Down takes the next entry at once, without opening the list. With autoEdit off the
        // choice is refused, the old entry stays and picked() is not emitted.
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(picked.size(), autoEdit ? 1 : 0);
        if (!autoEdit) {
            QCOMPARE(box->currentText(), QStringLiteral("Наука"));
            QCOMPARE(f.tBooks.state(), DatasetState::Browse);
            return;
        }
        QCOMPARE(box->currentText(), QStringLiteral("Мир"));
        // The look-up field of the books already follows the new code 2, although the row is not
        // posted until next() leaves it.
        QCOMPARE(f.tBooks.fieldValue(QStringLiteral("Publishing")).toString(), QStringLiteral("Мир"));
        QCOMPARE(picked[0][0].toInt(), 2);
        f.tBooks.next();
        QCOMPARE(box->currentText(), QStringLiteral("Мир"));   // book 2 has "Мир" too
        QCOMPARE(picked.size(), 1);   // following the data is not a choice
        QCOMPARE(f.scalar(QStringLiteral("SELECT CODE_PUBLISHING FROM T_BOOKS WHERE CODE_BOOK = 1")).toInt(), 2);

        // A new entry of the list appears in the box.
        f.tPublishing.append();
        f.tPublishing.field(QStringLiteral("CODE_PUBLISHING"))->setValue(4);
        f.tPublishing.field(QStringLiteral("PUBLISHING_HOUSE"))->setValue(QStringLiteral("Знание"));
        f.tPublishing.post();
        QCOMPARE(box->count(), 4);
        QCOMPARE(box->itemText(3), QStringLiteral("Знание"));
    }

    // Without a data source the box has no field to write. It moves the cursor of the list
    // instead, and follows it: End goes to row 2, prior() brings both back to row 1, "Мир", with
    // key 2.
    void unbound_lookup_box_moves_the_list()
    {
        UikitFixture f;
        Host host;
        auto* box = host.add(new uikit::DbLookupComboBox);
        box->setListSource(&f.tPublishing_);
        box->setKeyField(QStringLiteral("CODE_PUBLISHING"));
        box->setListField(QStringLiteral("PUBLISHING_HOUSE"));
        QVERIFY(host.ready());
        QCOMPARE(box->currentText(), QStringLiteral("Наука"));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_End);
        QCOMPARE(f.tPublishing.currentRow(), 2);
        f.tPublishing.prior();
        QCOMPARE(box->currentText(), QStringLiteral("Мир"));
        QCOMPARE(box->keyValue().toInt(), 2);
    }

    void picture_shows_the_bitmap_and_loads_new_bytes()
    {
        UikitFixture f;
        Host host;
        auto* photo = host.add(new uikit::DbImage);
        photo->setDataSource(&f.tBooks_);
        photo->setFieldName(QStringLiteral("PHOTO"));
        photo->setFixedSize(60, 30);
        QVERIFY(host.ready());
        QVERIFY(photo->image().isNull());

        const QByteArray red = bitmap(Qt::red);
        // Loading starts the edit by itself, as typing does in a text box, and the picture is
        // shown before anything is posted.
        photo->loadPicture(red);
        QCOMPARE(f.tBooks.state(), DatasetState::Edit);
        QCOMPARE(photo->image().size(), QSize(4, 2));
        // Stretched: the 4x2 picture fills the 60x30 box.
        const QImage shown = photo->grab().toImage();
        // The points are the centre and a spot 4 pixels in from the lower right corner, clear of
        // the edge. An unscaled 4x2 picture could not cover both.
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(shown.width() - 4, shown.height() - 4), QColor(Qt::red));

        // Leaving the row posts the picture. Book 2 has none, so the control must clear itself,
        // and the stored length must equal that of the bytes given.
        f.tBooks.next();
        QVERIFY(photo->image().isNull());
        QCOMPARE(f.scalar(QStringLiteral("SELECT OCTET_LENGTH(PHOTO) FROM T_BOOKS WHERE CODE_BOOK = 1")).toInt(),
                 red.size());
        f.tBooks.prior();
        QCOMPARE(photo->image().pixelColor(0, 0), QColor(Qt::red));

        // A read-only field makes loadPicture() throw, whereas typing into a read-only box is just
        // ignored. Callers have to be ready for the exception.
        f.tBooks.field(QStringLiteral("PHOTO"))->setReadOnly(true);
        QVERIFY_THROWS_EXCEPTION(dbkit::Error, photo->loadPicture(bitmap(Qt::blue)));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included here,
// after the class, for its slots to be found.
UIKIT_TEST_MAIN(TestControls)
#include "tst_controls.moc"
