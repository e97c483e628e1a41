#include "finder_tree.h"

#include "finder/finder_search.h"

#include <gtest/gtest.h>

#include <QDir>

#include <thread>

using namespace ru4::finder;
using ru4::test::makeFile;
using ru4::test::TempFolder;
using ru4::test::windowFilter;

namespace {

// When the owner's thread falls behind the walk, what gathered is handed over in parts of a
// bounded size, each part naming the folders of its rows, and the end comes after the last.
TEST(FinderSearch, RowsGatheredWhileTheOwnerWasBusyComeInBoundedParts) {
    TempFolder dir;
    QStringList expected;
    for (int f = 0; f < 20; ++f)
        for (int i = 0; i < 300; ++i)
            expected << makeFile(dir, QStringLiteral("f%1/n%2.txt").arg(f, 2, 10, QLatin1Char('0')).arg(i, 3, 10, QLatin1Char('0')));
    expected.sort();  // byte order of these names is their order

    FinderSearch search;
    QStringList folders;
    QStringList paths;
    std::vector<std::size_t> parts;
    bool ended = false;
    bool rowsAfterEnd = false;
    search.OnBatch = [&](FinderBatch &batch) {
        rowsAfterEnd = rowsAfterEnd || ended;
        folders << batch.newFolders;
        parts.push_back(batch.rows.size());
        for (const FoundRow &row : batch.rows) {
            ASSERT_LT(row.folder, folders.size());
            paths << folders[row.folder] + row.entry.name;
        }
    };
    search.OnTerminateTask = [&](int, bool aborted) {
        EXPECT_FALSE(aborted);
        ended = true;
    };
    SearchOptions o;
    o.roots = {dir.path()};
    o.attributes = windowFilter();
    search.ForEachFile(o);
    std::this_thread::sleep_for(std::chrono::seconds(2));  // busy: the walk is done meanwhile
    search.waitForEnd();

    EXPECT_TRUE(ended);
    EXPECT_FALSE(rowsAfterEnd);
    EXPECT_EQ(paths, expected);
    ASSERT_GE(parts.size(), 2u);
    for (const std::size_t n : parts)
        EXPECT_LE(n, 4096u);
}

}  // namespace
