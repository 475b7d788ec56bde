#pragma once
// A page control whose tabs wrap onto as many rows as their captions need,
// so every tab stays in sight (Qt's tab bar keeps one row and scrolls). The
// row holding the current tab sits next to the pages, as on the classic
// multi-line page control.

#include <QList>
#include <QWidget>

class QButtonGroup;
class QStackedWidget;
class QToolButton;

namespace uikit {

class MultiRowTabWidget : public QWidget {
    Q_OBJECT
public:
    explicit MultiRowTabWidget(QWidget* parent = nullptr);

    // Adds a page; returns its index.
    int addTab(QWidget* page, const QString& caption);
    int count() const;
    QWidget* widget(int index) const;
    int indexOf(QWidget* page) const;
    QString tabText(int index) const;
    // The tab button of a page (for a click as the user would).
    QToolButton* tabButton(int index) const;

    int currentIndex() const;
    QWidget* currentWidget() const;
    void setCurrentIndex(int index);
    void setCurrentWidget(QWidget* page);

    // Rows the tabs take at the present width.
    int rowCount() const { return int(m_rows.size()); }

signals:
    void currentChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void relayout();

    QButtonGroup* m_group;
    QList<QToolButton*> m_buttons;
    QList<QList<int>> m_rows;
    QStackedWidget* m_pages;
};

} // namespace uikit
