#include "forms/Add.h"

#include "data/DM.h"
#include "dbkit/Query.h"
#include "uikit/Application.h"
#include "uikit/DbGrid.h"
#include "uikit/DbNavigator.h"
#include "uikit/Dialogs.h"
#include "uikit/Look.h"
#include "uikit/MdiChild.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QVBoxLayout>

TfAdd* fAdd = nullptr;

namespace {

struct Configuration {
    const char* caption;
    dbkit::DataSource* TDM_frm::*dataSource;
    const char* field;
    dbkit::Query* TDM_frm::*query;
};

// In RefList order.
const Configuration kConfigurations[] = {
    {"Издательство", &TDM_frm::tPublishingHouse_, "PUBLISHING_HOUSE", &TDM_frm::tPublishingHouse},
    {"Издание", &TDM_frm::tIssue_, "ISSUE", &TDM_frm::tIssue},
    {"Год издания", &TDM_frm::tYear_, "YEAR", &TDM_frm::tYear},
    {"Автор", &TDM_frm::tAutors_, "AUTOR", &TDM_frm::tAutors},
    {"Категория автора", &TDM_frm::tCategory_, "CATEGORY_AUT", &TDM_frm::tCategory},
    {"Авторский знак", &TDM_frm::tAutorsSign_, "AUTORS_SIGN", &TDM_frm::tAutorsSign},
    {"Рубрика", &TDM_frm::tHeading_, "HEADING", &TDM_frm::tHeading},
    {"Серия", &TDM_frm::tSeries_, "SERIES", &TDM_frm::tSeries},
    {"Предмет", &TDM_frm::tPredmet_, "PREDMET", &TDM_frm::tPredmet},
    {"Факультет", &TDM_frm::tFaculti_, "FACULTY", &TDM_frm::tFaculti},
};

// The key column of each list, in RefList order.
const char* const kKeys[] = {"CODE_PUBLISHING", "CODE_ISSUE", "CODE_YEAR", "CODE_AUTOR", "CODE_CATEGORY_AUT",
                             "CODE_AUTORS_SIGN", "CODE_HEADING", "CODE_SERIES", "CODE_PREDMET", "CODE_FACULTY"};

// A second entry of the same name is usually a slip (the list then offers
// two of them in every look-up box): the librarian decides. Declined, the
// entry stays open for correcting or cancelling.
void askAboutSameName(dbkit::Query* list, const QString& field, const QString& key)
{
    list->beforePost = [list, field, key](dbkit::Dataset&) {
        if (!DM_frm || !DM_frm->nameTaken(list, field, key))
            return;
        const QString name = list->field(field)->asString().trimmed();
        if (!uikit::Dialogs::instance().confirm(
                QApplication::activeWindow(), QStringLiteral("Подтверждение"),
                QStringLiteral("«%1» уже есть в списке. Добавить ещё одну такую запись?").arg(name)))
            throw uikit::Abort{};
    };
}

// What is pending in the list is posted before the list is closed, which
// would drop it; an insertion nothing was typed into just goes.
void postPending(dbkit::Query* list)
{
    if (!list->editing())
        return;
    // Text still in a cell editor counts as typed.
    emit list->aboutToPost();
    if (list->state() == dbkit::DatasetState::Insert && !list->modified())
        list->cancel();
    else
        list->post();
}

} // namespace

TfAdd* TfAdd::open(RefList list, QMdiArea* frame)
{
    const Configuration& c = kConfigurations[list];
    auto* editor = new TfAdd(frame);
    editor->setWindowTitle(QString::fromUtf8(c.caption));
    editor->tGrid->setDataSource(DM_frm->*c.dataSource);
    uikit::DbGridColumn column;
    column.fieldName = QString::fromLatin1(c.field);
    editor->tGrid->setColumns({column});
    editor->DBNavigator1->setDataSource(DM_frm->*c.dataSource);
    DM_frm->CurrentRefQuery = DM_frm->*c.query;
    askAboutSameName(DM_frm->*c.query, column.fieldName, QString::fromLatin1(kKeys[list]));
    uikit::MdiChild::show(editor);
    return editor;
}

