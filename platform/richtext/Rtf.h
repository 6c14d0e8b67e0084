// Rich Text Format to and from Qt's text document: paragraphs with their
// alignment, and runs with font name, size, colour, bold, italic and underline.
// Text outside code page 1252 travels as \uN with a '?' fallback.
#pragma once

#include <QByteArray>

class QTextDocument;

namespace richtext {

// True when the bytes start like an RTF document ("{\rtf").
bool PareceRtf(const QByteArray& dados);

// Replaces the document's content with the RTF's. Raises rtl::Exception when
// the bytes are not RTF or the groups do not balance; the document is left
// untouched then.
void RtfParaDocumento(const QByteArray& rtf, QTextDocument& doc);

// The whole document as RTF (7-bit ASCII, code page 1252 declared).
QByteArray DocumentoParaRtf(const QTextDocument& doc);

}  // namespace richtext
