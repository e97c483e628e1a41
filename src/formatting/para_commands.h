#pragma once
// Paragraph commands: alignment from the format bar and the menu Zarovnat, bullets, the
// paragraph dialog and the tab stop dialog. A paragraph command changes every paragraph that the
// active editor's selection touches, each keeping the attributes the command does not set.

#include "platform/richedit/paragraph_attributes.h"

#include <functional>

namespace ru4 {

class RichEdit;
class Workspace;

// Runs change on the attributes of each paragraph of the editor's selection and writes them
// back, as one undo step.
void changeParagraphs(RichEdit &editor, const std::function<void(ParagraphAttributes &)> &change);

class ParagraphCommands {
public:
    explicit ParagraphCommands(Workspace &ws);

    void LeftBtnClick() { alignmentClick(ParaAlignment::Left); }
    void CenterBtnClick() { alignmentClick(ParaAlignment::Center); }
    void RightBtnClick() { alignmentClick(ParaAlignment::Right); }
    void Vlevo1Click() { menuAlignment("LeftBtn"); }
    void Centralizovat1Click() { menuAlignment("CenterBtn"); }
    void Vpravo1Click() { menuAlignment("RightBtn"); }
    void BulletsBtnClick();
    void Paragraph1Click();
    void tabulatory1Click();

private:
    void alignmentClick(ParaAlignment alignment);
    void menuAlignment(const char *button);

    Workspace &ws_;
};

}  // namespace ru4
