#pragma once
// The headers and footers of a document's sections, drawn in the page margins of printed and
// previewed pages. RTF documents from other word processors carry them with their section
// settings (kept in the document's formats, see platform/rtf/rtf_kept.h): per section a header
// and a footer for all pages, for left and right pages (\facingp) and for the section's first
// page (\titlepg), its page numbering (\pgnrestart, \pgnstarts) and the distance of the header
// and footer from the paper's edge (\headery, \footery). A section that names no header or
// footer of a kind goes on with the previous section's. PAGE and \chpgn show the page's
// number, NUMPAGES the document's page count and SECTIONPAGES the section's.

#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QTextDocument;

namespace ru4 {

// Copies the pictures that the copy's image formats name from the source's resources (a clone of a
// document shares its text but not its pictures).
void copyPictures(const QTextDocument &source, QTextDocument &copy);

class PageHeaders {
public:
    // Reads the sections of `source`; a document without section settings is one section.
    explicit PageHeaders(const QTextDocument &source);
    ~PageHeaders();
    PageHeaders(const PageHeaders &) = delete;
    PageHeaders &operator=(const PageHeaders &) = delete;

    // True when no section has a header or footer.
    bool isEmpty() const;
    // Sets "page break before" on the paragraphs of `laidOut` (a copy of the source) that start a
    // section on a new page.
    void breakSections(QTextDocument &laidOut) const;
    // Works out each page's section and number from `laidOut`, laid out in pages of `pageHeight`.
    void paginate(const QTextDocument &laidOut, qreal pageHeight);

    // The page's number as its header and footer show it (pages counted from 0).
    int pageNumber(int index) const;
    // Draws page `index`'s header and footer around a text area of `content` at the painter's
    // origin, in the page's margins, all in document units.
    void draw(int index, QPainter &painter, QSizeF content, const QMarginsF &margins) const;

    struct Story;
    struct Section;

private:
    std::unique_ptr<QTextDocument> fill(const Story &story, int index) const;

    std::vector<Section> sections_;
    bool facing_ = false;
    bool any_ = false;  // some section has a header or footer
    std::vector<int> pageSection_;  // per page
    std::vector<int> pageNumber_;
    std::vector<bool> firstOfSection_;
};

}  // namespace ru4
