#pragma once
// A picture box showing the bitmap stored in a BLOB field, stretched to the
// box. The program loads new pictures with loadPicture(); the user may clear
// (Delete) or paste (Ctrl+V) a picture unless the box is read-only.

#include <QImage>
#include <QLabel>

namespace dbkit {
class DataSource;
class Field;
} // namespace dbkit

namespace uikit {

class FieldLink;

class DbImage : public QLabel {
    Q_OBJECT
public:
    explicit DbImage(QWidget* parent = nullptr);

    dbkit::DataSource* dataSource() const;
    void setDataSource(dbkit::DataSource* source);
    QString fieldName() const;
    void setFieldName(const QString& name);
    dbkit::Field* field() const;

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    // On (default): the picture fills the box, whatever its proportions.
    bool stretch() const { return m_stretch; }
    void setStretch(bool on);

    // The picture shown (null when the field is empty or not a picture).
    QImage image() const { return m_image; }

    // Puts the row into editing (whatever autoEdit says: this is the
    // program's request, not typing) and stores `bytes` (a BMP file's
    // contents) in the field. Throws dbkit::Error when the field cannot be
    // changed.
    void loadPicture(const QByteArray& bytes);
    // The same with the contents of a file (throws when it cannot be read).
    void loadFromFile(const QString& path);

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void load();
    void userChange(const QVariant& value);

    FieldLink* m_link;
    QImage m_image;
    bool m_readOnly = false;
    bool m_stretch = true;
};

} // namespace uikit
