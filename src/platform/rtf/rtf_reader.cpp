// RTF reader: a single pass over the bytes, a stack of group states, and a cursor that builds
// the QTextDocument as the text arrives. Every limit below keeps hostile input from costing more
// than a small multiple of its own size.

#include "platform/picture/metafile.h"
#include "platform/rtf/rtf_internal.h"
#include "platform/textformat/text_properties.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImageReader>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

namespace ru4::rtf::detail {

namespace {

constexpr int kMaxDepth = 256;          // deeper groups are read as skipped
constexpr int kMaxWordLength = 32;      // longer control words are cut
constexpr int kMaxTableColumns = 64;    // further cells join the last one
constexpr qsizetype kMaxTableCells = 200000;
constexpr int kMaxFonts = 4096;
constexpr int kMaxColours = 4096;
constexpr int kMaxPictureSide = 8000;   // placeholder and decoded pictures, in pixels
constexpr qsizetype kTableCost = 8;  // what a table costs of the cell limit beyond its cells

// A control word as it stands in the data; comparing it with a literal checks the length first.
using Word = std::string_view;

enum class Dest {
    Normal,
    Skip,
    FontTable,
    ColorTable,
    Picture,
    FieldInstruction,
    Field,
    Object,
    ObjectClass,
    ObjectData,
    ListTable,
    ListOverrideTable,
    OldNumbering,
};

struct CharState {
    int font = -1;  // -1: the document's default font
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    QTextCharFormat::UnderlineStyle underline = QTextCharFormat::NoUnderline;
    int vertical = 0;  // 0 normal, 1 superscript, 2 subscript
    int foreground = 0;
    int background = 0;
    QString href;
    bool operator==(const CharState &) const = default;
};

struct ParaState {
    int align = 0;  // 0 left, 1 right, 2 centre, 3 justified
    int left = 0, right = 0, first = 0, before = 0, after = 0;  // twips
    int lineSpacing = 0, lineMultiple = 0;
    QList<text::TabStop> tabs;
    text::TabAlignment tabAlign = text::TabAlignment::Left;
    text::TabLeader tabLeader = text::TabLeader::None;
    bool inTable = false;
    int nestLevel = 0;
    int listOverride = 0;
    int listLevel = 0;
    text::Numbering oldNumbering = text::Numbering::None;
    bool pageBreakBefore = false;
};

struct GroupState {
    Dest dest = Dest::Normal;
    CharState ch;
    ParaState para;
    int uc = 1;
};

struct Font {
    QString name;
    int codePage = 0;
};

struct ListDef {
    int id = 0;
    std::vector<int> levelFormats;  // \levelnfc per level
};

// An embedded object (\object): its class and data, attached to the first picture of its
// result; an object without any result gets a placeholder so its data is not lost. A result
// of text alone stands as it is.
struct ObjectState {
    QByteArray className;
    QByteArray data;
    int width = 0, height = 0;  // \objw, \objh in twips
    bool halfNibble = false;
    char nibble = 0;
    bool attached = false;
    bool hadResult = false;
};

constexpr qsizetype kMaxObjectClass = 256;

struct PictureState {
    QByteArray data;
    QString kind;
    int width = 0, height = 0, goalWidth = 0, goalHeight = 0, scaleX = 100, scaleY = 100;
    int bitsPerPixel = 0, widthBytes = 0;
    bool halfNibble = false;
    char nibble = 0;
};

int clampParam(long long v) {
    return static_cast<int>(std::clamp<long long>(v, -2147483647LL, 2147483647LL));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

double twipsToUnits(double twips) { return text::pointsToUnits(twips / text::kTwipsPerPoint); }

QTextListFormat::Style styleOfLevelFormat(int nfc) {
    switch (nfc) {
    case 1: return QTextListFormat::ListUpperRoman;
    case 2: return QTextListFormat::ListLowerRoman;
    case 3: return QTextListFormat::ListUpperAlpha;
    case 4: return QTextListFormat::ListLowerAlpha;
    case 23: return QTextListFormat::ListDisc;
    case 255: return QTextListFormat::ListStyleUndefined;
    default: return QTextListFormat::ListDecimal;
    }
}

QTextListFormat::Style styleOfNumbering(text::Numbering n) {
    switch (n) {
    case text::Numbering::Bullet: return QTextListFormat::ListDisc;
    case text::Numbering::Arabic: return QTextListFormat::ListDecimal;
    case text::Numbering::LowerLetter: return QTextListFormat::ListLowerAlpha;
    case text::Numbering::UpperLetter: return QTextListFormat::ListUpperAlpha;
    case text::Numbering::LowerRoman: return QTextListFormat::ListLowerRoman;
    case text::Numbering::UpperRoman: return QTextListFormat::ListUpperRoman;
    default: return QTextListFormat::ListStyleUndefined;
    }
}

// A grey box with a cross where a picture cannot be decoded.
QImage placeholder(int w, int h) {
    QImage image(std::clamp(w, 8, 512), std::clamp(h, 8, 512), QImage::Format_RGB32);
    image.fill(QColor(230, 230, 230));
    QPainter p(&image);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(0, 0, image.width() - 1, image.height() - 1);
    p.drawLine(0, 0, image.width() - 1, image.height() - 1);
    p.drawLine(0, image.height() - 1, image.width() - 1, 0);
    return image;
}

QImage decodeLimited(const QByteArray &bytes, const char *format, qint64 maxPixels) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
        qint64(size.width()) * size.height() > maxPixels)
        return {};
    return reader.read();
}

// A packed DIB (BITMAPINFO + bits) made into a BMP file for Qt's reader.
QImage decodeDib(const QByteArray &dib, qint64 maxPixels) {
    if (dib.size() < 40)
        return {};
    auto u32 = [&](int at) {
        return static_cast<quint32>(static_cast<uchar>(dib[at])) |
               static_cast<quint32>(static_cast<uchar>(dib[at + 1])) << 8 |
               static_cast<quint32>(static_cast<uchar>(dib[at + 2])) << 16 |
               static_cast<quint32>(static_cast<uchar>(dib[at + 3])) << 24;
    };
    auto u16 = [&](int at) {
        return static_cast<quint32>(static_cast<uchar>(dib[at])) |
               static_cast<quint32>(static_cast<uchar>(dib[at + 1])) << 8;
    };
    const quint32 headerSize = u32(0);
    if (headerSize < 12 || headerSize > static_cast<quint32>(dib.size()))
        return {};
    quint32 bitCount = 0, colours = 0, compression = 0;
    if (headerSize == 12) {
        bitCount = u16(10);
    } else {
        bitCount = u16(14);
        compression = u32(16);
        colours = u32(32);
    }
    quint32 paletteEntries = colours ? colours : (bitCount <= 8 ? (1u << bitCount) : 0);
    if (paletteEntries > 256)
        paletteEntries = 256;
    quint32 masks = (headerSize == 40 && compression == 3) ? 12 : 0;
    const quint32 entrySize = headerSize == 12 ? 3 : 4;
    const quint32 offset = 14 + headerSize + masks + paletteEntries * entrySize;
    QByteArray file;
    file.reserve(dib.size() + 14);
    file.append("BM", 2);
    const quint32 total = static_cast<quint32>(dib.size() + 14);
    for (quint32 v : {total, 0u, offset})
        for (int i = 0; i < 4; ++i)
            file.append(static_cast<char>((v >> (8 * i)) & 0xff));
    file.append(dib);
    return decodeLimited(file, "bmp", maxPixels);
}

class Reader {
public:
    Reader(QTextDocument *doc, const QByteArray &data, const ReadLimits &limits)
        : doc_(doc), data_(data.constData()), size_(data.size()), cursor_(doc), limits_(limits),
          pixelsLeft_(limits.pixels) {
        cursor_.movePosition(QTextCursor::End);
    }

