/*
 * Reads each section's settings and header and footer stories out of the kept RTF pieces in a
 * QTextDocument's formats, then assigns laid-out pages to sections and numbers and paints the
 * matching header and footer on each page. The constructor builds one Section from the root
 * frame's kept document piece and one more for every block whose kept-before piece is a section
 * break. Each story becomes its own QTextDocument, with spans recording where its PAGE, NUMPAGES
 * and SECTIONPAGES results sit. breakSections works on the copy before it is paginated, and
 * paginate runs after layout; draw and fill read paginate's per-page vectors, falling back to
 * section 0 and number index + 1 for pages those vectors do not cover.
 */
#include "output/page_headers.h"

#include "platform/rtf/rtf.h"
#include "platform/rtf/rtf_kept.h"
#include "platform/textformat/text_properties.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace ru4 {

namespace {

using rtf::detail::KeptRtf;

// 96 document units per inch over 1440 twips per inch: one twip is 1/15 unit, so the default 720
// twips is 48 units, half an inch.
constexpr qreal kUnitsPerTwip = 96.0 / 1440.0;
constexpr int kDefaultDistance = 720;  // twips of a header or footer from the paper's edge

// The stories of a section, by kind.
enum StoryKind { Header, HeaderLeft, HeaderRight, HeaderFirst, Footer, FooterLeft, FooterRight, FooterFirst, kKinds };

// Exact match against the names in StoryKind order; any other name, an empty one included, gives
// -1 and the caller skips the group.
int storyKind(const QByteArray &name) {
    static const char *const names[kKinds] = {"header", "headerl", "headerr", "headerf",
                                              "footer", "footerl", "footerr", "footerf"};
    for (int i = 0; i < kKinds; ++i)
        if (name == names[i])
            return i;
    return -1;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A control word at rtf[i] (a backslash): its name, parameter and the index after it.
struct ControlWord {
    QByteArray name;
    bool hasParam = false;
    int param = 0;
    qsizetype end = 0;
};

// rtf[i] must be the backslash. The name is the run of ASCII letters after it, then an optional
// signed number and one delimiting space; for "\pgnstarts-5 x" the name is "pgnstarts", the
// parameter -5, and end points at 'x'.
ControlWord controlWord(const QByteArray &rtf, qsizetype i) {
    ControlWord w;
    qsizetype j = i + 1;
    while (j < rtf.size() && isLetter(rtf[j]))
        ++j;
    w.name = rtf.mid(i + 1, j - i - 1);
    if (w.name.isEmpty()) {
        // A control symbol: \\, \{, \}, \'hh, \~ …
        w.end = std::min(rtf.size(), j + 1);
        if (j < rtf.size() && rtf[j] == '\'')
            w.end = std::min(rtf.size(), j + 3);
        return w;
    }
    const qsizetype digits = j;
    if (j < rtf.size() && rtf[j] == '-')
        ++j;
    while (j < rtf.size() && rtf[j] >= '0' && rtf[j] <= '9')
        ++j;
    // A '-' followed by no digit gives no parameter, though end still passes it.
    if (j > digits && !(j == digits + 1 && rtf[digits] == '-')) {
        w.hasParam = true;
        // At most ten characters reach toInt, which gives 0 for a value outside int.
        w.param = rtf.mid(digits, std::min<qsizetype>(j - digits, 10)).toInt();
    }
    // One space after a control word is its delimiter and belongs to it.
    if (j < rtf.size() && rtf[j] == ' ')
        ++j;
    w.end = j;
    // \binN is followed by N raw bytes; skipping them keeps braces and backslashes in the binary
    // data from being read as RTF.
    if (w.name == "bin" && w.hasParam && w.param > 0)
        w.end = std::min(rtf.size(), w.end + w.param);
    return w;
}

// The index just past the group that opens at rtf[i].
qsizetype groupEnd(const QByteArray &rtf, qsizetype i) {
    // Depth starts at 0, and the '{' at rtf[i] makes it 1. Whole control words are skipped, so \{
    // and \} never count. For "{a{b}c}d" from 0 the result is 7; with unbalanced braces it is the
    // buffer's size.
    int depth = 0;
    while (i < rtf.size()) {
        const char c = rtf[i];
        if (c == '\\') {
            i = controlWord(rtf, i).end;
            continue;
        }
        ++i;
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return i;
    }
    return i;
}

// Goes through the top level of a kept piece: its control words and its groups (named by their
// first control word, \* passed over).
void scanKept(const QByteArray &rtf, const std::function<void(const ControlWord &)> &onWord,
              const std::function<void(const QByteArray &name, qsizetype start, qsizetype end)> &onGroup) {
    // Only the top level is walked: a nested group goes to onGroup whole and is never entered, so
    // its control words do not reach onWord.
    qsizetype i = 0;
    while (i < rtf.size()) {
        const char c = rtf[i];
        if (c == '\\') {
            const ControlWord w = controlWord(rtf, i);
            if (!w.name.isEmpty())
                onWord(w);
            // controlWord always ends past i, and this keeps the scan moving even at the buffer's
            // last byte.
            i = std::max(w.end, i + 1);
        } else if (c == '{') {
            const qsizetype end = groupEnd(rtf, i);
            qsizetype j = i + 1;
            QByteArray name;
            // The name is the first control word after the brace, past blanks and a \* symbol;
            // text or another brace first leaves the name empty.
            while (j < end) {
                if (rtf[j] == '\\') {
                    const ControlWord w = controlWord(rtf, j);
                    if (w.name.isEmpty() && j + 1 < end && rtf[j + 1] == '*') {
                        j = w.end;
                        continue;
                    }
                    name = w.name;
                    break;
                }
                if (rtf[j] != ' ' && rtf[j] != '\r' && rtf[j] != '\n')
                    break;
                ++j;
            }
            onGroup(name, i, end);
            i = end;
        } else {
            ++i;
        }
    }
}

// The content of a header or footer group: without its braces and its name, with \chpgn as a
// PAGE field.
QByteArray storyContent(const QByteArray &group) {
    // Index 0 is the group's '{'. This loop stops just past the first named control word, which is
    // the group's name; control symbols before it, such as \*, are passed over.
    qsizetype i = 1;
    const qsizetype end = group.endsWith('}') ? group.size() - 1 : group.size();
    // Past the group's name (and a \* before it).
    while (i < end) {
        if (group[i] == '\\') {
            const ControlWord w = controlWord(group, i);
            i = w.end;
            if (!w.name.isEmpty())
                break;
        } else {
            ++i;
        }
    }
    QByteArray out;
    while (i < end) {
        if (group[i] != '\\') {
            out += group[i++];
            continue;
        }
        const ControlWord w = controlWord(group, i);
        const qsizetype next = std::max(w.end, i + 1);
        // \chpgn becomes a PAGE field whose shown result is 1, so it can be handled like a PAGE
        // field the text names itself.
        if (w.name == "chpgn")
            out += "{\\field{\\*\\fldinst PAGE }{\\fldrslt 1}}";
        else
            out += group.mid(i, next - i);
        i = next;
    }
    return out;
}

// The name of the field whose result a character shows, in capitals.
QString fieldName(const QByteArray &keptField) {
    // Searches the decoded piece for the first "fldinst", skips blanks, braces and control words,
    // then reads letters. "{\*\fldinst { page }}" gives "PAGE"; a piece without fldinst gives an
    // empty name.
    const QByteArray rtf = KeptRtf::decode(keptField).rtf;
    qsizetype i = rtf.indexOf("fldinst");
    if (i < 0)
        return {};
    i += 7;
    // Past the rest of the control word's delimiter, other control words and braces.
    while (i < rtf.size()) {
        const char c = rtf[i];
        if (c == '\\') {
            i = std::max(controlWord(rtf, i).end, i + 1);
        } else if (c == ' ' || c == '{' || c == '}' || c == '\r' || c == '\n') {
            ++i;
        } else {
            break;
        }
    }
    qsizetype end = i;
    while (end < rtf.size() && isLetter(rtf[end]))
        ++end;
    return QString::fromLatin1(rtf.mid(i, end - i)).toUpper();
}

// A page number as the section writes it.
QString numberText(int n, char style) {
    // Zero, negative numbers and the decimal style give plain digits.
    if (n <= 0 || style == 'd')
        return QString::number(n);
    if (style == 'a' || style == 'A') {
        // a … z, aa … zz, aaa …: the letter repeated, as word processors count.
        const QChar letter(static_cast<char16_t>((style == 'a' ? u'a' : u'A') + (n - 1) % 26));
        return QString(std::min(1 + (n - 1) / 26, 64), letter);
    }
    // Roman numerals are written only below 4000; larger numbers fall back to digits.
    if (n >= 4000)
        return QString::number(n);
    static const std::pair<int, const char *> parts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                         {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                         {5, "v"},    {4, "iv"},   {1, "i"}};
    QString out;
    // Greedy subtraction: 1994 gives m, cm, xc, iv, "mcmxciv". 'R' upper-cases the result; any
    // other style letter reaching here gives lower case.
    for (const auto &[value, text] : parts)
        for (; n >= value; n -= value)
            out += QLatin1String(text);
    return style == 'R' ? out.toUpper() : out;
}

}  // namespace

void copyPictures(const QTextDocument &source, QTextDocument &copy) {
    // Walks the copy's fragments. An image name the source holds no resource for is left
    // unresolved in the copy.
    for (QTextBlock b = copy.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QUrl url(f.toImageFormat().name());
            const QVariant res = source.resource(QTextDocument::ImageResource, url);
            if (res.isValid())
                copy.addResource(QTextDocument::ImageResource, url, res);
        }
}

struct PageHeaders::Story {
    std::shared_ptr<QTextDocument> doc;
    enum class Field { Page, Pages, SectionPages };
    struct Span {
        // position and length are character positions in doc, one span per field result after
        // readStory joins the pieces.
        int position;
        int length;
        Field field;
        // The result's character format, which fill reuses for the text it puts in its place.
        QTextCharFormat format;
    };
    std::vector<Span> fields;
};

struct PageHeaders::Section {
    // A block position in the source; the first section stays at 0.
    int position = 0;  // where it starts in the document
    bool newPage = true;
    bool titlePage = false;
    bool restart = false;
    int startNumber = 1;
    // headerY and footerY are twips from the paper's top and bottom edges.
    int headerY = kDefaultDistance;
    int footerY = kDefaultDistance;
    char numbers = 'd';  // page numbers: d 1 2 3, r i ii iii, R I II III, a a b c, A A B C
    std::array<std::shared_ptr<const Story>, kKinds> stories;
    // Worked out by paginate():
    int firstPage = 0;
    // Pages counted for this section by paginate; before that it is 1.
    int pageCount = 1;
};

namespace {

using Story = PageHeaders::Story;

// The story text is loaded as standalone RTF built from the kept data and the group's content,
// into a new document with the source's default font.
std::shared_ptr<const Story> readStory(const QByteArray &group, const KeptRtf &kept, const QFont &font) {
    auto story = std::make_shared<Story>();
    story->doc = std::make_shared<QTextDocument>();
    story->doc->setDefaultFont(font);
    rtf::load(story->doc.get(), rtf::detail::standaloneRtf(kept, storyContent(group)));
    QTextDocument &doc = *story->doc;
    doc.setUndoRedoEnabled(false);
    // A header's last paragraph mark ends its text: no empty paragraph after it.
    const QTextBlock last = doc.lastBlock();
    // length() of 1 means only the block separator. The block is removed only when it has a
    // predecessor and is not in a table.
    if (last.length() == 1 && last.previous().isValid() && !QTextCursor(last).currentTable()) {
        QTextCursor c(last);
        c.deletePreviousChar();
    }
    // Without margin and padding the text starts exactly at the painter's translated origin in
    // draw.
    QTextFrameFormat root = doc.rootFrame()->frameFormat();
    root.setMargin(0);
    root.setPadding(0);
    doc.rootFrame()->setFrameFormat(root);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            if (!f.hasProperty(text::KeptFieldProperty))
                continue;
            const QString name = fieldName(f.property(text::KeptFieldProperty).toByteArray());
            Story::Field field;
            if (name == QLatin1String("PAGE"))
                field = Story::Field::Page;
            else if (name == QLatin1String("NUMPAGES"))
                field = Story::Field::Pages;
            else if (name == QLatin1String("SECTIONPAGES"))
                field = Story::Field::SectionPages;
            else
                continue;
            // One field's result may come in several pieces of text: they are joined.
            if (!story->fields.empty()) {
                Story::Span &previous = story->fields.back();
                // Pieces join only when they touch and carry the same kept field bytes.
                if (previous.position + previous.length == fragment.position() &&
                    previous.format.property(text::KeptFieldProperty) == f.property(text::KeptFieldProperty)) {
                    previous.length += fragment.length();
                    continue;
                }
            }
            story->fields.push_back({fragment.position(), fragment.length(), field, f});
        }
    return story;
}

// Reads a kept piece's section words and its headers and footers into `section`.
void readSection(const QByteArray &encoded, PageHeaders::Section &section, bool &facing, bool &any,
                 const QFont &font) {
    // \sectd restores the section's settings to their defaults, but keeps its stories and the
    // document-wide facing flag. Later words override earlier ones.
    const KeptRtf kept = KeptRtf::decode(encoded);
    scanKept(
        kept.rtf,
        [&](const ControlWord &w) {
            if (w.name == "sectd") {
                section.titlePage = false;
                section.restart = false;
                section.startNumber = 1;
                section.headerY = section.footerY = kDefaultDistance;
                section.newPage = true;
                section.numbers = 'd';
            } else if (w.name == "pgndec") {
                section.numbers = 'd';
            } else if (w.name == "pgnlcrm") {
                section.numbers = 'r';
            } else if (w.name == "pgnucrm") {
                section.numbers = 'R';
            } else if (w.name == "pgnlcltr") {
                section.numbers = 'a';
            } else if (w.name == "pgnucltr") {
                section.numbers = 'A';
            } else if (w.name == "titlepg") {
                // A bare \titlepg or any nonzero parameter turns it on; \titlepg0 turns it off.
                section.titlePage = !w.hasParam || w.param != 0;
            } else if (w.name == "facingp") {
                facing = !w.hasParam || w.param != 0;
            } else if (w.name == "pgnrestart") {
                section.restart = true;
            } else if (w.name == "pgncont") {
                section.restart = false;
            } else if (w.name == "pgnstarts" && w.hasParam) {
                // Clamped so a stray value cannot produce absurd numbers; 31680 twips below is 22
                // inches.
                section.startNumber = std::clamp(w.param, 0, 1'000'000);
            } else if (w.name == "headery" && w.hasParam) {
                section.headerY = std::clamp(w.param, 0, 31680);
            } else if (w.name == "footery" && w.hasParam) {
                section.footerY = std::clamp(w.param, 0, 31680);
            } else if (w.name == "sbknone" || w.name == "sbkcol") {
                // No page break for these: breakSections leaves the section flowing on from the
                // previous one.
                section.newPage = false;
            } else if (w.name == "sbkpage" || w.name == "sbkeven" || w.name == "sbkodd") {
                section.newPage = true;
            }
        },
        [&](const QByteArray &name, qsizetype start, qsizetype end) {
            // A named story replaces the inherited story of its kind; groups of other names are
            // ignored.
            const int kind = storyKind(name);
            if (kind < 0)
                return;
            section.stories[kind] = readStory(kept.rtf.mid(start, end - start), kept, font);
            any = true;
        });
}

}  // namespace

