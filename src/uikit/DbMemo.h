#pragma once
// A multi-line text box bound to one field (a text column or a text BLOB).
// Follows the same rules as DbEdit: typing edits only when the data source
// allows it, pending text is written on focus loss and before posting.

#include <QPlainTextEdit>

namespace dbkit {
class DataSource;
class Field;
} // namespace dbkit

namespace uikit {

class FieldBinder;

class DbMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DbMemo(QWidget* parent = nullptr);

    dbkit::DataSource* dataSource() const;
    void setDataSource(dbkit::DataSource* source);
    QString fieldName() const;
    void setFieldName(const QString& name);
    dbkit::Field* field() const;

    // Hides QPlainTextEdit's setReadOnly (see DbEdit).
    bool isReadOnly() const;
    void setReadOnly(bool on);

    bool isPending() const;
    void updateRecord();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    FieldBinder* m_binder;
};

} // namespace uikit
