#pragma once
// The guide's own window: contents, index and search on the left, the page
// on the right. One window serves the whole run; asking for a page shows it
// and brings the window up.

#include <QWidget>

class QHelpEngine;
class QTabWidget;
class QTextBrowser;
class QUrl;

namespace help {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // The compressed guide: beside the program (a build tree), else where
    // the package installs it (<prefix>/share/shelfwise/doc). Empty when neither holds it.
    static QString guideFile();

    // Shows `page` ("catalog.html", "backup.html#restore") in the one window,
    // creating it on first use. Over a modal dialog the window belongs to the
    // dialog, so that the dialog does not block it.
    static HelpWindow* showPage(const QString& page);

    explicit HelpWindow(const QString& guide, QWidget* parent = nullptr);
    ~HelpWindow() override;

    bool hasGuide() const;
    void openPage(const QString& page);
    // The page shown, as "catalog.html#anchor" without the guide's prefix.
    QString currentPage() const;
    // Whether the guide holds `page` (the anchor ignored).
    bool hasPage(const QString& page) const;

    QTabWidget* tabs = nullptr;
    QTextBrowser* browser = nullptr;

private:
    QUrl urlOf(const QString& page) const;
    void buildSearch();

    QHelpEngine* m_engine = nullptr;
    QString m_namespace;
    bool m_ready = false;
};

} // namespace help
