#pragma once
// Named parameters of a statement text turned into positional '?' marks,
// skipping string literals, quoted names and comments. Of an EXECUTE BLOCK
// only the input parameter list is read: the body after AS names the
// block's own variables (:I), which the server binds. Internal to the kit.

#include <QString>
#include <QStringList>

namespace dbkit {

class ParsedSql {
public:
    explicit ParsedSql(const QString& text);

    // The text with every ":name" replaced by '?'.
    const QString& positional() const { return m_positional; }
    // The name of each '?' in order, as written (a name may repeat).
    const QStringList& bindOrder() const { return m_bindOrder; }
    // Each name once, in order of first appearance.
    QStringList names() const;

private:
    QString m_positional;
    QStringList m_bindOrder;
};

} // namespace dbkit