PageHeaders::PageHeaders(const QTextDocument &source) {
    bool &any = any_;
    // The first section comes from the root frame's kept piece; without one it keeps its defaults.
    Section first;
    const QTextFrameFormat root = source.rootFrame()->frameFormat();
    if (root.hasProperty(text::KeptDocumentProperty))
        readSection(root.property(text::KeptDocumentProperty).toByteArray(), first, facing_, any, source.defaultFont());
    sections_.push_back(first);
    for (QTextBlock b = source.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        if (!f.hasProperty(text::KeptBeforeProperty))
            continue;
        const QByteArray encoded = f.property(text::KeptBeforeProperty).toByteArray();
        // Blocks with kept pieces that are not section breaks open no new section.
        if (!KeptRtf::decode(encoded).sectionBreak)
            continue;
        // A new section goes on with its predecessor's headers and footers until it names its own.
        Section next;
        // Copies the shared pointers: the stories are shared with the previous section, not
        // duplicated.
        next.stories = sections_.back().stories;
        // laidOut is a clone of the source, so the same position finds the same paragraph there.
        next.position = b.position();
        readSection(encoded, next, facing_, any, source.defaultFont());
        sections_.push_back(next);
    }
}

PageHeaders::~PageHeaders() = default;

bool PageHeaders::isEmpty() const { return !any_; }

