#pragma once
// Insert table: the small window TForm10 with the column count, row count and column width
// step, and the RTF table it builds.

#include <QByteArray>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ru4 {

class RichEdit;
class Workspace;

// Table limits: the RTF engine lays out at most 64 columns; rows and the width step are kept
// to what a page can hold and a document can carry.
inline constexpr int kMaxTableColumns = 64;
inline constexpr int kMaxTableRows = 3000;
inline constexpr int kMaxColumnStep = 31680;  // twips: 22 inches, the widest page

// The table as RTF: one row definition with c cell edges w, 2w, … cw twips, then r rows of c
// empty cells.
QByteArray tableRtf(int columns, int rows, int step);

// A field as a whole number, or an error "'text' is not a valid integer value".
int fieldInteger(const QString &text);

class TForm10 : public QWidget {
    Q_OBJECT
public:
    // scratch is the hidden editor JvRichEdit1 the table passes through.
    TForm10(Workspace &ws, RichEdit &scratch, QWidget *parent);

    void FormCreate();
    void Button1Click();

    QLineEdit *Edit1() const { return edit1_; }
    QLineEdit *Edit2() const { return edit2_; }
    QLineEdit *Edit3() const { return edit3_; }
    QPushButton *Button1() const { return button1_; }

private:
    Workspace &ws_;
    RichEdit &scratch_;
    QLabel *label1_, *label2_, *label3_;
    QLineEdit *edit1_, *edit2_, *edit3_;
    QPushButton *button1_;
};

}  // namespace ru4
