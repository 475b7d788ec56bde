#pragma once
// A one-line edit box bound to one field of a data source. Typing starts
// editing when the data source allows it (autoEdit) and is refused, the text
// going back to the field's value, when it does not. The typed text goes
// into the field when the box loses focus and when the row is posted.

#include <QLineEdit>

namespace dbkit {
class DataSource;
class Field;
} // namespace dbkit

namespace uikit {

class FieldBinder;

class DbEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DbEdit(QWidget* parent = nullptr);

    dbkit::DataSource* dataSource() const;
    void setDataSource(dbkit::DataSource* source);
    QString fieldName() const;
    void setFieldName(const QString& name);
    dbkit::Field* field() const;

    // A read-only box never changes its field. (Hides QLineEdit's own
    // setReadOnly, which the box drives from this flag and the field.)
    bool isReadOnly() const;
    void setReadOnly(bool on);

    // True while typed text waits to be written into the field.
    bool isPending() const;
    // Writes pending text into the field (throws dbkit::Error).
    void updateRecord();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    FieldBinder* m_binder;
};

} // namespace uikit
