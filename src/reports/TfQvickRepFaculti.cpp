/*
 * Prints a book list under a heading of four captioned lines, each showing the current value of
 * one cascade list. The constructor lays out the heading with callbacks instead of fixed texts, so
 * setSources can still change the lists afterwards. The values are looked up through current()
 * when a callback runs, while the books reach the report through the record source.
 */
#include "reports/TfQvickRepFaculti.h"

#include "dbkit/Dataset.h"
#include "dbkit/Field.h"

#include <QApplication>
#include <QCloseEvent>

namespace reports {

std::function<TfQvickRepFaculti::Sources()> TfQvickRepFaculti::defaultSources;

const QString TfQvickRepFaculti::kTitle = QStringLiteral("Книги по факультетам");

namespace {
// The captions stand right-aligned in a column of their own; the values start
// just after it.
constexpr double kCaptionWidthMm = 32;
// Captions end at 32 mm, which leaves a gap of 3 mm before the values.
constexpr double kValueLeftMm = 35;
} // namespace

TfQvickRepFaculti::TfQvickRepFaculti(QWidget* parent) : QWidget(parent), QvickRepFaculti(&m_list.QuickRep)
{
    setObjectName(QStringLiteral("fQvickRepFaculti"));
    m_list.setTitle(kTitle);
    m_list.setSource(&m_source);

    // This is a copy, so making it bold leaves the report's base font unchanged.
    QFont bold = QvickRepFaculti->baseFont();
    bold.setBold(true);
    reportkit::Band& heading = QvickRepFaculti->headingBand();
    heading.paddingMm = 1;
    const struct {
        const char* caption;
        QPointer<dbkit::Dataset>* list;
        const char* field;
    } lines[] = {
        {"Факультет", &m_faculty, "FACULTY"},
        {"Кафедра", &m_subFaculty, "SubFaculti"},
        {"Специальность", &m_spethial, "Spethial"},
        {"Предмет", &m_predmet, "Predmet"},
    };
    for (const auto& line : lines) {
        heading.addRow();
        heading.add(reportkit::Cell::literal(QString::fromUtf8(line.caption))
                        .at(0, kCaptionWidthMm)
                        .aligned(Qt::AlignRight | Qt::AlignTop)
                        .withFont(bold));
        QPointer<dbkit::Dataset>* list = line.list;
        const QString field = QString::fromUtf8(line.field);
        // The callback holds the address of the QPointer member, not the dataset it points to now:
        // the members are still null here and are filled by setSources. The field name is captured
        // by value because the table is local to the constructor.
        heading.add(reportkit::Cell::callback([list, field] { return current(*list, field); })
                        .at(kValueLeftMm, 0)
                        .aligned(Qt::AlignLeft | Qt::AlignTop));
    }

    if (defaultSources)
        setSources(defaultSources());
}

void TfQvickRepFaculti::setSources(const Sources& sources)
{
    m_source.setDataset(sources.books);
    m_faculty = sources.faculty;
    m_subFaculty = sources.subFaculty;
    m_spethial = sources.spethial;
    m_predmet = sources.predmet;
}

// A QPointer turns null when its dataset is destroyed, so a vanished list gives an empty text, as
// does an unknown field name.
QString TfQvickRepFaculti::current(const QPointer<dbkit::Dataset>& list, const QString& field)
{
    if (!list || !list->active() || list->isEmpty())
        return {};
    const dbkit::Field* f = list->findField(field);
    return f ? f->displayText() : QString();
}

void TfQvickRepFaculti::preview()
{
    QvickRepFaculti->preview(parentWidget() ? parentWidget() : QApplication::activeWindow());
}

void TfQvickRepFaculti::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TfQvickRepFaculti::FormClose()
{
    deleteLater();
}

} // namespace reports
