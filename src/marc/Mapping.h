#pragma once
// MARC 21 and RUSMARC (UNIMARC) records to catalogue records and back. Pure:
// no database, no files, no charsets (records are already text).
//
//   catalogue        MARC 21             RUSMARC
//   title            245 $a $b $n $p     200 $a $e
//   authors          100, 700 $a         700, 701, 702 $a $b
//   publisher, year  260/264 $b $c       210 $c $d
//   edition          250 $a              205 $a
//   pages            300 $a              215 $a
//   series           490, 440 $a         225 $a
//   headings         650 $a              606 $a
//   INDE_, PADDING_INDEX, author sign
//                    080 $a, 084 $a $b   675 $a, 686 $a $b
//   annotation       520 $a              330 $a
//   note             500 $a              300 $a
//   ISBN, control no 020 $a, 001         010 $a, 001
//   volumes, copies  852 $3 $t           899 $v $t
//   subjects         852 $x              899 $s
//   inventory nos    876 $a              899 $p
//
// INDE_ is written as UDC (080, 675) and PADDING_INDEX as BBK (084, 686 with
// $2 rubbk) with the author sign in $b.
//
// Authors of main and added entries get the category "автор"; a relator
// ($4 code or $e term) naming an editor, translator, compiler or illustrator
// gives that category instead.

#include "marc/BookDescription.h"
#include "marc/Record.h"

namespace marc {

// `cuts` gets one line per value cut to the catalogue's widths
// ("заглавие сокращено до 199 знаков"); the record itself keeps it whole.
BookDescription toBook(const Record& record, Scheme scheme, QStringList* cuts = nullptr);

// Why a record is no catalogue record (an authority, holdings or
// classification record by leader/06); empty for a bibliographic one.
QString notBibliographic(const Record& record, Scheme scheme);

// The record for a catalogue record. With `original` (a record of the same
// scheme the book was imported from) every part the catalogue still holds
// unchanged is given back as it came, and fields the catalogue does not keep
// stay; only what was edited since is written anew. List entries compare
// as the catalogue matches them, ignoring letter case and spacing.
Record toRecord(const BookDescription& book, Scheme scheme, const Record* original = nullptr);

// Text without the trailing ISBD punctuation (" /", " :", ",", a final period
// after a word), blanks simplified.
QString withoutPunctuation(const QString& text);

// The year in "[c1974]", "c1980.", "1991-": the first four digits 1000..2999.
int yearOf(const QString& text);
// The page count in "xiv, 345 p. :", "256 с.": the largest number followed
// by a page word (p., pages, с., стр., л.); 0 for "1 v." or "(113 min.)".
int pagesOf(const QString& text);

} // namespace marc
