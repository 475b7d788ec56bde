#pragma once
// Test main for the kit: the program's own Application (its error handler is
// part of what the tests see), offscreen, no box ever shown for real.

#include "uikit/Application.h"

#include <QTest>

#define UIKIT_TEST_MAIN(TestClass)                 \
    int main(int argc, char** argv)                \
    {                                              \
        uikit::Application app(argc, argv);        \
        TestClass test;                            \
        return QTest::qExec(&test, argc, argv);    \
    }

// QTest::keyClicks takes Latin-1 only; the librarian types Cyrillic.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        const auto key = Qt::Key(ch.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(ch), Qt::NoModifier);
    }
}
