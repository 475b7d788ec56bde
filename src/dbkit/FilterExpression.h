#pragma once
// The record filter language: "name is [not] NULL", comparisons
// (=, <>, <, >, <=, >=) of a field with a literal ('text', numbers) or
// another field, and, or, not, parentheses; any spacing and letter case in
// names and keywords; names may be written [in brackets]. A comparison with
// null is false. Pure: evaluated against a function that gives a field's value.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace dbkit {

class FilterExpression {
public:
    // Returns the field's value by name; throws Error for an unknown name.
    using Resolver = std::function<QVariant(const QString& name)>;

    // Parses the text; throws Error naming the position for a bad text. An
    // empty text accepts every row.
    explicit FilterExpression(const QString& text);
    ~FilterExpression();
    FilterExpression(FilterExpression&&) noexcept;
    FilterExpression& operator=(FilterExpression&&) noexcept;

    bool evaluate(const Resolver& valueOf) const;
    // The field names the expression uses, upper-cased.
    QStringList fieldNames() const;

    struct Node;

private:
    std::unique_ptr<Node> m_root;
};

} // namespace dbkit