    const QString &limit() const { return limit_; }

    QHash<QUrl, QImage> run() {
        stack_.reserve(64);
        stack_.push_back(GroupState{});
        // One edit block: the document settles its frames and layouts once, at the end.
        QTextCursor block(doc_);
        block.beginEditBlock();
        parse();
        finish();
        block.endEditBlock();
        return images_;
    }

private:
    // ---- state ------------------------------------------------------------------------
    QTextDocument *doc_;
    const char *data_;
    qsizetype size_;
    qsizetype pos_ = 0;
    QTextCursor cursor_;
    std::vector<GroupState> stack_;
    int overflow_ = 0;  // groups opened beyond kMaxDepth, all skipped
    bool started_ = false;
    bool ignorableNext_ = false;
    int skipChars_ = 0;

    int documentCodePage_ = 1252;
    int defaultFont_ = 0;
    std::map<int, Font> fonts_;
    int fontTableId_ = 0;
    QByteArray fontName_;
    int fontCharset_ = -1;
    int fontCpg_ = 0;
    std::vector<QColor> colours_;
    int red_ = -1, green_ = -1, blue_ = -1;

    std::vector<ListDef> lists_;
    std::map<int, int> overrides_;  // \ls -> \listid
    bool inListOverride_ = false;
    int overrideListId_ = 0;
    std::map<std::pair<int, int>, QTextList *> listObjects_;
    QTextList *oldList_ = nullptr;
    text::Numbering oldListKind_ = text::Numbering::None;

    // text run waiting to be inserted
    QString run_;
    CharState runState_;
    QByteArray multiBytes_;
    int multiCodePage_ = 0;
    CharState formatState_;
    QTextCharFormat format_;
    bool formatValid_ = false;

    bool pendingBlock_ = false;
    bool pendingPageBreak_ = false;

    // tables
    QTextTable *table_ = nullptr;
    int row_ = 0, column_ = 0;
    bool newRowPending_ = false;
    bool cellMovePending_ = false;
    std::vector<int> cellRights_;
    int rowLeft_ = 0, rowGap_ = 0;

    // pictures and fields
    PictureState picture_;
    size_t pictureDepth_ = 0;
    QString fieldInstruction_;
    size_t fieldInstructionDepth_ = 0;
    ObjectState object_;
    size_t objectDepth_ = 0;  // depth of the open \object group, 0 when none
    QHash<QUrl, QImage> images_;

    // what the document has cost so far
    ReadLimits limits_;
    qsizetype paragraphs_ = 0;
    qsizetype cells_ = 0;
    qint64 pixelsLeft_;
    QString limit_;  // the limit that stopped the reading; empty while within them

    GroupState &state() { return stack_.back(); }

    // Counts amount against a limit of the document; past it the reading stops.
    bool spend(qsizetype &spent, qsizetype amount, qsizetype max, const char *what) {
        spent += amount;
        if (spent <= max)
            return true;
        if (limit_.isEmpty())
            limit_ = QStringLiteral("it has more than %L1 %2").arg(max).arg(QLatin1String(what));
        pos_ = size_;  // nothing more is read
        return false;
    }

    // ---- tokenizer --------------------------------------------------------------------
    void parse() {
        while (pos_ < size_) {
            const char c = data_[pos_];
            if (c == '{') {
                ++pos_;
                openGroup();
            } else if (c == '}') {
                ++pos_;
                if (!closeGroup())
                    return;
            } else if (c == '\\') {
                ++pos_;
                controlSequence();
            } else if (c == '\r' || c == '\n') {
                ++pos_;
            } else {
                textBytes();
            }
        }
    }

    void openGroup() {
        flushMulti();
        skipChars_ = 0;
        if (overflow_ > 0 || stack_.size() >= kMaxDepth) {
            ++overflow_;
            return;
        }
        GroupState next = stack_.back();
        if (next.dest == Dest::Picture || next.dest == Dest::ColorTable)
            next.dest = Dest::Skip;  // nothing we read lives in groups inside these
        stack_.push_back(std::move(next));
        started_ = true;
    }

    // False when the outermost group has closed: the document ends there.
    bool closeGroup() {
        flushMulti();
        skipChars_ = 0;
        ignorableNext_ = false;
        if (overflow_ > 0) {
            --overflow_;
            return true;
        }
        if (stack_.size() <= 1)
            return !started_;
        GroupState closing = std::move(stack_.back());
        stack_.pop_back();
        if (closing.dest == Dest::FontTable)
            commitFont();
        if (closing.dest == Dest::Picture && stack_.size() + 1 == pictureDepth_) {
            finishPicture();
            pictureDepth_ = 0;
        }
        if (objectDepth_ > 0 && stack_.size() + 1 == objectDepth_) {
            finishObject();
            objectDepth_ = 0;
        }
        if (closing.dest == Dest::FieldInstruction && stack_.size() + 1 == fieldInstructionDepth_) {
            state().ch.href = hyperlinkTarget();
            fieldInstructionDepth_ = 0;
        }
        if (closing.dest == Dest::OldNumbering && state().dest == Dest::Normal)
            state().para.oldNumbering = closing.para.oldNumbering;
        if (closing.dest == Dest::ListOverrideTable)
            inListOverride_ = false;
        return stack_.size() > 1;
    }

    void controlSequence() {
        if (pos_ >= size_)
            return;
        const char c = data_[pos_];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            const qsizetype start = pos_;
            while (pos_ < size_ && ((data_[pos_] >= 'a' && data_[pos_] <= 'z') || (data_[pos_] >= 'A' && data_[pos_] <= 'Z')))
                ++pos_;
            const Word word(data_ + start, static_cast<size_t>(std::min<qsizetype>(pos_ - start, kMaxWordLength)));
            bool hasParam = false;
            bool negative = false;
            long long value = 0;
            if (pos_ + 1 < size_ && data_[pos_] == '-' && data_[pos_ + 1] >= '0' && data_[pos_ + 1] <= '9') {
                negative = true;
                ++pos_;
            }
            while (pos_ < size_ && data_[pos_] >= '0' && data_[pos_] <= '9') {
                hasParam = true;
                if (value < 10000000000LL)
                    value = value * 10 + (data_[pos_] - '0');
                ++pos_;
            }
            if (pos_ < size_ && data_[pos_] == ' ')
                ++pos_;
            const int param = clampParam(negative ? -value : value);
            if (overflow_ > 0) {
                if (word == "bin" && hasParam)
                    skipBinary(param, false);
                return;
            }
            word_(word, hasParam, param);
            return;
        }
        ++pos_;
        if (overflow_ > 0) {
            if (c == '\'')
                pos_ = std::min(size_, pos_ + 2);
            return;
        }
        if (c == '\'') {
            int hi = pos_ < size_ ? hexValue(data_[pos_]) : -1;
            int lo = pos_ + 1 < size_ ? hexValue(data_[pos_ + 1]) : -1;
            if (hi < 0 || lo < 0) {
                pos_ = std::min(size_, pos_ + 2);
                return;
            }
            pos_ += 2;
            byte(static_cast<unsigned char>(hi * 16 + lo));
            return;
        }
        symbol(c);
    }

