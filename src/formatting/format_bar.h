#pragma once
// Character formatting from the format bar and the font dialog. Every command works on the
// current text attributes (CurrText): the selection when there is one, otherwise the word that
// holds the caret, otherwise the insertion point (the text typed next).

#include <QColor>
#include <QTextCharFormat>
#include <QTextCursor>

namespace ru4 {

class RichEdit;
class Workspace;

class CurrentText {
public:
    enum class Target { Selection, Word, InsertionPoint };

    explicit CurrentText(RichEdit &editor);

    Target target() const { return target_; }
    // The attributes of the target: those of its first character, or the insertion point's.
    QTextCharFormat format() const;
    // Sets the properties that `change` carries on the whole target; the rest stay as they are.
    void merge(const QTextCharFormat &change);

private:
    RichEdit &editor_;
    Target target_;
    QTextCursor range_;  // the selection or the word
};

CurrentText CurrText(RichEdit &editor);

// True for the characters a word is made of.
bool isWordCharacter(QChar c);

class FormatBar {
public:
    explicit FormatBar(Workspace &ws);
    ~FormatBar();
    FormatBar(const FormatBar &) = delete;
    FormatBar &operator=(const FormatBar &) = delete;

    void FontNameChange();
    void FontSizeChange();
    void BoldBtnClick();
    void ItalicBtnClick();
    void UnderlineBtnClick();
    void SuperscriptBtnClick();
    void SubscriptBtnClick();
    void ColorBtnClick() { Pismo1Click(); }
    void BackgroundBtnClick();
    void Pismo1Click();

private:
    enum class Style { Bold, Italic, Underline };
    void styleClick(const char *button, Style style);
    void verticalPositionClick();
    bool down(const char *button) const;

    Workspace &ws_;
    QColor colorDialogColor_ = Qt::black;  // ColorDialog1 keeps its last colour between uses
};

}  // namespace ru4
