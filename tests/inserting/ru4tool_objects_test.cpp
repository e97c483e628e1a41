// ru4tool objects and extract-object, run as a user runs them.

#include "inserting/insert_object.h"
#include "platform/richedit/rich_edit.h"
#include "platform/rtf/rtf.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using ru4::test::TempFolder;
using ru4::test::ToolRun;

namespace {
ToolRun ru4tool(const QStringList &args, const QString &folder) {
    return ru4::test::runTool(QStringLiteral(RU4TOOL_PATH), args, folder);
}
}  // namespace

TEST(Ru4ToolObjects, ListsAndExtractsEmbeddedFiles) {
    TempFolder tmp;
    QByteArray bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.append(static_cast<char>(i * 7));
    const QString source = tmp.write("data.bin", bytes);
    ru4::RichEdit editor;
    editor.replaceSelection("a ");
    ru4::embedObject(editor, {ru4::InsertObjectChoice::Kind::FromFile, source, false});
    ru4::embedObject(editor, {ru4::InsertObjectChoice::Kind::NewText, {}, false});
    tmp.write("doc.rtf", ru4::rtf::save(editor.document()));
    ASSERT_EQ(ru4tool({"convert", "doc.rtf", "doc.ru4"}, tmp.path()).code, 0);

    const ToolRun list = ru4tool({"objects", "doc.ru4"}, tmp.path());
    ASSERT_EQ(list.code, 0) << list.err.toStdString();
    EXPECT_EQ(list.out, QStringLiteral("1\tPackage\t1000\tdata.bin\n2\tPackage\t0\tDokument.txt\n"));

    const ToolRun extract = ru4tool({"extract-object", "doc.ru4", "1", "copy.bin"}, tmp.path());
    ASSERT_EQ(extract.code, 0) << extract.err.toStdString();
    EXPECT_EQ(tmp.read("copy.bin"), bytes);

    const struct {
        QStringList args;
        int code;
        const char *error;
    } bad[] = {
        {{"extract-object", "doc.ru4", "3", "x"}, 1, "has 2 embedded objects"},
        {{"extract-object", "doc.ru4", "zero", "x"}, 2, "is not an object number"},
        {{"objects", "missing.rtf"}, 1, "missing.rtf"},
    };
    for (const auto &b : bad) {
        const ToolRun r = ru4tool(b.args, tmp.path());
        EXPECT_EQ(r.code, b.code) << b.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(b.error))) << r.err.toStdString();
    }
}
