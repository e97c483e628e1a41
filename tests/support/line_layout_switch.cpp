// Linked into the editor's test programs: with RU4_TEST_LINE_LAYOUT set, every new editor starts
// with the line-by-line layout of plain text, so that the same tests run over both layouts.
#include "platform/richedit/rich_edit.h"

#include <QtGlobal>

namespace {
const bool lineLayout = [] {
    const bool on = qEnvironmentVariableIsSet("RU4_TEST_LINE_LAYOUT");
    ru4::RichEdit::setNewDocumentsLaidOutByLines(on);
    return on;
}();
}  // namespace
