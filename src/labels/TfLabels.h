#pragma once
// "Этикетки": barcode or spine labels for the current book, the books of
// the current book list, or a range of inventory numbers, on a chosen label
// stock from a chosen position; shown in the report preview, which prints
// them or saves them as PDF.

#include "labels/LabelSheet.h"
#include "reportkit/PreviewWindow.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QLabel;
class QMdiArea;

class TfLabels : public QWidget {
    Q_OBJECT
public:
    // More labels than this are printed only when the librarian says so
    // (500; a test may lower it).
    static inline int askAbove = 500;
    explicit TfLabels(QMdiArea* frame = nullptr);

    QRadioButton* rbCurrent;
    QRadioButton* rbList;
    QRadioButton* rbRange;
    QLineEdit* eFrom;
    QLineEdit* eTo;
    QComboBox* cbKind;
    QComboBox* cbLayout;
    QSpinBox* seStart;
    QLabel* lCount;
    QPushButton* bPreview;
    QPushButton* bClose;

    // The run the controls describe, read from the data module. Posts pending
    // edits first, so a label shows what was typed. Throws dbkit::Error.
    labels::LabelRun run() const;

    void bPreviewClick();
    void bCloseClick();
    void cbLayoutChange();
    void rbChange();

    // The preview last opened (it frees itself when closed).
    reportkit::PreviewWindow* preview() const { return m_preview; }

private:
    QList<int> listCodes() const;
    QPointer<reportkit::PreviewWindow> m_preview;
};