    // Plain bytes, taken in runs where possible.
    void textBytes() {
        if (overflow_ > 0) {
            ++pos_;
            return;
        }
        const Dest dest = state().dest;
        if (dest == Dest::Normal && skipChars_ == 0) {
            const qsizetype start = pos_;
            while (pos_ < size_) {
                const unsigned char b = static_cast<unsigned char>(data_[pos_]);
                if (b == '\\' || b == '{' || b == '}' || b >= 0x80 || b < 0x20)
                    break;
                ++pos_;
            }
            if (pos_ > start) {
                appendText(QLatin1StringView(data_ + start, pos_ - start));
                return;
            }
        }
        const unsigned char b = static_cast<unsigned char>(data_[pos_++]);
        if (b < 0x20 && b != '\t')
            return;  // control bytes in the text are not part of it
        byte(b);
    }

    // One byte of text (raw or \'hh) in the current destination.
    void byte(unsigned char b) {
        GroupState &s = state();
        switch (s.dest) {
        case Dest::Normal:
            if (skipChars_ > 0) {
                --skipChars_;
                return;
            }
            appendByte(b);
            return;
        case Dest::FontTable:
            if (b == ';')
                commitFont();
            else if (fontName_.size() < 256)
                fontName_.append(static_cast<char>(b));
            return;
        case Dest::ColorTable:
            if (b == ';') {
                if (colours_.size() < kMaxColours) {
                    if (red_ < 0 && green_ < 0 && blue_ < 0)
                        colours_.push_back(QColor());
                    else
                        colours_.push_back(QColor(std::clamp(red_, 0, 255), std::clamp(green_, 0, 255), std::clamp(blue_, 0, 255)));
                }
                red_ = green_ = blue_ = -1;
            }
            return;
        case Dest::Picture: {
            const int v = hexValue(static_cast<char>(b));
            if (v < 0)
                return;
            if (picture_.halfNibble) {
                picture_.data.append(static_cast<char>(picture_.nibble * 16 + v));
                picture_.halfNibble = false;
            } else {
                picture_.nibble = static_cast<char>(v);
                picture_.halfNibble = true;
            }
            return;
        }
        case Dest::ObjectClass:
            if (object_.className.size() < kMaxObjectClass)
                object_.className.append(static_cast<char>(b));
            return;
        case Dest::ObjectData: {
            const int v = hexValue(static_cast<char>(b));
            if (v < 0)
                return;
            if (object_.halfNibble) {
                object_.data.append(static_cast<char>(object_.nibble * 16 + v));
                object_.halfNibble = false;
            } else {
                object_.nibble = static_cast<char>(v);
                object_.halfNibble = true;
            }
            return;
        }
        case Dest::FieldInstruction:
            if (fieldInstruction_.size() < 4096) {
                const char16_t *table = CodePageTable::singleByte(codePageOf(s.ch));
                fieldInstruction_.append(table ? QChar(table[b]) : QChar(QLatin1Char(static_cast<char>(b))));
            }
            return;
        default:
            return;
        }
    }

    void skipBinary(int count, bool keep) {
        const qsizetype n = std::clamp<qsizetype>(count, 0, size_ - pos_);
        if (keep && state().dest == Dest::ObjectData)
            object_.data.append(data_ + pos_, n);
        else if (keep)
            picture_.data.append(data_ + pos_, n);
        pos_ += n;
    }

    // ---- text output ------------------------------------------------------------------
    int codePageOf(const CharState &ch) const {
        const int id = ch.font >= 0 ? ch.font : defaultFont_;
        auto it = fonts_.find(id);
        if (it != fonts_.end() && it->second.codePage > 0)
            return it->second.codePage;
        return documentCodePage_;
    }

    void appendByte(unsigned char b) {
        const CharState &ch = state().ch;
        const int cp = codePageOf(ch);
        const char16_t *table = CodePageTable::singleByte(cp);
        if (table) {
            flushMulti();
            appendCharacter(table[b]);
            return;
        }
        if (!multiBytes_.isEmpty() && (multiCodePage_ != cp || !(runState_ == ch)))
            flushMulti();
        if (multiBytes_.isEmpty())
            startRun();
        multiCodePage_ = cp;
        multiBytes_.append(static_cast<char>(b));
    }

    void flushMulti() {
        if (multiBytes_.isEmpty())
            return;
        const QString decoded = CodePageTable::decodeMultiByte(multiCodePage_, multiBytes_.constData(), multiBytes_.size());
        multiBytes_.clear();
        for (const QChar c : decoded)
            if (isText(c.unicode()))
                run_.append(c);
    }

    void startRun() {
        const CharState &ch = state().ch;
        if (!run_.isEmpty() && !(runState_ == ch))
            flushRun();
        if (run_.isEmpty())
            runState_ = ch;
    }

    // One character from \'hh or \u: control characters and the document's own structure
    // characters are not text.
    static bool isText(char16_t c) {
        return !((c < 0x20 && c != u'\t') || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC || c == 0xFEFF);
    }
    void appendCharacter(char16_t c) {
        if (isText(c))
            appendText(QChar(c));
    }

    template <typename T>
    void appendText(const T &text) {
        if (state().dest != Dest::Normal)
            return;
        flushMulti();
        if (!run_.isEmpty() && !(runState_ == state().ch))
            flushRun();
        if (run_.isEmpty()) {
            runState_ = state().ch;
            prepare(false);
        }
        run_.append(text);
    }

    void flushRun() {
        flushMulti();
        if (run_.isEmpty())
            return;
        const QTextCharFormat format = charFormat(runState_);
        if (cursor_.block().length() == 1) {  // still empty, so the cursor is at its start
            // A paragraph's own character format (its list number is drawn in it) is that of
            // its first text, not whatever the paragraph before ended with.
            QTextCharFormat own = format;
            own.clearProperty(QTextFormat::AnchorHref);
            own.clearProperty(QTextFormat::IsAnchor);
            cursor_.setBlockCharFormat(own);
        }
        cursor_.insertText(run_, format);
        run_.clear();
    }

    QTextCharFormat charFormat(const CharState &ch) {
        if (formatValid_ && formatState_ == ch)
            return format_;
        QTextCharFormat f;
        const int id = ch.font >= 0 ? ch.font : defaultFont_;
        auto it = fonts_.find(id);
        if (it != fonts_.end() && !it->second.name.isEmpty())
            f.setFontFamilies(QStringList{it->second.name});
        f.setFontPointSize(std::clamp(ch.halfPoints, 2, 3276) / 2.0);
        if (ch.bold)
            f.setFontWeight(QFont::Bold);
        if (ch.italic)
            f.setFontItalic(true);
        if (ch.strike)
            f.setFontStrikeOut(true);
        if (ch.underline != QTextCharFormat::NoUnderline)
            f.setUnderlineStyle(ch.underline);
        if (ch.vertical == 1)
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (ch.vertical == 2)
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        if (ch.foreground > 0 && ch.foreground < static_cast<int>(colours_.size()) && colours_[ch.foreground].isValid())
            f.setForeground(colours_[ch.foreground]);
        if (ch.background > 0 && ch.background < static_cast<int>(colours_.size()) && colours_[ch.background].isValid())
            f.setBackground(colours_[ch.background]);
        if (!ch.href.isEmpty()) {
            f.setAnchor(true);
            f.setAnchorHref(ch.href);
        }
        formatState_ = ch;
        format_ = f;
        formatValid_ = true;
        return f;
    }

