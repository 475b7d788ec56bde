#pragma once
// The real dialogs: Qt message boxes, the file dialog, our login dialog.

#include "uikit/Dialogs.h"

namespace uikit {

class StandardDialogs : public Dialogs {
public:
    void message(QWidget* parent, const QString& caption, const QString& text) override;
    void error(QWidget* parent, const QString& caption, const QString& text) override;
    bool confirm(QWidget* parent, const QString& caption, const QString& text) override;
    bool confirmNo(QWidget* parent, const QString& caption, const QString& text) override;
    QString saveFile(QWidget* parent, const QString& caption, const QString& filter,
                     const QString& directory) override;
    QString openFile(QWidget* parent, const QString& caption, const QString& filter,
                     const QString& directory) override;
    std::optional<QString> password(QWidget* parent, const QString& databaseName,
                                    const QString& userName) override;
};

// Turns a Windows file filter ("Text (*.txt)|*.txt|All|*.*") into Qt's form
// ("Text (*.txt);;All (*.*)"); a Qt filter comes back unchanged.
QString qtFileFilter(const QString& filter);

} // namespace uikit
