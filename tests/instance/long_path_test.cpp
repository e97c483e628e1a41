// The long form of a handed-over path.
#include "platform/shell/long_path.h"
#include "support/temp_folder.h"

#include <QDir>
#include <gtest/gtest.h>

using ru4::ResolveLongPath;
using ru4::test::TempFolder;

TEST(ResolveLongPath, ExistingPathsComeBackAbsoluteAndCleanOthersMarked) {
    TempFolder dir;
    dir.write("notes.txt", "n");
    dir.write("sub folder/deep.txt", "d");
    // Canonical form of the temporary folder, so that the expected texts match even when the temp
    // location itself sits behind a symbolic link.
    const QString root = QDir(dir.path()).canonicalPath();
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root + "/sub folder"));
    struct Case {
        QString given;
        QString expected;
    };
    // A missing path still comes back absolute and cleaned, with " [directory not found]" added,
    // even when only the file is missing; an empty path gives just that suffix.
    const Case cases[] = {
        {root + "/notes.txt", root + "/notes.txt"},
        {root + "/sub folder", root + "/sub folder"},
        {root + "/sub folder/", root + "/sub folder"},
        {root + "/./sub folder/../notes.txt", root + "/notes.txt"},
        {root + "//sub folder///deep.txt", root + "/sub folder/deep.txt"},
        {"deep.txt", root + "/sub folder/deep.txt"},
        {"../notes.txt", root + "/notes.txt"},
        {".", root + "/sub folder"},
        {root + "/missing.txt", root + "/missing.txt [directory not found]"},
        {root + "/missing/notes.txt", root + "/missing/notes.txt [directory not found]"},
        {"gone.txt", root + "/sub folder/gone.txt [directory not found]"},
        {"", " [directory not found]"},
        {"/", "/"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ResolveLongPath(c.given), c.expected) << c.given.toStdString();
    // Restores the working folder so that later tests in the same process see the original one.
    QDir::setCurrent(saved);
}
