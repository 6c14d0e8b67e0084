// Rich Text Format to and from Qt's text document.
//
// Shown and edited: paragraphs with their alignment, indents, space before
// and after and line spacing (exact, at least or multiple); runs with font name,
// size, colour, bold, italic, underline, strikeout, superscript and
// subscript; tables, their cells merged across and down as the rows define
// them; bulleted and numbered lists; pictures (PNG, JPEG, device-independent
// bitmaps). Text in any code page the document or its fonts declare is read
// as what it says.
//
// Kept as read and written back unchanged: what the document holds but the
// editor cannot show. The document's preamble (style sheet, list and page
// definitions, information, headers and footers), its font and colour
// numbers, each table row's definition, the old paragraph numbering group
// (\pn) of each list read from one, each picture's group (pictures the
// editor cannot show too), fields (their result shows as text) and other
// groups inside the text (bookmarks, notes, objects, shapes), which sit in
// the text as invisible characters that go only when the user deletes them.
#pragma once

#include <QByteArray>
#include <QTextCharFormat>

class QTextDocument;

namespace richtext {

// Block properties that only note how the RTF read said a paragraph's end
// mark, so that the writer says it so again: whether its character words
// were its own (1: a change, 2: said whole after those of the paragraph
// before), and the character format in force at its end. Nothing shows them.
inline constexpr int kFormatoProprio = QTextFormat::UserProperty + 15;
inline constexpr int kFimCaractere = QTextFormat::UserProperty + 17;

// True when the bytes start like an RTF document ("{\rtf").
bool PareceRtf(const QByteArray& dados);

// Replaces the document's content with the RTF's, in one pass over the
// bytes. Raises rtl::Exception when the bytes are not RTF or the groups do
// not balance; the document is left untouched then.
void RtfParaDocumento(const QByteArray& rtf, QTextDocument& doc);

// Loads a memo or file as the program shows it: the document read, or,
// where what a save writes would read back otherwise (damaged input), the
// document a save keeps, so that the screen shows what the file will hold.
// Raises as RtfParaDocumento does.
void CarregaRtf(const QByteArray& rtf, QTextDocument& doc);

// Replaces the document's content with plain text (a new, plain document).
void TextoParaDocumento(const QString& texto, QTextDocument& doc);

// Both lay the new content out once, in time linear in its length (a
// document holding a word longer than any line wraps anywhere).

// The whole document as RTF (7-bit ASCII; text outside ASCII as \uN).
QByteArray DocumentoParaRtf(const QTextDocument& doc);

// The format text typed with format `f` takes: text typed into an empty
// paragraph read hidden is shown, and so it is saved.
QTextCharFormat FormatoDoDigitado(QTextCharFormat f);

// Forgets what the last RTF read kept for writing back (a new, plain document).
void EsqueceRtfGuardado(QTextDocument& doc);

}  // namespace richtext