    // Puts the cursor where the next content of the current paragraph goes: into or out of a
    // table, into a new row, after a paragraph mark.
    void prepare(bool forceTable) {
        const ParaState &p = state().para;
        const bool wantTable = forceTable || p.inTable || p.nestLevel > 0;
        if (!wantTable && table_)
            closeTable();
        if (wantTable && !table_) {
            openTable();
        } else if (wantTable && newRowPending_) {
            newRowPending_ = false;
            if ((table_->rows() + 1) * static_cast<qsizetype>(table_->columns()) > kMaxTableCells) {
                // Too many cells: the rest goes into the last cell as paragraphs.
                pendingBlock_ = true;
            } else if (spend(cells_, table_->columns(), limits_.cells, "table cells")) {
                table_->appendRows(1);
                row_ = table_->rows() - 1;
                column_ = 0;
                widenTo(static_cast<int>(cellRights_.size()));
                cursor_ = table_->cellAt(row_, 0).firstCursorPosition();
                pendingBlock_ = false;
            }
        } else if (wantTable && cellMovePending_) {
            cellMovePending_ = false;
            if (column_ >= table_->columns())
                widenTo(column_ + 1);
            if (column_ < table_->columns()) {
                cursor_ = table_->cellAt(row_, column_).firstCursorPosition();
                pendingBlock_ = false;
            } else {
                // Beyond the last column the cells run on in the last one.
                column_ = table_->columns() - 1;
                pendingBlock_ = false;
                cursor_.insertText(QStringLiteral("\t"));
            }
        }
        if (pendingBlock_) {
            if (!spend(paragraphs_, 1, limits_.paragraphs, "paragraphs")) {
                pendingBlock_ = false;
                return;
            }
            cursor_.insertBlock(QTextBlockFormat());
            pendingBlock_ = false;
            if (pendingPageBreak_) {
                QTextBlockFormat f = cursor_.blockFormat();
                f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                cursor_.setBlockFormat(f);
            }
        }
        pendingPageBreak_ = false;
    }

    void openTable() {
        const int columns = std::clamp(static_cast<int>(cellRights_.size()), 1, kMaxTableColumns);
        QTextTableFormat tf;
        tf.setBorder(1);
        tf.setCellSpacing(0);
        tf.setCellPadding(twipsToUnits(std::clamp(rowGap_, 0, 1440)));
        tf.setLeftMargin(twipsToUnits(std::clamp(rowLeft_, 0, 31680)));
        tf.setColumnWidthConstraints(widths(columns));
        // The table follows the paragraph just ended; Qt keeps the block break itself.
        pendingBlock_ = false;
        if (!spend(cells_, columns + kTableCost, limits_.cells, "table cells"))
            return;
        table_ = cursor_.insertTable(1, columns, tf);
        row_ = 0;
        column_ = 0;
        newRowPending_ = false;
        cellMovePending_ = false;
        cursor_ = table_->cellAt(0, 0).firstCursorPosition();
    }

    QList<QTextLength> widths(int columns) const {
        QList<QTextLength> list;
        int previous = rowLeft_;
        for (int i = 0; i < columns; ++i) {
            if (i < static_cast<int>(cellRights_.size())) {
                // Both edges may be any 32-bit value: subtract in 64 bits.
                const int w = static_cast<int>(std::clamp<long long>(static_cast<long long>(cellRights_[i]) - previous, 0, 31680));
                previous = cellRights_[i];
                list.append(QTextLength(QTextLength::FixedLength, twipsToUnits(w)));
            } else {
                list.append(QTextLength());
            }
        }
        return list;
    }

    void widenTo(int columns) {
        columns = std::min(columns, kMaxTableColumns);
        if (!table_ || columns <= table_->columns())
            return;
        if (static_cast<qsizetype>(table_->rows()) * columns > kMaxTableCells)
            return;
        if (!spend(cells_, static_cast<qsizetype>(table_->rows()) * (columns - table_->columns()), limits_.cells,
                   "table cells"))
            return;
        table_->appendColumns(columns - table_->columns());
        QTextTableFormat tf = table_->format();
        tf.setColumnWidthConstraints(widths(table_->columns()));
        table_->setFormat(tf);
    }

    void closeTable() {
        cursor_ = table_->lastCursorPosition();
        cursor_.movePosition(QTextCursor::NextBlock);
        table_ = nullptr;
        newRowPending_ = false;
        cellMovePending_ = false;
        pendingBlock_ = false;
    }

