#pragma once
// Reports as Rich Text Format files: the memo's text with its fonts, sizes, styles and paragraph
// alignment, one RTF paragraph per report line, readable by word processors; and the text of an
// RTF file, for opening one in the report window.
#include <QByteArray>
#include <QString>

class QTextDocument;

namespace quorel {

// The document as RTF (ASCII only: other characters as \uN? escapes). Every line ends a
// paragraph; a report's font is kept fixed-pitch ("Courier New", family modern) unless the user
// chose another for part of it. Pages are A4 with 2 cm margins.
QByteArray documentToRtf(const QTextDocument& document);

// The plain text of an RTF file: paragraphs and line breaks become line feeds, tabs stay,
// escapes are decoded (\uN, \'hh in Windows-1252), and destinations that hold no text (font and
// colour tables, pictures, \* groups) are skipped. Formatting is not read.
QString rtfToText(const QByteArray& rtf);

// Whether bytes start as an RTF file does ("{\rtf").
bool looksLikeRtf(const QByteArray& bytes);

} // namespace quorel
