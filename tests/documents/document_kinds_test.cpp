// The one table of kinds, the save dialog's type table and its default extensions.

#include "documents/document_conversion.h"
#include "documents/document_kinds.h"
#include "platform/error/error.h"
#include "support/temp_folder.h"

#include <QTextDocument>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::TempFolder;

// Only the last extension of the last path component counts, in any case: dir.rtf/file and
// x.rtf.txt are plain text, x.txt.rtf is RTF, and names with no extension or an unknown one fall
// back to plain text.
TEST(DocumentKinds, ByUpperCasedExtension) {
    const struct {
        const char *path;
        DocumentKind kind;
    } cases[] = {
        {"/a/b.ru4", DocumentKind::Compressed}, {"B.QV2", DocumentKind::Compressed}, {"x.Qvz", DocumentKind::Bundle},
        {"x.rtf", DocumentKind::Rtf},           {"x.RVF", DocumentKind::RichView},   {"x.txt", DocumentKind::PlainText},
        {"x.c", DocumentKind::PlainText},       {"noext", DocumentKind::PlainText},  {"dir.rtf/file", DocumentKind::PlainText},
        {"x.rtf.txt", DocumentKind::PlainText}, {"x.txt.rtf", DocumentKind::Rtf},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kindOf(c.path), c.kind) << c.path;
}

// Save types are numbered from 1 in the order of exts, so ru4 is 1 and rvf is 22; type 23 is the
// catch-all with no default extension, and 24 lies past the table.
TEST(DocumentKinds, SaveTypeTableAndDefaultExtensions) {
    const QString filter = QString::fromLatin1(kSaveFilter);
    const QStringList exts = {"ru4", "rtf", "txt", "nfo", "log", "diz", "dic", "pdb", "ini", "html", "htm",
                              "xhtml", "tpl", "xml", "php", "php3", "php5", "phtml", "inc", "js", "jse", "rvf"};
    for (int i = 0; i < exts.size(); ++i) {
        EXPECT_EQ(saveFilterIndexFor("/d/name." + exts[i].toUpper()), i + 1) << exts[i].toStdString();
        EXPECT_EQ(defaultExtensionOfType(filter, i + 1), exts[i]);
    }
    EXPECT_EQ(saveFilterIndexFor("/d/a.c"), 23);
    EXPECT_EQ(saveFilterIndexFor("/d/noext"), 23);
    EXPECT_EQ(defaultExtensionOfType(filter, 23), "");
    EXPECT_EQ(defaultExtensionOfType(filter, 24), "");
    // One more name|patterns pair makes a type 24, whose default extension is the first pattern's,
    // doc rather than docx.
    EXPECT_EQ(defaultExtensionOfType(filter + "|Word|*.doc;*.docx", 24), "doc");
    EXPECT_EQ(defaultExtensionOfType(QString::fromLatin1(kOpenFilter), 4), "html");
}

// Bundles are refused for both reading and writing. An .ru4 that is not zlib is refused, and so is
// an .rvf whose bytes are plain RTF, since the kind comes from the extension and not from the
// content.
TEST(DocumentConversion, RefusesBundlesAndDamagedInput) {
    TempFolder tmp;
    QTextDocument doc;
    EXPECT_THROW(readDocumentByKind(doc, tmp.write("a.qvz", "x")), Error);
    EXPECT_THROW(readDocumentByKind(doc, tmp.write("a.ru4", "not zlib")), Error);
    EXPECT_THROW(readDocumentByKind(doc, tmp.write("a.rvf", "{\\rtf1 x}")), Error);
    EXPECT_THROW(documentBytesByKind(doc, "out.qvz"), Error);
}
