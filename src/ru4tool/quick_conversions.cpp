// The conversions of the quick ru4tool: those between the kinds of document the program
// reads and writes itself are done here; those through LibreOffice, and to or from kinds the
// program names no file type for, are left to the full tool, which decides them in full.

#include "documents/document_kinds.h"
#include "ru4tool/commands.h"
#include "ru4tool/office_commands.h"

namespace ru4tool {

namespace {
// Index of the program's "all files" save type: the name has none of the program's kinds.
constexpr int kOtherKind = 23;
bool programKind(const QString &path) { return ru4::saveFilterIndexFor(path) != kOtherKind; }
}  // namespace

bool needsOfficeConverter(const QString &in, const QString &out) { return !programKind(in) || !programKind(out); }

int convertWithOffice(const QString &in, const QString &out) {
    return runFullTool({QStringLiteral("convert"), in, out});
}

}  // namespace ru4tool
