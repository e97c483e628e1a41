#pragma once
// The character map: the window TForm8 with the list of Unicode blocks JvComboBox1 and the
// character grid JvCharMap1. Double-clicking the grid inserts the selected character into the
// active editor.

#include <QAbstractScrollArea>
#include <QWidget>
#include <span>

class QComboBox;
class QLabel;

namespace ru4 {

class Workspace;

struct UnicodeBlock {
    const char *name;
    char32_t first;
    char32_t last;
};

// The blocks the list offers, in the list's order.
std::span<const UnicodeBlock> listedUnicodeBlocks();
// Every block name the list's handler knows: the listed ones and two it does not offer.
std::span<const UnicodeBlock> knownUnicodeBlocks();

// True when the code point is a character that can stand in a document: assigned, not a
// surrogate, not a control character other than the tab.
bool insertableCodePoint(char32_t codePoint);

// A grid of the characters of one code point range, a fixed number of columns, a selected
// character and a floating magnified view of it.
class CharMapGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CharMapGrid(QWidget *parent = nullptr);
    ~CharMapGrid() override;

    int columns() const { return columns_; }
    void setColumns(int columns);
    char32_t startChar() const { return first_; }
    char32_t endChar() const { return last_; }
    void setCharRange(char32_t first, char32_t last);
    char32_t character() const { return selected_; }
    void setCharacter(char32_t codePoint);  // selects and scrolls to it
    bool showZoomPanel() const { return zoom_; }
    void setShowZoomPanel(bool on);
    bool zoomPanelVisible() const;

    // The cell rectangle of a code point in viewport coordinates (empty when out of range).
    QRect cellRect(char32_t codePoint) const;
    int cellSize() const { return cell_; }

signals:
    void selectChar(char32_t codePoint);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    qint64 rowCount() const;
    qint64 codePointAt(const QPoint &viewportPos) const;
    void updateScrollBar();
    void ensureVisible(char32_t codePoint);
    void placeZoom();

    int columns_ = 20;
    int cell_ = 19;
    char32_t first_ = 0, last_ = 0xFF;
    char32_t selected_ = 0;
    bool zoom_ = true;
    bool picked_ = false;  // a character was picked (clicked, moved to or set)
    QLabel *zoomView_ = nullptr;
};

class TForm8 : public QWidget {
    Q_OBJECT
public:
    TForm8(Workspace &ws, QWidget *parent);

    void FormCreate();
    void FormClose();
    void JvComboBox1Click();
    void JvCharMap1SelectChar(char32_t codePoint);
    void JvCharMap1DblClick();

    QComboBox *JvComboBox1() const { return combo_; }
    CharMapGrid *JvCharMap1() const { return grid_; }
    char32_t selectedChar() const { return selected_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;  // Esc closes
    void resizeEvent(QResizeEvent *event) override;

private:
    Workspace &ws_;
    QComboBox *combo_;
    CharMapGrid *grid_;
    char32_t selected_ = 0;
};

}  // namespace ru4
