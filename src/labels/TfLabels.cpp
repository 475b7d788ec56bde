/*
 * Lets the librarian choose books, label kind, sheet and starting position, and opens the labels
 * in a preview. The choices stay in the widgets until bPreviewClick calls run, which turns them
 * into a LabelRun by reading the catalogue through the shared data module DM_frm. An empty run
 * ends in a message and a large one in a question; otherwise prepareLabels lays out the report for
 * the preview window. For the current list, listCodes walks the shared tBooks dataset and has to
 * put its cursor back.
 */
#include "labels/TfLabels.h"

#include "data/DM.h"
#include "dbkit/Error.h"
#include "dbkit/WalkScope.h"
#include "labels/LabelReader.h"
#include "reportkit/PreviewWindow.h"
#include "uikit/Controls.h"
#include "uikit/Dialogs.h"
#include "uikit/Handler.h"
#include "uikit/MdiChild.h"

#include <QComboBox>
#include <QMdiSubWindow>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfLabels::TfLabels(QMdiArea* frame)
{
    setObjectName(QStringLiteral("fLabels"));
    setWindowTitle(QStringLiteral("Этикетки"));

    auto* what = new QGroupBox(QStringLiteral("Для чего"), this);
    rbCurrent = new QRadioButton(QStringLiteral("Текущая книга"), what);
    rbList = new QRadioButton(QStringLiteral("Книги текущего списка"), what);
    rbRange = new QRadioButton(QStringLiteral("Инвентарные номера"), what);
    eFrom = new QLineEdit(what);
    eTo = new QLineEdit(what);
    for (QLineEdit* e : {eFrom, eTo})
        e->setMaxLength(19);  // an inventory number's width
    eFrom->setPlaceholderText(QStringLiteral("с"));
    eTo->setPlaceholderText(QStringLiteral("по"));
    rbCurrent->setChecked(true);
    auto* range = new QHBoxLayout;
    range->addWidget(rbRange);
    range->addWidget(new QLabel(QStringLiteral("с"), what));
    range->addWidget(eFrom);
    range->addWidget(new QLabel(QStringLiteral("по"), what));
    range->addWidget(eTo);
    auto* whatLayout = new QVBoxLayout(what);
    whatLayout->addWidget(rbCurrent);
    whatLayout->addWidget(rbList);
    whatLayout->addLayout(range);

    cbKind = new QComboBox(this);
    // The order matters: run takes index 1 as the spine label and any other as the bar-code label.
    cbKind->addItems({QStringLiteral("Штрих-код, название, инвентарный номер"),
                      QStringLiteral("Корешковая: индекс и авторский знак")});
    cbLayout = new QComboBox(this);
    // The caption is shown and the name kept as item data, by which cbLayoutChange and run find
    // the layout again.
    for (const labels::SheetLayout& l : labels::SheetLayout::all())
        cbLayout->addItem(l.caption, l.name);
    seStart = new QSpinBox(this);
    seStart->setToolTip(QStringLiteral("Первая свободная этикетка на начатом листе"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Этикетка:"), cbKind);
    form->addRow(QStringLiteral("Лист:"), cbLayout);
    form->addRow(QStringLiteral("Начать с позиции:"), seStart);

    lCount = new QLabel(this);
    bPreview = uikit::Controls::button(this, QStringLiteral("Просмотр"),
                                       QStringLiteral("Показать этикетки, напечатать или сохранить в PDF"));
    bClose = uikit::Controls::button(this, QStringLiteral("Закрыть"));
    bPreview->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lCount, 1);
    buttons->addWidget(bPreview);
    buttons->addWidget(bClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addLayout(form);
    layout->addLayout(buttons);

    uikit::on(bPreview, &QPushButton::clicked, this, &TfLabels::bPreviewClick);
    uikit::on(bClose, &QPushButton::clicked, this, &TfLabels::bCloseClick);
    uikit::on(cbLayout, &QComboBox::currentIndexChanged, this, &TfLabels::cbLayoutChange);
    // A switch toggles two buttons, so rbChange runs for both; it only reads the present state, so
    // the repeat does no harm.
    for (QRadioButton* rb : {rbCurrent, rbList, rbRange})
        uikit::on(rb, &QRadioButton::toggled, this, &TfLabels::rbChange);
    // The handlers were connected after the first choices were made, so they are called once by
    // hand. Otherwise the spin box would keep its default range, which starts at 0, and the number
    // fields would be enabled under "current book".
    cbLayoutChange();
    rbChange();
    // At least 460 wide; the zero leaves the height to the layout's hint.
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
    uikit::MdiChild::show(this, frame, uikit::MdiChild::Centred);
}

void TfLabels::cbLayoutChange()
{
    // A sheet of 3 columns and 8 rows allows positions 1 to 24. setRange also pulls the present
    // value inside, so going from position 20 to a one-label layout gives 1, and the box is
    // disabled as there is nothing to choose.
    const labels::SheetLayout* l = labels::SheetLayout::byName(cbLayout->currentData().toString());
    seStart->setRange(1, l ? l->perPage() : 1);
    seStart->setEnabled(l && l->perPage() > 1);
}

void TfLabels::rbChange()
{
    eFrom->setEnabled(rbRange->isChecked());
    eTo->setEnabled(rbRange->isChecked());
}

// Collects the book codes in the dataset's present order. A closed dataset gives an empty list,
// which ends as "no books" in bPreviewClick.
QList<int> TfLabels::listCodes() const
{
    dbkit::Dataset* books = DM_frm->tBooks;
    QList<int> codes;
    if (!books->active())
        return codes;
    // Read before first() moves the cursor, or the place to return to would be lost.
    const QVariant here = books->fieldValue(QStringLiteral("CODE_BOOK"));
    {
        // The list is shared by every window: walk it without its details
        // following, and come back to the book the librarian was on.
        dbkit::WalkScope walk(books);
        for (books->first(); !books->eof(); books->next())
            codes.append(books->field(QStringLiteral("CODE_BOOK"))->asInt());
        // Still inside the block, so the move back happens while the WalkScope is in force.
        if (here.isValid())
            books->locate(QStringLiteral("CODE_BOOK"), here);
    }
    return codes;
}

// Builds the run from the widgets, throwing dbkit::Error without a connection or with an
// incomplete range. A run with no items is a valid result, left to the caller to report.
labels::LabelRun TfLabels::run() const
{
    if (!DM_frm || !DM_frm->C_DB->connected())
        throw dbkit::Error(QStringLiteral("Нет соединения с базой данных"));
    DM_frm->Post();
    labels::LabelRun run;
    run.kind = cbKind->currentIndex() == 1 ? labels::LabelKind::Spine : labels::LabelKind::Barcode;
    // Each name in the box comes from SheetLayout::all(), so the lookup finds it; an entry from
    // elsewhere would make this a null dereference.
    run.layout = *labels::SheetLayout::byName(cbLayout->currentData().toString());
    run.start = seStart->value();
    const labels::LabelReader reader(DM_frm->C_DB);
    if (rbRange->isChecked()) {
        if (eFrom->text().trimmed().isEmpty() || eTo->text().trimmed().isEmpty())
            throw dbkit::Error(QStringLiteral("Укажите первый и последний инвентарные номера"));
        run.items = reader.forInventoryRange(eFrom->text(), eTo->text());
    } else if (rbList->isChecked()) {
        run.items = reader.forBooks(listCodes());
    } else if (DM_frm->tBooks->active() && !DM_frm->tBooks->fieldValue(QStringLiteral("CODE_BOOK")).isNull()) {
        // Needs an open dataset standing on a book with a code; otherwise the items stay empty.
        run.items = reader.forBooks({DM_frm->tBooks->field(QStringLiteral("CODE_BOOK"))->asInt()});
    }
    return run;
}

// Counts the sheets for the question by rounding up, with the skipped positions included: 100
// labels from position 5 on sheets of 24 take (100 + 4 + 23) / 24 = 5 sheets.
void TfLabels::bPreviewClick()
{
    const labels::LabelRun r = run();
    // Set before the checks, so the count also shows when the run is empty or declined.
    lCount->setText(QStringLiteral("Этикеток: %1").arg(r.items.size()));
    if (r.items.isEmpty()) {
        uikit::Dialogs::instance().message(this, QStringLiteral("Этикетки"), QStringLiteral("Нет книг для этикеток"));
        return;
    }
    // A range typed a digit too long would print sheets by the hundred.
    if (r.items.size() > askAbove
        && !uikit::Dialogs::instance().confirmNo(
            this, QStringLiteral("Этикетки"),
            QStringLiteral("Будет подготовлено этикеток: %1 (листов: %2). Продолжить?")
                .arg(r.items.size())
                .arg((r.items.size() + r.start - 1 + r.layout.perPage() - 1) / r.layout.perPage())))
        return;
    // prepareLabels throws on a value it cannot encode, and then no preview window appears.
    m_preview = new reportkit::PreviewWindow(labels::prepareLabels(r), this);
    m_preview->setAttribute(Qt::WA_DeleteOnClose);
    m_preview->show();
}

void TfLabels::bCloseClick()
{
    // In the frame the window is the frame's child window: close that one,
    // or an empty frame would stay behind.
    if (QMdiSubWindow* sub = uikit::MdiChild::subWindowOf(this))
        sub->close();
    else
        close();
}