void PageHeaders::breakSections(QTextDocument &laidOut) const {
    // From 1: the first section already starts on the first page.
    for (size_t i = 1; i < sections_.size(); ++i) {
        if (!sections_[i].newPage)
            continue;
        const QTextBlock b = laidOut.findBlock(sections_[i].position);
        // Only a block starting exactly at the section's position gets the break.
        if (!b.isValid() || b.position() != sections_[i].position)
            continue;
        QTextCursor c(b);
        QTextBlockFormat f = b.blockFormat();
        // OR-ing keeps a PageBreak_AlwaysAfter the paragraph already has.
        f.setPageBreakPolicy(f.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
        c.setBlockFormat(f);
    }
}

void PageHeaders::paginate(const QTextDocument &laidOut, qreal pageHeight) {
    const int pages = std::max(1, laidOut.pageCount());
    QAbstractTextDocumentLayout *layout = laidOut.documentLayout();
    // The page each section starts on, and whether it starts at the page's top.
    std::vector<int> startPage(sections_.size(), 0);
    std::vector<bool> atTop(sections_.size(), true);
    for (size_t i = 1; i < sections_.size(); ++i) {
        const QTextBlock b = laidOut.findBlock(sections_[i].position);
        const qreal y = b.isValid() ? layout->blockBoundingRect(b).top() : 0;
        // A section's top, rounded, over the page height gives its page, clamped between the
        // previous section's page and the last page. With pageHeight 1000, y = 2000.3 gives page 2
        // at the top; y = 1500 gives page 1, not at the top, so page 1 stays with the previous
        // section.
        const int page = std::clamp(static_cast<int>(std::floor((y + 0.5) / pageHeight)), startPage[i - 1], pages - 1);
        startPage[i] = page;
        atTop[i] = y - page * pageHeight < 2.0;
    }
    pageSection_.assign(pages, 0);
    pageNumber_.assign(pages, 1);
    firstOfSection_.assign(pages, false);
    size_t s = 0;
    // s only moves forward, since the start pages never decrease.
    for (int page = 0; page < pages; ++page) {
        // The page's section is the one its top belongs to.
        while (s + 1 < sections_.size() &&
               (startPage[s + 1] < page || (startPage[s + 1] == page && atTop[s + 1])))
            ++s;
        const bool first = page == 0 || pageSection_[page - 1] != static_cast<int>(s);
        pageSection_[page] = static_cast<int>(s);
        firstOfSection_[page] = first;
        // The first page takes its section's start number even without \pgnrestart; other pages
        // continue from the page before unless a restarting section begins.
        if (page == 0)
            pageNumber_[page] = sections_[s].startNumber;
        else if (first && sections_[s].restart)
            pageNumber_[page] = sections_[s].startNumber;
        else
            pageNumber_[page] = pageNumber_[page - 1] + 1;
    }
    // Recounted from the page map, so a section that starts on no page of its own counts 0.
    for (Section &section : sections_)
        section.pageCount = 0;
    for (int page = 0; page < pages; ++page)
        ++sections_[pageSection_[page]].pageCount;
}

int PageHeaders::pageNumber(int index) const {
    // Before paginate or out of range, the number is index + 1.
    return index >= 0 && index < static_cast<int>(pageNumber_.size()) ? pageNumber_[index] : index + 1;
}

std::unique_ptr<QTextDocument> PageHeaders::fill(const Story &story, int index) const {
    // A clone shares no pictures with its source, hence copyPictures.
    std::unique_ptr<QTextDocument> doc(story.doc->clone());
    copyPictures(*story.doc, *doc);
    const int section = index < static_cast<int>(pageSection_.size()) ? pageSection_[index] : 0;
    // Fields are replaced from last to first, so a result of a different length does not move the
    // positions of spans not yet replaced.
    for (auto it = story.fields.rbegin(); it != story.fields.rend(); ++it) {
        int value = pageNumber(index);
        if (it->field == Story::Field::Pages)
            value = std::max<int>(1, static_cast<int>(pageNumber_.size()));
        else if (it->field == Story::Field::SectionPages)
            value = std::max(1, sections_[section].pageCount);
        QTextCursor c(doc.get());
        c.setPosition(it->position);
        c.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
        c.insertText(it->field == Story::Field::Page ? numberText(value, sections_[section].numbers) : QString::number(value),
                     it->format);
    }
    return doc;
}

void PageHeaders::draw(int index, QPainter &painter, QSizeF content, const QMarginsF &margins) const {
    // The painter's origin is the top-left of the text area; headers are drawn at negative y in
    // the top margin, footers below content.height().
    if (sections_.empty() || isEmpty())
        return;
    const bool known = index >= 0 && index < static_cast<int>(pageSection_.size());
    const Section &section = sections_[known ? pageSection_[index] : 0];
    const bool first = known ? firstOfSection_[index] : index == 0;
    const bool odd = pageNumber(index) % 2 != 0;
    // A section with \titlepg takes only the first-page story on its first page, and if that story
    // is missing no header or footer is drawn there. With \facingp, odd page numbers (not indexes)
    // take the right story and even ones the left, each falling back to the all-pages story.
    auto pick = [&](int all, int left, int right, int titled) -> const Story * {
        const auto &st = section.stories;
        if (section.titlePage && first)
            return st[titled].get();
        if (facing_)
            return (odd ? st[right] : st[left]) ? (odd ? st[right] : st[left]).get() : st[all].get();
        if (st[all])
            return st[all].get();
        return st[right] ? st[right].get() : st[left].get();
    };
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    const qreal top = -margins.top();
    const qreal bottom = content.height() + margins.bottom();
    if (const Story *header = pick(Header, HeaderLeft, HeaderRight, HeaderFirst)) {
        const auto doc = fill(*header, index);
        doc->setTextWidth(content.width());
        // At its distance from the paper's edge, moved up where it would reach into the text.
        const qreal h = doc->size().height();
        // With a 96-unit top margin and headerY 720, the wanted top is -96 + 48 = -48. A 30-unit
        // header stays there; an 80-unit one moves up to -80 so its bottom meets the text. It
        // never rises above the paper's top at -96.
        const qreal y = std::max(top, std::min(top + section.headerY * kUnitsPerTwip, -h));
        painter.save();
        painter.translate(0, y);
        doc->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    if (const Story *footer = pick(Footer, FooterLeft, FooterRight, FooterFirst)) {
        const auto doc = fill(*footer, index);
        doc->setTextWidth(content.width());
        // At its distance from the paper's bottom edge, moved down where it would reach into
        // the text (as far as the paper allows).
        const qreal h = doc->size().height();
        // With content height 900, bottom margin 96 and footerY 720, a 30-unit footer sits at 996
        // - 48 - 30 = 918. An 80-unit one would start at 868 inside the text and is moved down to
        // 900; where 900 would push it past the paper's edge, bottom - h is used instead.
        const qreal y = std::max(top, std::max(bottom - section.footerY * kUnitsPerTwip - h, std::min(content.height(), bottom - h)));
        painter.save();
        painter.translate(0, y);
        doc->documentLayout()->draw(&painter, context);
        painter.restore();
    }
}

}  // namespace ru4
