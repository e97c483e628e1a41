#pragma once
// The editor's rich-text stream format: RTF in and out of a QTextDocument.
//
// What travels: text (code pages, \uN), fonts, sizes, bold, italic, underline styles, strike-out,
// super/subscript, text and background colours, alignment, indents, spacing, line spacing
// (kept as stored in LineSpacingRuleProperty = \slmult and LineSpacingValueProperty = \sl),
// tab stops with alignment and leader, bullets and numbering (QTextList; the list's indent is
// the RTF level, level 0 lists have indent 0 so the bullet sits in the paragraph's own margin),
// tables, links (HYPERLINK fields) and pictures (PNG and JPEG bytes kept as they came; DIB
// decoded; metafiles are drawn through the picture layer and keep their bytes).
// Picture resources are named "rtfimage://<sha1>.<kind>" in the document.
// Raised and lowered text is a baseline offset. Text boxes, footnotes, endnotes and annotations
// are shown (a framed block, a notes section at the end, marked text); headers, footers,
// section and page settings, bookmarks, drawings, field instructions, document information
// and the style sheet are kept in the document's formats and written back in their place
// (see rtf_kept.h).

#include <QByteArray>
#include <QString>

class QTextCursor;
class QTextDocument;

namespace ru4::rtf {

// True when data starts (after optional white space) with "{\rtf".
bool isRtf(const QByteArray &data);

// The most bytes of RTF a packed document (.ru4, .rvf) may unpack to.
inline constexpr qsizetype kMaxDocumentBytes = qsizetype(256) << 20;

// What reading one document may cost, counted across the whole document.
struct ReadLimits {
    qsizetype paragraphs = 4'000'000;
    qsizetype cells = 1'000'000;       // table cells; each table counts as 8 cells more
    qint64 pixels = qint64(64) << 20;  // decoded pictures and placeholders; past it a picture
                                       // shows as a small grey box and keeps its bytes
};

// Replaces the whole document with data. Data that is not RTF is taken as plain text in the
// ANSI code page. Never throws on malformed input: what can be read is kept. A document whose
// paragraphs or table cells pass the reader's limits is read up to there; the limit reached is
// returned ("it has more than 4,000,000 paragraphs"), empty when the whole document was read.
QString load(QTextDocument *document, const QByteArray &data, const ReadLimits &limits = {});

// Inserts data at the cursor, replacing its selection (a load in selection mode, a paste).
// Returns the limit reached as load does.
QString insert(QTextCursor &cursor, const QByteArray &data, const ReadLimits &limits = {});

// The whole document as RTF.
QByteArray save(const QTextDocument *document);

// The cursor's selection as RTF (an empty selection gives an empty RTF document).
QByteArray saveSelection(const QTextCursor &cursor);

}  // namespace ru4::rtf
