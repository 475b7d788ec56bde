#pragma once
// The bibliographic text of a printed catalogue card, composed from plain
// values: no widgets, no database. The card window reads the values from
// the current book and its authors and hands them here.

#include <QList>
#include <QString>

namespace catalog {

struct CardAuthor {
    QString name;      // the author's name
    QString category;  // the author's category as the list holds it
};

struct CardInputs {
    QString title;
    QString edition;
    QString publisher;
    QString year;    // decimal digits, empty when unknown
    QString pages;   // decimal digits, empty when unknown
    QString note;
    QString series;  // the one series at which the book's series list stands
    QList<CardAuthor> authors;  // in the order of the book's author list
};

// True for a main author: the category upper-cased reads exactly "АВТОР"
// (a trailing blank makes it a contributor).
bool isMainAuthor(const QString& category);

// The description that follows the title: edition, publisher, year, pages,
// note and series with their separators.
QString cardDescription(const CardInputs& inputs);

// The whole card text; a line break is a carriage return (13), which the
// word processor turns into a paragraph break.
QString cardText(const CardInputs& inputs);

} // namespace catalog
