/*
 * Lets the user edit student numbers, study plans and norms, and works out from them how well each
 * subject is supplied with books. The constructor builds the year box first, then the three pages,
 * and only then loads data into their controls, because the pages use the year box and the loading
 * uses the pages' widgets. Faculty, department and speciality form a cascade in which each step
 * refills the next box and calls the next handler, ending in cbSpecialityChange(), which reloads
 * both editing grids. Edits stay in the grids until a save button collects the rows and hands them
 * to m_store. Calculated rows are kept in m_rows, shared by the results grid, the book list and
 * the report.
 */
#include "provision/TfProvision.h"

#include "provision/ContingentCsv.h"
#include "provision/ProvisionReport.h"

#include "data/DM.h"
#include "dbkit/Error.h"
#include "uikit/Controls.h"
#include "uikit/Dialogs.h"
#include "uikit/Handler.h"
#include "uikit/MdiChild.h"

#include <QComboBox>
#include <QDate>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Background of the rows in the results grid that still have copies to buy.
const QColor kBelowNorm(255, 214, 214);

// Starts with no rows. Single selection of whole rows lets the handlers work from currentRow()
// alone. The name is read as Latin-1, so it should stay plain ASCII.
QTableWidget* table(QWidget* parent, const QStringList& captions, const char* name)
{
    auto* t = new QTableWidget(0, int(captions.size()), parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setHorizontalHeaderLabels(captions);
    t->verticalHeader()->setVisible(false);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Clears only the editable flag, so the cell can still be selected and its row made current.
QTableWidgetItem* readOnly(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setTextAlignment(align);
    return item;
}

// Keeps the course within 1 to 6, so the value read back on saving needs no check of its own.
// Created without a parent: the grid takes ownership in setCellWidget().
QSpinBox* courseBox(int course)
{
    auto* box = new QSpinBox;
    box->setRange(1, 6);
    box->setValue(course);
    return box;
}

// The kind travels as item data, and bSavePlanClick() reads it from there. Kind 2 selects the
// second entry; any other value selects the first, which is kind 1.
QComboBox* kindBox(int kind)
{
    auto* box = new QComboBox;
    box->addItem(provision::kindName(1), 1);
    box->addItem(provision::kindName(2), 2);
    box->setCurrentIndex(kind == 2 ? 1 : 0);
    return box;
}

// Turns a missing connection into an error with a readable text, so the caller never receives a
// null pointer from here.
dbkit::Database* database()
{
    if (!DM_frm || !DM_frm->C_DB->connected())
        throw dbkit::Error(QStringLiteral("Нет соединения с базой данных"));
    return DM_frm->C_DB;
}

} // namespace

// Store and reader get the database pointer once, at construction, and keep it for the life of the
// window.
TfProvision::TfProvision(QMdiArea* frame) : m_store(DM_frm ? DM_frm->C_DB : nullptr), m_reader(DM_frm ? DM_frm->C_DB : nullptr)
{
    setObjectName(QStringLiteral("fProvision"));
    setWindowTitle(QStringLiteral("Книгообеспеченность"));

    cbYear = new QComboBox(this);
    cbYear->setObjectName(QStringLiteral("cbYear"));
    cbYear->setEditable(true);
    cbYear->setToolTip(QStringLiteral("Учебный год, например 2026/2027"));
    // Checks only the shape, four digits, a slash and four digits, so "2026/2030" passes here.
    // That the years follow each other is checked by yearValid().
    cbYear->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{4}/\\d{4}")), cbYear));
    const QDate today = QDate::currentDate();
    const QString current = provision::academicYearOf(today.year(), today.month());
    QStringList years;
    // If the query throws, years stays empty and the current academic year is still offered below.
    uikit::guarded([&] { years = m_reader.academicYears(); });
    // After this the list has at least one entry, so the box never starts blank.
    if (!years.contains(current))
        years.prepend(current);
    cbYear->addItems(years);
    cbYear->setCurrentText(years.value(0));
    auto* top = new QHBoxLayout;
    auto* yearLabel = new QLabel(QStringLiteral("&Учебный год"), this);
    yearLabel->setBuddy(cbYear);
    top->addWidget(yearLabel);
    top->addWidget(cbYear);
    top->addStretch(1);

    // Each page function creates the widgets its members point to. They must all have run before
    // the loading below, which fills boxes from every page.
    pcProvision = new QTabWidget(this);
    pcProvision->setObjectName(QStringLiteral("pcProvision"));
    pcProvision->addTab(resultsPage(), QStringLiteral("Книгообеспеченность"));
    pcProvision->addTab(studentsPage(), QStringLiteral("Контингент и дисциплины"));
    pcProvision->addTab(normsPage(), QStringLiteral("Нормы"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pcProvision);

    // One block for all queries: when one throws, the statements after it are skipped and their
    // controls keep their initial state.
    uikit::guarded([this] {
        m_subjects = m_store.subjects();
        fill(cbFaculty, m_store.faculties());
        fill(cbFacultyFilter, m_store.faculties());
        // The entry for the whole university has an invalid QVariant as data, which
        // bComputeClick() turns into "no faculty filter". Inserting it moves the current index
        // along with the first faculty, so index 0 has to be selected again.
        cbFacultyFilter->insertItem(0, QStringLiteral("весь университет"), QVariant());
        cbFacultyFilter->setCurrentIndex(0);
        const provision::Norms n = m_reader.norms();
        seRequired->setValue(n.required);
        seAdditional->setValue(n.additional);
    });
    // fill() blocks signals, so loading the faculties has not started the cascade. This call fills
    // the departments, the specialities and both grids for the first faculty.
    cbFacultyChange();
    setMinimumSize(960, 620);
    uikit::MdiChild::show(this, frame, uikit::MdiChild::FramePlaced);
}

QWidget* TfProvision::resultsPage()
{
    auto* page = new QWidget(this);
    cbFacultyFilter = new QComboBox(page);
    cbFacultyFilter->setObjectName(QStringLiteral("cbFacultyFilter"));
    bCompute = uikit::Controls::button(page, QStringLiteral("&Рассчитать"),
                                       QStringLiteral("Рассчитать книгообеспеченность всех дисциплин"));
    bCompute->setObjectName(QStringLiteral("bCompute"));
    bReport = uikit::Controls::button(page, QStringLiteral("&Отчёт…"),
                                      QStringLiteral("Отчёт «Книгообеспеченность дисциплин»: просмотр, печать, PDF, CSV, HTML"));
    bReport->setObjectName(QStringLiteral("bReport"));
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Факультет"), page));
    bar->addWidget(cbFacultyFilter, 1);
    bar->addWidget(bCompute);
    bar->addWidget(bReport);

    // bComputeClick() fills the cells by position, so its list of cells must keep the order of
    // these captions.
    grProvision = table(page, {QStringLiteral("Специальность"), QStringLiteral("Дисциплина"), QStringLiteral("Литература"), QStringLiteral("Курсы"),
                               QStringLiteral("Студентов"), QStringLiteral("Экземпляров"), QStringLiteral("Коэффициент"),
                               QStringLiteral("Норма"), QStringLiteral("Докупить")},
                        "grProvision");
    grProvision->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lTotals = new QLabel(page);
    lTotals->setObjectName(QStringLiteral("lTotals"));
    grBooks = table(page, {QStringLiteral("Штрих-код"), QStringLiteral("Книга"), QStringLiteral("Экземпляров")}, "grBooks");
    grBooks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Gives the spare width to the book title in column 1 instead of the last column.
    grBooks->horizontalHeader()->setStretchLastSection(false);
    grBooks->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    auto* split = new QSplitter(Qt::Vertical, page);
    split->addWidget(grProvision);
    auto* booksBox = new QGroupBox(QStringLiteral("Книги дисциплины"), split);
    auto* booksLayout = new QVBoxLayout(booksBox);
    booksLayout->addWidget(grBooks);
    split->addWidget(booksBox);
    // Extra height is shared three to one between the subjects and the books of the selected
    // subject.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(bar);
    layout->addWidget(split, 1);
    layout->addWidget(lTotals);
    uikit::on(bCompute, &QPushButton::clicked, this, &TfProvision::bComputeClick);
    uikit::on(bReport, &QPushButton::clicked, this, &TfProvision::bReportClick);
    // Follows the selection, so moving with the arrow keys updates the book list just as a click
    // does.
    uikit::on(grProvision, &QTableWidget::itemSelectionChanged, this, &TfProvision::grProvisionRowChange);
    return page;
}

QWidget* TfProvision::studentsPage()
{
    auto* page = new QWidget(this);
    cbFaculty = new QComboBox(page);
    cbFaculty->setObjectName(QStringLiteral("cbFaculty"));
    cbDepartment = new QComboBox(page);
    cbDepartment->setObjectName(QStringLiteral("cbDepartment"));
    cbSpeciality = new QComboBox(page);
    cbSpeciality->setObjectName(QStringLiteral("cbSpeciality"));
    auto* cascade = new QFormLayout;
    cascade->addRow(QStringLiteral("&Факультет"), cbFaculty);
    cascade->addRow(QStringLiteral("&Кафедра"), cbDepartment);
    cascade->addRow(QStringLiteral("&Специальность"), cbSpeciality);

    auto* students = new QGroupBox(QStringLiteral("Контингент студентов за учебный год"), page);
    // Columns are addressed by number: 0 holds a spin box for the course, 1 and 2 hold text items
    // for the form and the number of students. addContingentRow() and bSaveContingentClick() both
    // depend on this.
    grContingent = table(students, {QStringLiteral("Курс"), QStringLiteral("Форма обучения"), QStringLiteral("Студентов")},
                         "grContingent");
    bAddContingent = uikit::Controls::button(students, QStringLiteral("+"), QStringLiteral("Добавить строку"));
    bDeleteContingent = uikit::Controls::button(students, QStringLiteral("−"), QStringLiteral("Удалить строку"));
    bSaveContingent = uikit::Controls::button(students, QStringLiteral("&Записать"), QStringLiteral("Записать контингент"));
    bImport = uikit::Controls::button(students, QStringLiteral("&Импорт CSV…"),
                                      QStringLiteral("Загрузить контингент из CSV: специальность; курс; форма; число"));
    bSaveContingent->setObjectName(QStringLiteral("bSaveContingent"));
    bImport->setObjectName(QStringLiteral("bImport"));
    auto* sButtons = new QHBoxLayout;
    for (QPushButton* b : {bAddContingent, bDeleteContingent, bSaveContingent, bImport})
        sButtons->addWidget(b);
    sButtons->addStretch(1);
    auto* sLayout = new QVBoxLayout(students);
    sLayout->addWidget(grContingent);
    sLayout->addLayout(sButtons);

    auto* plan = new QGroupBox(QStringLiteral("Дисциплины специальности"), page);
    // All three columns hold widgets, not items: subject box, course box, kind box.
    // bSavePlanClick() casts them by column, so a change of order must be made there and in
    // addPlanRow() too.
    grPlan = table(plan, {QStringLiteral("Дисциплина"), QStringLiteral("Курс"), QStringLiteral("Литература")}, "grPlan");
    grPlan->horizontalHeader()->setStretchLastSection(false);
    grPlan->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grPlan->setColumnWidth(1, 60);
    grPlan->setColumnWidth(2, 150);
    grContingent->setColumnWidth(0, 60);
    grContingent->setColumnWidth(1, 130);
    bAddPlan = uikit::Controls::button(plan, QStringLiteral("+"), QStringLiteral("Добавить дисциплину"));
    bDeletePlan = uikit::Controls::button(plan, QStringLiteral("−"), QStringLiteral("Удалить дисциплину"));
    bSavePlan = uikit::Controls::button(plan, QStringLiteral("За&писать"), QStringLiteral("Записать дисциплины"));
    bSavePlan->setObjectName(QStringLiteral("bSavePlan"));
    auto* pButtons = new QHBoxLayout;
    for (QPushButton* b : {bAddPlan, bDeletePlan, bSavePlan})
        pButtons->addWidget(b);
    pButtons->addStretch(1);
    auto* pLayout = new QVBoxLayout(plan);
    pLayout->addWidget(grPlan);
    pLayout->addLayout(pButtons);

    auto* lists = new QHBoxLayout;
    lists->addWidget(students, 2);
    lists->addWidget(plan, 3);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(cascade);
    layout->addLayout(lists, 1);

    // The cascade follows the current entry however it changed: mouse,
    // keyboard or a refill.
    uikit::on(cbFaculty, &QComboBox::currentIndexChanged, this, &TfProvision::cbFacultyChange);
    uikit::on(cbDepartment, &QComboBox::currentIndexChanged, this, &TfProvision::cbDepartmentChange);
    uikit::on(cbSpeciality, &QComboBox::currentIndexChanged, this, &TfProvision::cbSpecialityChange);
    // A year being typed is not asked about until it is whole.
    uikit::on(cbYear, &QComboBox::currentTextChanged, this, [this] {
        if (yearValid())
            cbSpecialityChange();
    });
    uikit::on(bAddContingent, &QPushButton::clicked, this, &TfProvision::bAddContingentClick);
    uikit::on(bDeleteContingent, &QPushButton::clicked, this, &TfProvision::bDeleteContingentClick);
    uikit::on(bSaveContingent, &QPushButton::clicked, this, &TfProvision::bSaveContingentClick);
    uikit::on(bImport, &QPushButton::clicked, this, &TfProvision::bImportClick);
    uikit::on(bAddPlan, &QPushButton::clicked, this, &TfProvision::bAddPlanClick);
    uikit::on(bDeletePlan, &QPushButton::clicked, this, &TfProvision::bDeletePlanClick);
    uikit::on(bSavePlan, &QPushButton::clicked, this, &TfProvision::bSavePlanClick);
    return page;
}

QWidget* TfProvision::normsPage()
{
    auto* page = new QWidget(this);
    seRequired = new QDoubleSpinBox(page);
    seAdditional = new QDoubleSpinBox(page);
    for (QDoubleSpinBox* s : {seRequired, seAdditional}) {
        s->setRange(0, 100);
        // With the default two decimals a norm such as 0.125 would be rounded on display, and the
        // rounded value would be written back on saving.
        s->setDecimals(3);
        s->setSingleStep(0.05);
    }
    seRequired->setObjectName(QStringLiteral("seRequired"));
    seAdditional->setObjectName(QStringLiteral("seAdditional"));
    bSaveNorms = uikit::Controls::button(page, QStringLiteral("&Записать нормы"));
    bSaveNorms->setObjectName(QStringLiteral("bSaveNorms"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Экземпляров на студента, &основная литература"), seRequired);
    form->addRow(QStringLiteral("Экземпляров на студента, &дополнительная литература"), seAdditional);
    form->addRow(bSaveNorms);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addStretch(1);
    uikit::on(bSaveNorms, &QPushButton::clicked, this, &TfProvision::bSaveNormsClick);
    return page;
}

// Accepts "2026/2027" because 2027 is 2026 + 1. Refuses "2026/2028" and also "2026/27", as 27 is
// not 2027. Text that is not a number converts to 0 and fails the lower bound of 1900.
bool TfProvision::yearValid() const
{
    const QStringList parts = cbYear->currentText().trimmed().split(QLatin1Char('/'));
    return parts.size() == 2 && parts[0].size() == 4 && parts[0].toInt() >= 1900 &&
           parts[1].toInt() == parts[0].toInt() + 1;
}

// The strict counterpart of yearValid(): it throws instead of returning a doubtful year. Code that
// runs while the user is still typing must test yearValid() first.
QString TfProvision::year() const
{
    const QString text = cbYear->currentText().trimmed();
    if (!yearValid())
        throw dbkit::Error(QStringLiteral("Учебный год «%1» записан неверно: пишите его как 2026/2027 — год начала и "
                                          "следующий за ним.")
                               .arg(text));
    return text;
}

// Gives 0 when no speciality is selected, since an invalid QVariant converts to 0. The buttons
// that need a speciality are disabled in that case.
int TfProvision::speciality() const
{
    return cbSpeciality->currentData().toInt();
}

// Signals are blocked because clear() and the first addItem() each change the current index, and
// would otherwise run the cascade on a half-filled box. The caller must therefore run the next
// step itself. Afterwards the first entry is current, or none (-1) if the list is empty.
void TfProvision::fill(QComboBox* box, const QList<provision::Entry>& entries)
{
    const QSignalBlocker quiet(box);
    box->clear();
    for (const provision::Entry& e : entries)
        box->addItem(e.second, e.first);
}

void TfProvision::bComputeClick()
{
    const QVariant faculty = cbFacultyFilter->currentData();
    // year() throws before anything is assigned, so a wrongly written year leaves the previous
    // rows and the grid untouched.
    m_rows = m_reader.rows(year(), faculty.isValid() ? std::optional<int>(faculty.toInt()) : std::nullopt);
    const provision::Norms norms = m_reader.norms();
    const QLocale ru(QLocale::Russian);
    // Going through zero rows discards the old items and the selection, which belonged to the
    // previous result.
    grProvision->setRowCount(0);
    grProvision->setRowCount(int(m_rows.size()));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Grid row i shows m_rows[i], and grProvisionRowChange() uses the row number as an index.
    // Sorting the grid would break that link.
    for (int i = 0; i < m_rows.size(); ++i) {
        const provision::SubjectRow& r = m_rows[i];
        const double norm = norms.of(r.kind);
        // The shortage drives both the last cell and the tint: above zero the number is shown and
        // the row coloured, otherwise the cell stays empty.
        const qint64 missing = provision::missingCopies(norm, r.students, r.copies);
        const QStringList cells = {r.specialityName, r.subjectName,
                                   provision::kindName(r.kind), r.courses, QString::number(r.students),
                                   QString::number(r.copies), provision::coefficientText(r.copies, r.students),
                                   ru.toString(norm, 'f', 2), missing > 0 ? QString::number(missing) : QString()};
        for (int c = 0; c < cells.size(); ++c) {
            // Columns 4 to 8 hold the numbers and are aligned right; the four before them are
            // text.
            QTableWidgetItem* item = readOnly(cells[c], c >= 4 ? right : Qt::AlignLeft | Qt::AlignVCenter);
            item->setToolTip(QStringLiteral("%1 / %2").arg(r.facultyName, r.subfacultyName));
            if (missing > 0)
                item->setBackground(kBelowNorm);
            grProvision->setItem(i, c, item);
        }
    }
    grProvision->resizeColumnsToContents();
    // Caps the two name columns at 260 pixels: a width of 400 becomes 260, while 180 stays as it
    // is.
    for (int c : {0, 1})
        grProvision->setColumnWidth(c, std::min(grProvision->columnWidth(c), 260));
    const provision::Totals t = provision::totals(m_rows, norms);
    lTotals->setText(QStringLiteral("Дисциплин: %1, ниже нормы: %2, докупить экземпляров: %3")
                         .arg(t.subjects)
                         .arg(t.belowNorm)
                         .arg(t.missing));
}

// Uses the rows already calculated if there are any and calculates first otherwise. The rows may
// still be empty after that.
void TfProvision::bReportClick()
{
    if (m_rows.isEmpty())
        bComputeClick();
    const QString scope = cbFacultyFilter->currentText();
    std::unique_ptr<provision::ProvisionReport> r =
        provision::makeProvisionReport(m_rows, m_reader.norms(), year(), scope);
    r->report.preview(this);
}

void TfProvision::grProvisionRowChange()
{
    const int row = grProvision->currentRow();
    // Emptied before the check, so losing the selection also removes the books of the subject
    // selected before.
    grBooks->setRowCount(0);
    // The row is -1 when nothing is current. The upper bound protects the index into m_rows.
    if (row < 0 || row >= m_rows.size())
        return;
    const QList<provision::SubjectBook> books = m_reader.books(m_rows[row].subject);
    grBooks->setRowCount(int(books.size()));
    for (int i = 0; i < books.size(); ++i) {
        grBooks->setItem(i, 0, readOnly(QString::number(books[i].code)));
        grBooks->setItem(i, 1, readOnly(books[i].title));
        grBooks->setItem(i, 2, readOnly(QString::number(books[i].copies), Qt::AlignRight | Qt::AlignVCenter));
    }
}

// An empty faculty box gives code 0 for the query. The next handler is called directly because
// fill() keeps the department box from signalling, and it is called outside the guarded block, so
// it runs even if the query there fails.
void TfProvision::cbFacultyChange()
{
    uikit::guarded([this] { fill(cbDepartment, m_store.departments(cbFaculty->currentData().toInt())); });
    cbDepartmentChange();
}

// Works like the step above it: refill silently, then pass control on by hand.
void TfProvision::cbDepartmentChange()
{
    uikit::guarded([this] { fill(cbSpeciality, m_store.specialities(cbDepartment->currentData().toInt())); });
    cbSpecialityChange();
}

// The end of the cascade, also run after a save, an import or a change of year. It discards
// unsaved edits in both grids and reads them again from the store.
void TfProvision::cbSpecialityChange()
{
    grContingent->setRowCount(0);
    grPlan->setRowCount(0);
    const bool chosen = cbSpeciality->currentIndex() >= 0;
    // The import button is left out on purpose of this list: the file names the speciality in each
    // line, so none has to be selected.
    for (QPushButton* b : {bAddContingent, bDeleteContingent, bSaveContingent, bAddPlan, bDeletePlan, bSavePlan})
        b->setEnabled(chosen);
    // yearValid() has to be tested before year() is called below, because year() throws on an
    // unfinished year.
    if (!chosen || !DM_frm || !yearValid())
        return;
    for (const provision::ContingentRow& r : m_store.contingent(speciality(), year()))
        addContingentRow(r);
    for (const provision::PlanRow& r : m_store.plan(speciality()))
        addPlanRow(r);
}

// Puts in place the widget and the items that bSaveContingentClick() reads back, so rows should be
// added through here.
void TfProvision::addContingentRow(const provision::ContingentRow& row)
{
    const int i = grContingent->rowCount();
    grContingent->insertRow(i);
    grContingent->setCellWidget(i, 0, courseBox(row.course));
    grContingent->setItem(i, 1, new QTableWidgetItem(row.form));
    grContingent->setItem(i, 2, new QTableWidgetItem(QString::number(row.students)));
}

void TfProvision::bAddContingentClick()
{
    // The new row has 0 students, and the editor is opened on that cell so that the number can be
    // typed at once.
    addContingentRow(provision::ContingentRow{1, QStringLiteral("очная"), 0});
    const int i = grContingent->rowCount() - 1;
    grContingent->setCurrentCell(i, 2);
    grContingent->editItem(grContingent->item(i, 2));
}

// Takes the row out of the grid only; the stored data changes with the next save.
void TfProvision::bDeleteContingentClick()
{
    if (grContingent->currentRow() >= 0)
        grContingent->removeRow(grContingent->currentRow());
}

void TfProvision::bSaveContingentClick()
{
    QList<provision::ContingentRow> rows;
    // All rows are checked before anything is stored, so one bad row stops the whole save. The
    // number is trimmed first: " 25 " counts as 25, while an empty cell or "25.5" leaves ok false.
    // A form of 20 characters passes, one of 21 does not.
    for (int i = 0; i < grContingent->rowCount(); ++i) {
        bool ok = false;
        const int students = grContingent->item(i, 2) ? grContingent->item(i, 2)->text().trimmed().toInt(&ok) : 0;
        const QString form = grContingent->item(i, 1) ? grContingent->item(i, 1)->text().trimmed() : QString();
        if (!ok || students < 0 || form.isEmpty() || form.size() > 20) {
            uikit::Dialogs::instance().message(
                this, QStringLiteral("Книгообеспеченность"),
                QStringLiteral("Строка %1: укажите форму обучения (до 20 знаков) и целое число студентов.").arg(i + 1));
            grContingent->setCurrentCell(i, ok ? 1 : 2);
            return;
        }
        rows << provision::ContingentRow{static_cast<QSpinBox*>(grContingent->cellWidget(i, 0))->value(), form, students};
    }
    // The store throws if a course and form occur twice. The reload below is then skipped, so the
    // rows stay in the grid for correction.
    m_store.saveContingent(speciality(), year(), rows);
    cbSpecialityChange();
}

void TfProvision::bImportClick()
{
    const QString path = uikit::Dialogs::instance().openFile(this, QStringLiteral("Контингент студентов"),
                                                             QStringLiteral("CSV (*.csv *.txt)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw dbkit::Error(QStringLiteral("Не удалось открыть файл %1").arg(path));
    // Lines that could not be taken come back as texts in result.errors and are listed in the
    // message next to the number written.
    const provision::ContingentImport result =
        provision::importContingent(database(), year(), QString::fromUtf8(file.readAll()));
    QString text = QStringLiteral("Записано строк: %1.").arg(result.written);
    if (!result.errors.isEmpty())
        text += QStringLiteral("\nПропущено строк: %1:\n%2").arg(result.errors.size()).arg(result.errors.join(QLatin1Char('\n')));
    uikit::Dialogs::instance().message(this, QStringLiteral("Импорт контингента"), text);
    // A year typed by hand may not be in the list yet; it is added once the import has gone
    // through.
    if (cbYear->findText(year()) < 0)
        cbYear->addItem(year());
    // The import may have changed the speciality on display, so its grids are read again.
    cbSpecialityChange();
}

void TfProvision::addPlanRow(const provision::PlanRow& row)
{
    const int i = grPlan->rowCount();
    grPlan->insertRow(i);
    auto* subject = new QComboBox;
    // The subjects come from m_subjects, read once when the window opens, so adding a row needs no
    // query. The code goes in as item data for bSavePlanClick().
    for (const provision::Entry& e : m_subjects)
        subject->addItem(e.second, e.first);
    subject->setCurrentIndex(std::max(0, subject->findData(row.subject)));
    grPlan->setCellWidget(i, 0, subject);
    grPlan->setCellWidget(i, 1, courseBox(row.course));
    grPlan->setCellWidget(i, 2, kindBox(row.kind));
}

void TfProvision::bAddPlanClick()
{
    // The new row starts with the first subject, so there must be at least one.
    if (m_subjects.isEmpty()) {
        uikit::Dialogs::instance().message(this, QStringLiteral("Книгообеспеченность"),
                                           QStringLiteral("Справочник «Предмет» пуст: добавьте дисциплины в нём."));
        return;
    }
    addPlanRow(provision::PlanRow{m_subjects.first().first, m_subjects.first().second, 1, 1});
    grPlan->setCurrentCell(grPlan->rowCount() - 1, 0);
}

void TfProvision::bDeletePlanClick()
{
    if (grPlan->currentRow() >= 0)
        grPlan->removeRow(grPlan->currentRow());
}

void TfProvision::bSavePlanClick()
{
    QList<provision::PlanRow> rows;
    for (int i = 0; i < grPlan->rowCount(); ++i) {
        // The casts rely on addPlanRow() having placed these exact widget types in the three
        // columns.
        auto* subject = static_cast<QComboBox*>(grPlan->cellWidget(i, 0));
        rows << provision::PlanRow{subject->currentData().toInt(), subject->currentText(),
                                   static_cast<QSpinBox*>(grPlan->cellWidget(i, 1))->value(),
                                   static_cast<QComboBox*>(grPlan->cellWidget(i, 2))->currentData().toInt()};
    }
    // Replaces the whole plan of the speciality, so a row deleted from the grid disappears from
    // the store here. An empty grid clears the plan.
    m_store.savePlan(speciality(), rows);
    cbSpecialityChange();
}

void TfProvision::bSaveNormsClick()
{
    m_reader.setNorms(provision::Norms{seRequired->value(), seAdditional->value()});
    // Shortages depend on the norms, so results already on show are calculated again. With none
    // there is nothing to refresh.
    if (!m_rows.isEmpty())
        bComputeClick();
}
