#include "forms/QuickFind.h"

#include "data/Criteria.h"
#include "data/DM.h"
#include "uikit/Controls.h"
#include "uikit/Handler.h"
#include "uikit/Look.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace forms {

using uikit::Controls;

QuickFind::QuickFind(QWidget* page, dbkit::DataSource* found, const Design& design)
    : QObject(page), m_archive(design.archive), m_keyboard(design.keyboard)
{
    // Made in the order the focus goes through them.
    Label1 = Controls::label(page, QStringLiteral("Образец"), design.patternLabel);
    EditFind = new QLineEdit(page);
    if (!design.patternHint.isEmpty())
        EditFind->setToolTip(design.patternHint);
    EditFind->setGeometry(design.pattern);
    uikit::Look::applyPatternBox(EditFind);
    Label2 = Controls::label(page, QStringLiteral("Критерий поиска"), design.criterionLabel);
    if (!design.criterion.isEmpty()) {
        m_criterion = new QComboBox(page);
        m_criterion->addItems(design.criteria);
        m_criterion->setMaxVisibleItems(int(design.criteria.size()));
        m_criterion->setGeometry(design.criterion);
        // The list drops down as wide as its longest item.
        m_criterion->view()->setMinimumWidth(m_criterion->view()->sizeHintForColumn(0) + 24);
        uikit::Look::applyComboBox(m_criterion);
    }
    bFind = Controls::button(page, QStringLiteral("Найти"), {}, design.findButton);
    if (design.findIsDefault)
        bFind->setAutoDefault(true);
    Bevel1 = Controls::raisedFrame(page, design.bevel);
    Bevel1->setToolTip(QStringLiteral("Настройка поиска"));
    Label3 = Controls::label(page, QStringLiteral("Начинать поиск"), design.startLabel);
    rbFind1 = new QRadioButton(QStringLiteral("После нажатия любой клавиши"), page);
    rbFind1->setGeometry(design.startOnKey);
    rbFind2 = new QRadioButton(QStringLiteral("После нажатия кнопки \"Найти\""), page);
    rbFind2->setGeometry(design.startOnButton);
    rbFind2->setChecked(true);  // the stored design; the windows turn quick find on
    GridFind = Controls::grid(page, found, design.foundOptions, {{QStringLiteral("Q_NAME_BOOK"), design.foundWidth}},
                              QStringLiteral("Найденные книги"), design.found);

    const std::pair<QObject*, const char*> names[] = {
        {Label1, "Label1"}, {EditFind, "EditFind"}, {Label2, "Label2"}, {bFind, "bFind"}, {Bevel1, "Bevel1"},
        {Label3, "Label3"}, {rbFind1, "rbFind1"}, {rbFind2, "rbFind2"}, {GridFind, "GridFind"},
    };
    for (const auto& [control, name] : names)
        control->setObjectName(QString::fromLatin1(name));
}

void QuickFind::connectHandlers()
{
    using uikit::on;
    on(EditFind, &QLineEdit::textChanged, this, &QuickFind::patternChanged);
    on(bFind, &QPushButton::clicked, this, &QuickFind::find);
    on(GridFind, &uikit::DbGrid::cellClicked, this, &QuickFind::foundChosen);
    if (!m_keyboard)
        return;
    // The keyboard picks a found title as a click does, and Enter in the
    // pattern box searches (a scanner ends its code with Enter).
    Controls::onRowChosen(GridFind, [this] { foundChosen(); });
    on(EditFind, &QLineEdit::returnPressed, this, &QuickFind::patternEntered);
}

void QuickFind::find()
{
    DM_frm->quickFind(m_criterion ? m_criterion->currentIndex() : 0, EditFind->text(), m_archive);
}

void QuickFind::patternChanged()
{
    if (rbFind1->isChecked())
        find();
}

void QuickFind::patternEntered()
{
    if (rbFind2->isChecked())
        find();
    // A code read by the scanner goes to its book, not to every code that
    // contains its digits.
    if (m_criterion && m_criterion->currentIndex() == data::kBarcodeCriterion)
        DM_frm->locateFoundCode(EditFind->text(), m_archive);
}

void QuickFind::foundChosen()
{
    DM_frm->locateFound(m_archive);
}

} // namespace forms