TfAdd::TfAdd(QMdiArea* frame)
    : tGrid(new uikit::DbGrid(this)),
      Label6(new QLabel(QStringLiteral("Поиск"), this)),
      EditFind(new QLineEdit(this)),
      DBNavigator1(new uikit::DbNavigator(this))
{
    fAdd = this;
    setObjectName(QStringLiteral("fAdd"));
    tGrid->setObjectName(QStringLiteral("tGrid"));
    Label6->setObjectName(QStringLiteral("Label6"));
    EditFind->setObjectName(QStringLiteral("EditFind"));
    EditFind->setToolTip(QStringLiteral("Образец поиска"));
    uikit::Look::applyPatternBox(EditFind);

    using B = uikit::DbNavigator;
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setVisibleButtons(B::First | B::Prior | B::Next | B::Last | B::Insert | B::Delete | B::Edit
                                    | B::Cancel);
    DBNavigator1->setHint(B::First, QStringLiteral("Первая запись"));
    DBNavigator1->setHint(B::Prior, QStringLiteral("Предыдущая запись "));
    DBNavigator1->setHint(B::Next, QStringLiteral("Следующая запись"));
    DBNavigator1->setHint(B::Last, QStringLiteral("Последняя запись"));
    DBNavigator1->setHint(B::Insert, QStringLiteral("Добавить запись"));
    DBNavigator1->setHint(B::Delete, QStringLiteral("Удалить запись"));
    DBNavigator1->setHint(B::Edit, QStringLiteral("Редактировать запись"));
    DBNavigator1->setHint(B::Cancel, QStringLiteral("Выход из редактирования"));

    auto* find = new QHBoxLayout;
    find->addWidget(Label6);
    find->addWidget(EditFind, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    layout->addWidget(tGrid, 1);
    layout->addLayout(find);
    layout->addWidget(DBNavigator1);
    setFixedSize(337, 333);

    connect(EditFind, &QLineEdit::textChanged, this, [this] {
        if (uikit::guarded([this] { EditFindChange(); }))
            m_reloadFailed = false;
    });

    m_subWindow = uikit::MdiChild::add(this, frame, uikit::MdiChild::FramePlaced);
}

TfAdd::~TfAdd()
{
    if (fAdd == this)
        fAdd = nullptr;
}

void TfAdd::EditFindChange()
{
    dbkit::Query* query = DM_frm->CurrentRefQuery;
    postPending(query);
    query->close();
    query->setParam(QStringLiteral("fin"), upperPattern(EditFind->text()));
    query->open();
}

void TfAdd::FormPaint()
{
    dbkit::Query* query = DM_frm->CurrentRefQuery;
    postPending(query);
    query->close();
    query->setParam(QStringLiteral("fin"), upperPattern(QString()));
    query->open();
}

// The list is reloaded when the window's own area is painted: when it is
// first shown, uncovered, restored or resized. The own area is what the
// controls do not cover (labels excepted, which are drawn on the window, not
// beside it): a control repainting itself (the grid after the reload, the
// search box's blinking cursor) is not a repaint of the window, or the
// reload would come round again and again, and a search would last only
// until the cursor blinked. The reload itself runs after the paint, never
// inside it, so that an error box does not open in the middle of painting;
// a reload that failed is not retried by painting, since closing the error
// box uncovers the window and would ask for the same box again.
void TfAdd::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (m_reloadQueued || m_reloadFailed || !exposesOwnArea(event->region()))
        return;
    m_reloadQueued = true;
    QMetaObject::invokeMethod(this, &TfAdd::reloadAfterPaint, Qt::QueuedConnection);
}

bool TfAdd::exposesOwnArea(const QRegion& region) const
{
    QRegion own = region;
    for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && !qobject_cast<const QLabel*>(child))
            own -= child->geometry();
    }
    return !own.isEmpty();
}

void TfAdd::reloadAfterPaint()
{
    m_reloadQueued = false;
    if (!DM_frm || !DM_frm->CurrentRefQuery)
        return;
    m_reloadFailed = !uikit::guarded([this] { FormPaint(); });
}

void TfAdd::closeEvent(QCloseEvent* event)
{
    FormClose(event);
}

void TfAdd::FormClose(QCloseEvent* event)
{
    dbkit::Query* query = DM_frm ? DM_frm->CurrentRefQuery : nullptr;
    if (query) {
        // A rejected entry keeps the window open with the entry still there.
        if (query->editing() && !uikit::guarded([query] { query->post(); })) {
            event->ignore();
            return;
        }
        uikit::guarded([query] {
            query->close();
            query->open();
        });
    }
    event->accept();
}
