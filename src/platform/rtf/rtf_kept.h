#pragma once
// Pieces of RTF the editor does not show (headers, footers, section settings, bookmarks,
// drawings, field instructions …), kept in the document's formats and written back in their
// place. A kept piece carries its own small font and colour tables: its \fN and \cfN count in
// them, so it can move between documents (copy and paste) and still name the same fonts and
// colours when the writer renumbers it into the tables of the document it writes.

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <string_view>

namespace ru4::rtf::detail {

struct KeptFont {
    QString name;
    int charset = 0;
    friend bool operator==(const KeptFont &, const KeptFont &) = default;
};

struct KeptRtf {
    int id = 0;                  // the writer writes each id once
    bool sectionBreak = false;   // before a paragraph: a section ends before it
    int number = 0;              // a note's number, 0 for other pieces
    bool endnote = false;
    QByteArray rtf;              // RTF written before (or around, see after) what it is kept with
    QByteArray after;            // a text box: what follows its text
    bool shownOnly = false;      // a text box showing text kept in another piece (a shape of a
                                 // group): never written itself
    QList<KeptFont> fonts;
    QList<QColor> colours;       // an invalid colour is the "auto" entry

    bool isEmpty() const { return rtf.isEmpty() && after.isEmpty() && !sectionBreak; }
    QByteArray encode() const;
    static KeptRtf decode(const QByteArray &bytes);
};

// A whole RTF document of `content`, a part of the piece `tables` (its \fN and \cfN counting
// in the piece's fonts and colours), to be read on its own.
QByteArray standaloneRtf(const KeptRtf &tables, const QByteArray &content);

// A note's mark: footnotes count 1, 2, 3 …, endnotes i, ii, iii …
QString noteMarkText(int number, bool endnote);

// A new id, unique while the program runs.
int nextKeptId();

// What a control word's number counts in.
enum class NumberKind { None, Font, Colour };
NumberKind numberKind(std::string_view word);

// The RTF with the numbers of its font and colour words passed through map; binary data
// (\binN) and everything else are copied as they are.
QByteArray renumber(const QByteArray &rtf, const std::function<int(NumberKind, int)> &map);

// How many groups the RTF leaves open (negative: it closes more than it opens); the lowest
// depth it reaches on the way is stored in *lowest when given.
int braceDepth(const QByteArray &rtf, int *lowest = nullptr);

}  // namespace ru4::rtf::detail
