#pragma once
// One column (or look-up) of a dataset. Fields belong to their dataset; a
// field declared before opening keeps its settings and its address across
// reopenings; a default field made for an undeclared column lives until an
// opening whose statement lacks that column.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace dbkit {

class Dataset;

enum class FieldType { Unknown, Integer, BigInt, Float, String, DateTime, Date, Time, Blob, Memo, Boolean };

enum class FieldKind {
    Data,   // a column of the statement
    Lookup  // a value taken from a list dataset by key
};

class Field {
public:
    // --- identity, as the statement (or the declaration) gives it
    Dataset* dataset() const { return m_dataset; }
    const QString& name() const { return m_name; }
    FieldKind kind() const { return m_kind; }
    bool isLookup() const { return m_kind == FieldKind::Lookup; }
    // Type of the column (declared fields take it from the column at open;
    // a look-up field takes the type of the list's result field).
    FieldType type() const { return m_type; }
    // Characters of a text column (0 when unknown or not text). A size set by
    // setSize() before opening wins over what the driver reports.
    int size() const { return m_size; }
    void setSize(int size) { m_size = size; }
    // True while the field is a column of the open statement (a declared data
    // field missing from the statement stays unbound: always null).
    bool bound() const { return m_kind == FieldKind::Lookup || m_column >= 0; }

    // --- presentation and rules (settable at any time)
    // The label shown to the user; the name when no label was set.
    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString& label) { m_label = label; }
    // Width in characters for grids; a default derived from type and size.
    int displayWidth() const;
    void setDisplayWidth(int chars) { m_displayWidth = chars; }
    // Read-only fields are not changed by controls (see canModify()); the
    // program itself may still set them, and posting never demands them.
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    // A required, writable data field must not be null when a row is posted.
    bool required() const { return m_required; }
    void setRequired(bool on) { m_required = on; }
    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    // True when a control may let the user change the value now: the dataset
    // can be modified and the field is neither read-only nor unbound.
    bool canModify() const;

    // --- value of the current row (the edit buffer while editing/inserting)
    QVariant value() const;
    // Sets the value of the current row. Throws Error unless the dataset is in
    // Edit or Insert state, or when the text cannot be read as the field's
    // type. An empty text (or invalid QVariant) sets null on non-text fields.
    // A look-up field takes a list key and stores it in its (single, data)
    // key field; a look-up resting on another look-up cannot be set.
    void setValue(const QVariant& value);
    void clear() { setValue(QVariant()); }
    bool isNull() const;
    // The value before the current edit (null for an inserted row).
    QVariant oldValue() const;
    QString asString() const;        // text of the value; blobs as UTF-8 text
    int asInt() const;               // 0 for null or non-numeric
    qlonglong asLongLong() const;
    double asDouble() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;      // BLOB contents (or the text as UTF-8)
    // What a control shows: null "", integers plain, date-time
    // "dd.MM.yyyy hh:mm:ss" or "dd.MM.yyyy" when the time is 00:00:00,
    // binary BLOB "(BLOB)".
    QString displayText() const;

    // --- look-up definition (kind() == Lookup)
    Dataset* lookupDataset() const { return m_lookupDataset; }
    const QStringList& keyFields() const { return m_keyFields; }
    const QStringList& lookupKeyFields() const { return m_lookupKeyFields; }
    const QString& lookupResultField() const { return m_lookupResultField; }

    // Text conversion used by displayText() and grids, usable for any value
    // of this field's type.
    QString formatValue(const QVariant& value) const;
    // Converts a value given by a caller to this field's storage type (throws
    // Error for text that is not a number or a date of the right form).
    QVariant convertValue(const QVariant& value) const;

private:
    friend class Dataset;
    Field(Dataset* dataset, const QString& name, FieldKind kind);

    Dataset* m_dataset;
    QString m_name;
    FieldKind m_kind;
    FieldType m_type = FieldType::Unknown;
    int m_size = 0;
    int m_column = -1;      // index in the row values, -1 when unbound
    bool m_declared = false;
    QString m_label;
    int m_displayWidth = 0;
    bool m_readOnly = false;
    bool m_required = false;
    bool m_visible = true;
    Dataset* m_lookupDataset = nullptr;
    QStringList m_keyFields;
    QStringList m_lookupKeyFields;
    QString m_lookupResultField;
};

// Length of a text as the server counts it (characters, a surrogate pair
// being one); -1 when the text holds a lone surrogate.
qsizetype textLength(const QString& text);

// "Field 'X' must have a value" in the program's language, with the label.
QString requiredFieldMessage(const Field& field);

} // namespace dbkit