    QTextBlockFormat blockFormat(const ParaState &p, bool listed) const {
        QTextBlockFormat f;
        switch (p.align) {
        case 1: f.setAlignment(Qt::AlignRight); break;
        case 2: f.setAlignment(Qt::AlignHCenter); break;
        case 3: f.setAlignment(Qt::AlignJustify); break;
        default: break;
        }
        if (p.left)
            f.setLeftMargin(twipsToUnits(p.left));
        if (p.right)
            f.setRightMargin(twipsToUnits(p.right));
        if (p.first)
            text::setFirstLineIndent(f, twipsToUnits(p.first), listed);
        if (p.before)
            f.setTopMargin(twipsToUnits(p.before));
        if (p.after)
            f.setBottomMargin(twipsToUnits(p.after));
        if (p.lineSpacing) {
            f.setProperty(text::LineSpacingRuleProperty, p.lineMultiple);
            f.setProperty(text::LineSpacingValueProperty, p.lineSpacing);
            if (p.lineMultiple)
                f.setLineHeight(std::clamp(std::abs(p.lineSpacing), 1, 24000) * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
            else if (p.lineSpacing > 0)
                f.setLineHeight(twipsToUnits(std::min(p.lineSpacing, 31680)), QTextBlockFormat::MinimumHeight);
            else
                f.setLineHeight(twipsToUnits(std::min(-static_cast<long long>(p.lineSpacing), 31680LL)), QTextBlockFormat::FixedHeight);
        }
        if (!p.tabs.isEmpty() || f.textIndent() < 0)
            text::setTabStops(f, p.tabs);
        if (p.pageBreakBefore)
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        return f;
    }

    // The list style the paragraph asks for, or undefined when it is not in a list.
    QTextListFormat::Style listStyle(const ParaState &p) const {
        if (p.listOverride > 0) {
            const int level = std::clamp(p.listLevel, 0, 8);
            auto o = overrides_.find(p.listOverride);
            if (o != overrides_.end())
                for (const ListDef &l : lists_)
                    if (l.id == o->second)
                        return level < static_cast<int>(l.levelFormats.size()) ? styleOfLevelFormat(l.levelFormats[level])
                                                                                : QTextListFormat::ListDisc;
            return QTextListFormat::ListDisc;
        }
        if (p.oldNumbering != text::Numbering::None)
            return styleOfNumbering(p.oldNumbering);
        return QTextListFormat::ListStyleUndefined;
    }

    // Applies the paragraph's format (and list) to the block the cursor is in.
    void applyParagraph() {
        const ParaState &p = state().para;
        const QTextListFormat::Style style = listStyle(p);
        QTextBlockFormat f = blockFormat(p, style != QTextListFormat::ListStyleUndefined);
        if (cursor_.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor_.setBlockFormat(f);
        if (style == QTextListFormat::ListStyleUndefined) {
            oldList_ = nullptr;
            return;
        }
        const int level = p.listOverride > 0 ? std::clamp(p.listLevel, 0, 8) : 0;
        const std::pair<int, int> key{p.listOverride > 0 ? p.listOverride : 0, level};
        QTextList *list = nullptr;
        if (p.listOverride > 0) {
            auto it = listObjects_.find(key);
            if (it != listObjects_.end())
                list = it->second;
        } else if (oldList_ && oldListKind_ == p.oldNumbering) {
            list = oldList_;
        }
        if (list) {
            list->add(cursor_.block());
        } else {
            QTextListFormat lf;
            lf.setStyle(style);
            lf.setIndent(level);
            list = cursor_.createList(lf);
            if (p.listOverride > 0)
                listObjects_[key] = list;
        }
        if (p.listOverride == 0) {
            oldList_ = list;
            oldListKind_ = p.oldNumbering;
        }
    }

    void endParagraph() {
        prepare(false);
        flushRun();
        applyParagraph();
        pendingBlock_ = true;
    }

    void endCell() {
        if (pendingBlock_ && run_.isEmpty() && multiBytes_.isEmpty() && table_ && !newRowPending_ && !cellMovePending_) {
            // A paragraph mark just before the cell mark ends the cell's last paragraph, as
            // the cell mark would: it adds no empty paragraph.
            pendingBlock_ = false;
        } else {
            prepare(true);
            flushRun();
            applyParagraph();
        }
        if (!table_)
            return;
        ++column_;
        cellMovePending_ = true;
        pendingBlock_ = false;
    }

    void endRow() {
        flushRun();
        if (!table_)
            return;
        newRowPending_ = true;
        cellMovePending_ = false;
        pendingBlock_ = false;
        column_ = 0;
    }

    void finish() {
        flushRun();
        if (!pendingBlock_ && (cursor_.block().length() > 1 || !table_))
            applyParagraph();
    }

    // ---- pictures ---------------------------------------------------------------------
    void finishPicture() {
        PictureState pic = std::move(picture_);
        picture_ = PictureState{};
        QImage image;
        const QString kind = pic.kind;
        if (kind == QLatin1String("png"))
            image = decodeLimited(pic.data, "png", pixelsLeft_);
        else if (kind == QLatin1String("jpeg"))
            image = decodeLimited(pic.data, "jpeg", pixelsLeft_);
        else if (kind == QLatin1String("dib"))
            image = decodeDib(pic.data, pixelsLeft_);
        else if (kind == QLatin1String("bmp") && qint64(pic.width) * pic.height <= pixelsLeft_)
            image = decodeDdb(pic);
        // Size on the page, in points.
        double wPt = 0, hPt = 0;
        if (pic.goalWidth > 0 && pic.goalHeight > 0) {
            wPt = pic.goalWidth / 20.0;
            hPt = pic.goalHeight / 20.0;
        } else if (!image.isNull()) {
            wPt = image.width() * 0.75;
            hPt = image.height() * 0.75;
        } else if (pic.width > 0 && pic.height > 0) {
            if (kind == QLatin1String("wmf") || kind == QLatin1String("emf")) {
                wPt = pic.width * 72.0 / 2540.0;  // hundredths of a millimetre
                hPt = pic.height * 72.0 / 2540.0;
            } else {
                wPt = pic.width * 0.75;
                hPt = pic.height * 0.75;
            }
        } else {
            wPt = hPt = 72;
        }
        wPt *= std::clamp(pic.scaleX, 1, 1000) / 100.0;
        hPt *= std::clamp(pic.scaleY, 1, 1000) / 100.0;
        wPt = std::clamp(wPt, 1.0, 1584.0);
        hPt = std::clamp(hPt, 1.0, 1584.0);
        if (state().dest != Dest::Normal)
            return;
        if (image.isNull() && (kind == QLatin1String("wmf") || kind == QLatin1String("emf"))) {
            // Metafiles are drawn at their size on the page, within the document's pixels.
            const QSize size(std::min(kMaxPictureSide, static_cast<int>(text::pointsToUnits(wPt))),
                             std::min(kMaxPictureSide, static_cast<int>(text::pointsToUnits(hPt))));
            if (qint64(size.width()) * size.height() <= pixelsLeft_)
                image = picture::metafileToImage(pic.data, size);
        }
        if (image.isNull()) {
            const int w = static_cast<int>(text::pointsToUnits(wPt)), h = static_cast<int>(text::pointsToUnits(hPt));
            image = qint64(std::clamp(w, 8, 512)) * std::clamp(h, 8, 512) <= pixelsLeft_ ? placeholder(w, h) : placeholder(8, 8);
        }
        pixelsLeft_ = std::max<qint64>(0, pixelsLeft_ - qint64(image.width()) * image.height());
        const QByteArray hash = QCryptographicHash::hash(pic.data, QCryptographicHash::Sha1).toHex();
        const QUrl url(QStringLiteral("rtfimage://") + QString::fromLatin1(hash) + QLatin1Char('.') +
                       (kind.isEmpty() ? QStringLiteral("img") : kind));
        doc_->addResource(QTextDocument::ImageResource, url, image);
        images_.insert(url, image);
        QTextImageFormat f;
        const QTextCharFormat ch = charFormat(state().ch);
        f.merge(ch);
        f.setName(url.toString());
        f.setWidth(text::pointsToUnits(wPt));
        f.setHeight(text::pointsToUnits(hPt));
        if (!kind.isEmpty() && !pic.data.isEmpty()) {
            f.setProperty(text::PictureSourceProperty, pic.data);
            f.setProperty(text::PictureKindProperty, kind);
        }
        attachObject(f);
        prepare(false);
        flushRun();
        cursor_.insertImage(f);
    }

    // ---- embedded objects -------------------------------------------------------------
    // The first picture of an object's result shows the object and carries its data.
    void attachObject(QTextImageFormat &f) {
        if (objectDepth_ == 0 || object_.attached || object_.data.isEmpty())
            return;
        f.setProperty(text::ObjectClassProperty, QString::fromLatin1(object_.className).trimmed());
        f.setProperty(text::ObjectDataProperty, object_.data);
        object_.attached = true;
    }

    // An object without a result is shown as a grey box of its own size.
    void finishObject() {
        if (object_.attached || object_.hadResult || object_.data.isEmpty() || state().dest != Dest::Normal) {
            object_ = ObjectState{};
            return;
        }
        const double wPt = std::clamp(object_.width > 0 ? object_.width / 20.0 : 72.0, 8.0, 1584.0);
        const double hPt = std::clamp(object_.height > 0 ? object_.height / 20.0 : 72.0, 8.0, 1584.0);
        const QImage image = placeholder(static_cast<int>(text::pointsToUnits(wPt)), static_cast<int>(text::pointsToUnits(hPt)));
        const QByteArray hash = QCryptographicHash::hash(object_.data, QCryptographicHash::Sha1).toHex();
        const QUrl url(QStringLiteral("rtfimage://") + QString::fromLatin1(hash) + QStringLiteral(".object"));
        doc_->addResource(QTextDocument::ImageResource, url, image);
        images_.insert(url, image);
        QTextImageFormat f;
        f.merge(charFormat(state().ch));
        f.setName(url.toString());
        f.setWidth(text::pointsToUnits(wPt));
        f.setHeight(text::pointsToUnits(hPt));
        attachObject(f);
        object_ = ObjectState{};
        prepare(false);
        flushRun();
        cursor_.insertImage(f);
    }

    // A device-dependent bitmap (\wbitmap): 1, 8, 24 or 32 bits per pixel, top row first.
    static QImage decodeDdb(const PictureState &pic) {
        const int w = pic.width, h = pic.height, bpp = pic.bitsPerPixel;
        if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide)
            return {};
        const qsizetype stride = pic.widthBytes > 0 ? pic.widthBytes : ((static_cast<qsizetype>(w) * bpp + 15) / 16) * 2;
        if (stride <= 0 || stride * h > pic.data.size())
            return {};
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            const uchar *line = reinterpret_cast<const uchar *>(pic.data.constData()) + stride * y;
            auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                switch (bpp) {
                case 1: out[x] = (line[x / 8] & (0x80 >> (x % 8))) ? qRgb(255, 255, 255) : qRgb(0, 0, 0); break;
                case 8: out[x] = qRgb(line[x], line[x], line[x]); break;
                case 24: out[x] = qRgb(line[3 * x + 2], line[3 * x + 1], line[3 * x]); break;
                case 32: out[x] = qRgb(line[4 * x + 2], line[4 * x + 1], line[4 * x]); break;
                default: return {};
                }
                if ((bpp == 24 && 3 * x + 2 >= stride) || (bpp == 32 && 4 * x + 3 >= stride) || (bpp == 8 && x >= stride) || (bpp == 1 && x / 8 >= stride))
                    return {};
            }
        }
        return image;
    }

    // ---- fields -----------------------------------------------------------------------
    QString hyperlinkTarget() {
        const QString inst = fieldInstruction_.trimmed();
        fieldInstruction_.clear();
        if (!inst.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
            return state().ch.href;
        QString rest = inst.mid(9).trimmed();
        QString target, anchor;
        while (!rest.isEmpty()) {
            QString token;
            if (rest.startsWith(QLatin1Char('"'))) {
                const qsizetype end = rest.indexOf(QLatin1Char('"'), 1);
                token = end < 0 ? rest.mid(1) : rest.mid(1, end - 1);
                rest = end < 0 ? QString() : rest.mid(end + 1).trimmed();
            } else {
                const qsizetype end = rest.indexOf(QLatin1Char(' '));
                token = end < 0 ? rest : rest.left(end);
                rest = end < 0 ? QString() : rest.mid(end + 1).trimmed();
            }
            if (token == QLatin1String("\\l")) {
                if (!rest.isEmpty() && rest.startsWith(QLatin1Char('"'))) {
                    const qsizetype end = rest.indexOf(QLatin1Char('"'), 1);
                    anchor = end < 0 ? rest.mid(1) : rest.mid(1, end - 1);
                    rest = end < 0 ? QString() : rest.mid(end + 1).trimmed();
                }
            } else if (token.startsWith(QLatin1Char('\\'))) {
                // switches such as \o "tip" or \t "frame": drop the argument
                if (rest.startsWith(QLatin1Char('"'))) {
                    const qsizetype end = rest.indexOf(QLatin1Char('"'), 1);
                    rest = end < 0 ? QString() : rest.mid(end + 1).trimmed();
                }
            } else if (target.isEmpty()) {
                target = token;
            }
        }
        target.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        if (!anchor.isEmpty())
            target += QLatin1Char('#') + anchor;
        return target;
    }

    // ---- control words ----------------------------------------------------------------
    void symbol(char c) {
        const Dest dest = state().dest;
        if (c == '*') {
            ignorableNext_ = true;
            return;
        }
        if (dest == Dest::Skip)
            return;
        switch (c) {
        case '\\': case '{': case '}':
            if (dest == Dest::Normal && skipChars_ > 0) {
                --skipChars_;
                return;
            }
            if (dest == Dest::Normal)
                appendText(QChar(QLatin1Char(c)));
            else if (dest == Dest::FieldInstruction)
                fieldInstruction_.append(QLatin1Char(c));
            else if (dest == Dest::FontTable)
                fontName_.append(c);
            return;
        case '~': special(QChar(0x00A0)); return;
        case '-': special(QChar(0x00AD)); return;
        case '_': special(QChar(0x2011)); return;
        case '\r': case '\n':
            if (dest == Dest::Normal) {
                if (skipChars_ > 0) {
                    --skipChars_;
                    return;
                }
                endParagraph();
            }
            return;
        case '\t': special(QChar(u'\t')); return;
        default:
            if (dest == Dest::Normal && skipChars_ > 0)
                --skipChars_;
            return;
        }
    }

    void special(QChar ch) {
        if (state().dest != Dest::Normal)
            return;
        if (skipChars_ > 0) {
            --skipChars_;
            return;
        }
        appendText(ch);
    }

    void beginDestination(Dest d) { state().dest = d; }

    void word_(Word w, bool hasParam, int param) {
        GroupState &s = state();
        const bool ignorable = ignorableNext_;
        ignorableNext_ = false;
        if (w == "bin") {
            if (skipChars_ > 0 && s.dest == Dest::Normal)
                --skipChars_;
            skipBinary(hasParam ? param : 0, s.dest == Dest::Picture || s.dest == Dest::ObjectData);
            return;
        }
        if (s.dest == Dest::Skip)
            return;

        // Destinations.
        if (destination(w, hasParam, param, ignorable))
            return;
        if (ignorable) {
            s.dest = Dest::Skip;
            return;
        }

        switch (s.dest) {
        case Dest::FontTable: fontWord(w, param); return;
        case Dest::ColorTable:
            if (w == "red") red_ = param;
            else if (w == "green") green_ = param;
            else if (w == "blue") blue_ = param;
            return;
        case Dest::Picture: pictureWord(w, hasParam, param); return;
        case Dest::Object:
            if (w == "objw") object_.width = param;
            else if (w == "objh") object_.height = param;
            return;
        case Dest::ListTable: listWord(w, param); return;
        case Dest::ListOverrideTable:
            if (w == "listoverride") {
                inListOverride_ = true;
                overrideListId_ = 0;
            } else if (w == "listid") {
                overrideListId_ = param;
            } else if (w == "ls" && inListOverride_ && overrides_.size() < 4096) {
                overrides_[param] = overrideListId_;
            }
            return;
        case Dest::OldNumbering: oldNumberingWord(w); return;
        case Dest::Normal: break;
        default: return;
        }

        if (skipChars_ > 0) {
            --skipChars_;
            return;
        }
        if (characterWord(w, hasParam, param))
            return;
        if (paragraphWord(w, hasParam, param))
            return;
        documentWord(w, hasParam, param);
    }

    bool destination(Word w, bool, int, bool) {
        GroupState &s = state();
        static constexpr Word skipped[] = {
            "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl",
            "footerr", "footerf", "footnote", "annotation", "atnid", "atnauthor", "pntext",
            "listtext", "nonshppict", "xmlnstbl", "rsidtbl", "generator", "themedata",
            "colorschememapping", "latentstyles", "datastore", "pgdsctbl", "revtbl", "filetbl",
            "private", "template", "userprops", "docvar", "objdata", "pnseclvl", "txe", "xe", "tc",
            "bkmkstart", "bkmkend", "do", "fldtype", "comment", "author", "title", "subject",
            "keywords", "operator", "company", "doccomm", "mmathPr", "wgrffmtfilter", "blipuid",
            "picprop", "shpinst", "listpicture", "falt", "panose", "fname", "leveltext",
            "levelnumbers", "listname", "objclass", "objname", "protusertbl", "formfield",
            "datafield", "ftnsep", "ftnsepc", "aftnsep", "aftnsepc", "ftncn", "aftncn", "nesttableprops",
        };
        if (w == "fonttbl") { beginDestination(Dest::FontTable); fontName_.clear(); fontTableId_ = 0; fontCharset_ = -1; fontCpg_ = 0; return true; }
        if (w == "colortbl") { beginDestination(Dest::ColorTable); red_ = green_ = blue_ = -1; return true; }
        if (w == "pict") {
            if (s.dest == Dest::Normal || s.dest == Dest::Object) {
                picture_ = PictureState{};
                pictureDepth_ = stack_.size();
                s.dest = Dest::Picture;
            } else {
                s.dest = Dest::Skip;
            }
            return true;
        }
        if (w == "fldinst") {
            if (s.dest == Dest::Normal || s.dest == Dest::Field) {
                fieldInstruction_.clear();
                fieldInstructionDepth_ = stack_.size();
                s.dest = Dest::FieldInstruction;
            } else {
                s.dest = Dest::Skip;
            }
            return true;
        }
        if (w == "field") {
            if (s.dest == Dest::Normal)
                s.dest = Dest::Field;
            return true;
        }
        if (w == "fldrslt") {
            if (s.dest == Dest::Field || s.dest == Dest::Normal)
                s.dest = Dest::Normal;
            else
                s.dest = Dest::Skip;
            return true;
        }
        if (w == "object") {
            if (s.dest == Dest::Normal && objectDepth_ == 0) {
                s.dest = Dest::Object;
                object_ = ObjectState{};
                objectDepth_ = stack_.size();
            } else {
                s.dest = Dest::Skip;  // an object inside an object's result is not kept
            }
            return true;
        }
        if (w == "objclass" && s.dest == Dest::Object) {
            object_.className.clear();
            s.dest = Dest::ObjectClass;
            return true;
        }
        if (w == "objdata" && s.dest == Dest::Object) {
            object_.data.clear();
            object_.halfNibble = false;
            s.dest = Dest::ObjectData;
            return true;
        }
        if (w == "result") {
            if (s.dest == Dest::Object)
                object_.hadResult = true;
            if (s.dest == Dest::Object || s.dest == Dest::Normal)
                s.dest = Dest::Normal;
            return true;
        }
        if (w == "shppict" || w == "shprslt" || w == "shp") {
            return true;  // their content is read as it comes
        }
        if (w == "listtable") { beginDestination(Dest::ListTable); return true; }
        if (w == "listoverridetable") { beginDestination(Dest::ListOverrideTable); return true; }
        if (w == "pn") {
            if (s.dest == Dest::Normal) {
                s.dest = Dest::OldNumbering;
                s.para.oldNumbering = text::Numbering::Arabic;
            } else {
                s.dest = Dest::Skip;
            }
            return true;
        }
        for (const Word name : skipped) {
            if (w == name) {
                s.dest = Dest::Skip;
                return true;
            }
        }
        return false;
    }

    void fontWord(Word w, int param) {
        if (w == "f") {
            if (!fontName_.isEmpty())
                commitFont();
            fontTableId_ = param;
        } else if (w == "fcharset") {
            fontCharset_ = param;
        } else if (w == "cpg") {
            fontCpg_ = param;
        }
    }

    void commitFont() {
        if (fonts_.size() >= kMaxFonts) {
            fontName_.clear();
            return;
        }
        int cp = fontCpg_ > 0 ? fontCpg_ : (fontCharset_ >= 0 ? CodePageTable::fromCharset(fontCharset_) : 0);
        if (cp <= 0 || cp > 65535)
            cp = 0;
        const int nameCp = cp > 0 ? cp : documentCodePage_;
        QString name;
        if (const char16_t *table = CodePageTable::singleByte(nameCp)) {
            for (char b : fontName_)
                name.append(QChar(table[static_cast<unsigned char>(b)]));
        } else {
            name = CodePageTable::decodeMultiByte(nameCp, fontName_.constData(), fontName_.size());
        }
        name = name.trimmed();
        if (!name.isEmpty() || fontCharset_ >= 0) {
            Font &f = fonts_[fontTableId_];
            f.name = name;
            f.codePage = cp;
        }
        fontName_.clear();
        fontCharset_ = -1;
        fontCpg_ = 0;
        formatValid_ = false;
    }

    void pictureWord(Word w, bool hasParam, int param) {
        PictureState &p = picture_;
        if (w == "pngblip") p.kind = QStringLiteral("png");
        else if (w == "jpegblip") p.kind = QStringLiteral("jpeg");
        else if (w == "emfblip") p.kind = QStringLiteral("emf");
        else if (w == "wmetafile") p.kind = QStringLiteral("wmf");
        else if (w == "dibitmap") p.kind = QStringLiteral("dib");
        else if (w == "wbitmap") p.kind = QStringLiteral("bmp");
        else if (w == "macpict") p.kind = QStringLiteral("pict");
        else if (w == "picw") p.width = param;
        else if (w == "pich") p.height = param;
        else if (w == "picwgoal") p.goalWidth = param;
        else if (w == "pichgoal") p.goalHeight = param;
        else if (w == "picscalex" && hasParam) p.scaleX = param;
        else if (w == "picscaley" && hasParam) p.scaleY = param;
        else if (w == "wbmbitspixel") p.bitsPerPixel = param;
        else if (w == "wbmwidthbytes") p.widthBytes = param;
    }

    void listWord(Word w, int param) {
        if (w == "list") {
            if (lists_.size() < 4096)
                lists_.push_back(ListDef{});
        } else if (lists_.empty()) {
            return;
        } else if (w == "listid") {
            lists_.back().id = param;
        } else if (w == "listlevel") {
            if (lists_.back().levelFormats.size() < 9)
                lists_.back().levelFormats.push_back(0);
        } else if ((w == "levelnfc" || w == "levelnfcn") && !lists_.back().levelFormats.empty()) {
            lists_.back().levelFormats.back() = param;
        }
    }

    void oldNumberingWord(Word w) {
        ParaState &p = state().para;
        if (w == "pnlvlblt") p.oldNumbering = text::Numbering::Bullet;
        else if (w == "pndec") p.oldNumbering = text::Numbering::Arabic;
        else if (w == "pnlcltr") p.oldNumbering = text::Numbering::LowerLetter;
        else if (w == "pnucltr") p.oldNumbering = text::Numbering::UpperLetter;
        else if (w == "pnlcrm") p.oldNumbering = text::Numbering::LowerRoman;
        else if (w == "pnucrm") p.oldNumbering = text::Numbering::UpperRoman;
    }

    bool characterWord(Word w, bool hasParam, int param) {
        CharState &c = state().ch;
        const bool on = !hasParam || param != 0;
        if (w == "plain") {
            const QString href = c.href;
            c = CharState{};
            c.href = href;
        } else if (w == "f") c.font = std::max(param, 0);
        else if (w == "fs") c.halfPoints = hasParam && param > 0 ? param : 24;
        else if (w == "b") c.bold = on;
        else if (w == "i") c.italic = on;
        else if (w == "strike" || w == "striked") c.strike = on;
        else if (w == "ul" || w == "ulw" || w == "uldb" || w == "ulth" || w == "ulthd" || w == "ulthdash" || w == "ulhwave" || w == "ululdbwave")
            c.underline = on ? (w == "ulthd" ? QTextCharFormat::DotLine : w == "ulthdash" ? QTextCharFormat::DashUnderline
                                : (w == "ulhwave" || w == "ululdbwave") ? QTextCharFormat::WaveUnderline : QTextCharFormat::SingleUnderline)
                             : QTextCharFormat::NoUnderline;
        else if (w == "uld") c.underline = on ? QTextCharFormat::DotLine : QTextCharFormat::NoUnderline;
        else if (w == "uldash" || w == "ulldash") c.underline = on ? QTextCharFormat::DashUnderline : QTextCharFormat::NoUnderline;
        else if (w == "uldashd") c.underline = on ? QTextCharFormat::DashDotLine : QTextCharFormat::NoUnderline;
        else if (w == "uldashdd") c.underline = on ? QTextCharFormat::DashDotDotLine : QTextCharFormat::NoUnderline;
        else if (w == "ulwave") c.underline = on ? QTextCharFormat::WaveUnderline : QTextCharFormat::NoUnderline;
        else if (w == "ulnone") c.underline = QTextCharFormat::NoUnderline;
        else if (w == "super") c.vertical = 1;
        else if (w == "sub") c.vertical = 2;
        else if (w == "nosupersub") c.vertical = 0;
        else if (w == "up") c.vertical = (!hasParam || param > 0) ? 1 : 0;
        else if (w == "dn") c.vertical = (!hasParam || param > 0) ? 2 : 0;
        else if (w == "cf") c.foreground = std::max(param, 0);
        else if (w == "highlight" || w == "cb" || w == "chcbpat") c.background = std::max(param, 0);
        else if (w == "uc") state().uc = std::clamp(param, 0, 1000);
        else if (w == "u") {
            const int code = param < 0 ? param + 65536 : param;
            appendCharacter(static_cast<char16_t>(code & 0xffff));
            skipChars_ = state().uc;
        } else if (w == "tab") special(QChar(u'\t'));
        else if (w == "line") special(QChar(QChar::LineSeparator));
        else if (w == "emdash") special(QChar(0x2014));
        else if (w == "endash") special(QChar(0x2013));
        else if (w == "bullet") special(QChar(0x2022));
        else if (w == "lquote") special(QChar(0x2018));
        else if (w == "rquote") special(QChar(0x2019));
        else if (w == "ldblquote") special(QChar(0x201C));
        else if (w == "rdblquote") special(QChar(0x201D));
        else if (w == "emspace") special(QChar(0x2003));
        else if (w == "enspace") special(QChar(0x2002));
        else if (w == "qmspace") special(QChar(0x2005));
        else if (w == "zwj") special(QChar(0x200D));
        else if (w == "zwnj") special(QChar(0x200C));
        else if (w == "ltrmark") special(QChar(0x200E));
        else if (w == "rtlmark") special(QChar(0x200F));
        else return false;
        return true;
    }

    void setTabStop(int twips, text::TabAlignment align) {
        ParaState &p = state().para;
        if (p.tabs.size() < text::kMaxTabStops * 4) {
            text::TabStop t;
            t.position = twips / static_cast<double>(text::kTwipsPerPoint);
            t.alignment = align;
            t.leader = align == text::TabAlignment::Bar ? text::TabLeader::None : p.tabLeader;
            p.tabs.append(t);
        }
        p.tabAlign = text::TabAlignment::Left;
        p.tabLeader = text::TabLeader::None;
    }

    bool paragraphWord(Word w, bool hasParam, int param) {
        ParaState &p = state().para;
        auto paraChange = [&] { flushRun(); };
        if (w == "par") { endParagraph(); return true; }
        if (w == "pard") {
            flushRun();
            p = ParaState{};
            return true;
        }
        if (w == "ql") { p.align = 0; return true; }
        if (w == "qr") { p.align = 1; return true; }
        if (w == "qc") { p.align = 2; return true; }
        if (w == "qj" || w == "qd") { p.align = 3; return true; }
        if (w == "li" || w == "lin") { p.left = param; return true; }
        if (w == "ri" || w == "rin") { p.right = param; return true; }
        if (w == "fi") { p.first = param; return true; }
        if (w == "sb") { p.before = std::max(param, 0); return true; }
        if (w == "sa") { p.after = std::max(param, 0); return true; }
        if (w == "sl") { p.lineSpacing = param; return true; }
        if (w == "slmult") { p.lineMultiple = hasParam ? (param != 0) : 1; return true; }
        if (w == "tqr") { p.tabAlign = text::TabAlignment::Right; return true; }
        if (w == "tqc") { p.tabAlign = text::TabAlignment::Center; return true; }
        if (w == "tqdec") { p.tabAlign = text::TabAlignment::Decimal; return true; }
        if (w == "tldot") { p.tabLeader = text::TabLeader::Dots; return true; }
        if (w == "tlhyph" || w == "tlmdot") { p.tabLeader = text::TabLeader::Hyphens; return true; }
        if (w == "tlul") { p.tabLeader = text::TabLeader::Underline; return true; }
        if (w == "tlth") { p.tabLeader = text::TabLeader::ThickLine; return true; }
        if (w == "tleq") { p.tabLeader = text::TabLeader::Equals; return true; }
        if (w == "tx") { setTabStop(param, p.tabAlign); return true; }
        if (w == "tb") { setTabStop(param, text::TabAlignment::Bar); return true; }
        if (w == "intbl") { paraChange(); p.inTable = true; return true; }
        if (w == "itap") { paraChange(); p.nestLevel = std::clamp(param, 0, 64); p.inTable = p.nestLevel > 0; return true; }
        if (w == "ls") { p.listOverride = std::max(param, 0); return true; }
        if (w == "ilvl") { p.listLevel = std::clamp(param, 0, 8); return true; }
        if (w == "pagebb") { p.pageBreakBefore = !hasParam || param != 0; return true; }
        if (w == "cell") { endCell(); return true; }
        if (w == "nestcell") {
            appendText(QStringLiteral("\t"));
            return true;
        }
        if (w == "row") { endRow(); return true; }
        if (w == "nestrow") { endParagraph(); return true; }
        if (w == "trowd") {
            cellRights_.clear();
            rowLeft_ = 0;
            rowGap_ = 0;
            return true;
        }
        if (w == "cellx") {
            if (cellRights_.size() < kMaxTableColumns)
                cellRights_.push_back(param);
            if (table_ && !newRowPending_)
                widenTo(static_cast<int>(cellRights_.size()));
            return true;
        }
        if (w == "trleft") { rowLeft_ = param; return true; }
        if (w == "trgaph") { rowGap_ = param; return true; }
        if (w == "page") {
            endParagraph();
            pendingPageBreak_ = true;
            return true;
        }
        if (w == "sect") { endParagraph(); return true; }
        return false;
    }

    void documentWord(Word w, bool hasParam, int param) {
        if (w == "ansicpg" && hasParam) {
            if (param > 0 && param < 65536)
                documentCodePage_ = param;
        } else if (w == "deff") {
            defaultFont_ = std::max(param, 0);
            formatValid_ = false;
        } else if (w == "pc") {
            documentCodePage_ = 437;
        } else if (w == "pca") {
            documentCodePage_ = 850;
        } else if (w == "mac") {
            documentCodePage_ = 10000;
        }
    }
};

}  // namespace

QHash<QUrl, QImage> readInto(QTextDocument *document, const QByteArray &data, QString *limit,
                             const ReadLimits &limits) {
    // Building the document is not a user's edit: nothing goes on the undo stack.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    Reader reader(document, data, limits);
    QHash<QUrl, QImage> images = reader.run();
    document->setUndoRedoEnabled(undo);
    if (limit)
        *limit = reader.limit();
    return images;
}

}  // namespace ru4::rtf::detail
