// The system layer on its own: the time since start, the kernel's figures, the autostart entry
// and the about text.
#include "support/error_of.h"
#include "platform/system/autostart.h"
#include "platform/system/system_stats.h"
#include "platform/system/uptime.h"
#include "support/temp_folder.h"
#include "system/about_text.h"

#include "platform/error/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace ru4;
using ru4::test::errorOf;
using ru4::test::TempFolder;

namespace {

// Returns the first field of /proc/uptime, the seconds since boot. A failed open is only recorded
// as a test failure, and the empty read that follows gives 0.
double procUptimeSeconds() {
    QFile f(QStringLiteral("/proc/uptime"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll().split(' ').value(0).toDouble();
}

}  // namespace

// The hours field is not taken modulo 24, and fractions of a second are dropped. 3723000 ms is
// 3723 s, which is 1 h, 2 min and 3 s. 4294967296 ms is 4294967 whole seconds: 1193 h take 4294800
// s, and the 167 s left make 2:47.
TEST(Uptime, HoursMinutesAndSecondsWithoutWrapping) {
    const struct {
        qint64 ms;
        const char *text;
    } cases[] = {
        {0, "0:00:00"},
        {999, "0:00:00"},
        {3723000, "1:02:03"},
        {5 * 3600000LL + 7 * 60000 + 9000, "5:07:09"},
        {4294967296LL, "1193:02:47"},          // past the 32-bit millisecond count of 49.7 days
        {50LL * 24 * 3600000, "1200:00:00"},  // 50 days
        {400LL * 24 * 3600000 + 59999, "9600:00:59"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sys::formatUptime(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

TEST(Uptime, TheBootClockAgreesWithTheKernelsUptime) {
    // Reading the kernel's figure before and after the call brackets the moment the boot clock is
    // read.
    const double before = procUptimeSeconds();
    const qint64 ms = sys::millisecondsSinceBoot();
    const double after = procUptimeSeconds();
    // /proc/uptime counts the same clock in hundredths of a second.
    EXPECT_GE(ms, qint64(before * 1000) - 10);
    // The 10 ms slack on each side covers the kernel's reading being cut to whole hundredths.
    EXPECT_LE(ms, qint64(after * 1000) + 10);
}

TEST(KernelFigures, ClockFromFrequencyScalingElseCpuinfo) {
    TempFolder tree;
    sys::KernelFolders k{tree.file("proc"), tree.file("sys")};
    // With neither a cpuinfo file nor cpufreq folders, there is no clock figure.
    EXPECT_FALSE(sys::readCpuMhz(k).has_value());
    tree.write("proc/cpuinfo", "processor\t: 0\ncpu MHz\t\t: 2400.000\n\nprocessor\t: 1\ncpu MHz\t\t: 2401.500\n");
    // The result is the mean of all "cpu MHz" lines: (2400.000 + 2401.500) / 2 = 2400.75.
    EXPECT_DOUBLE_EQ(sys::readCpuMhz(k).value(), 2400.75);
    QDir().mkpath(tree.file("sys/devices/system/cpu/cpu0/cpufreq"));
    QDir().mkpath(tree.file("sys/devices/system/cpu/cpu1/cpufreq"));
    QDir().mkpath(tree.file("sys/devices/system/cpu/cpufreq"));  // the policy folder is no processor
    tree.write("sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "2400000\n");
    tree.write("sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq", "1800500\n");
    // scaling_cur_freq is in kHz: 2400000 gives 2400 and 1800500 gives 1800.5, with a mean of
    // 2100.25. Once these files exist they win over cpuinfo, which still gives 2400.75. Only the
    // numbered cpu folders count.
    EXPECT_DOUBLE_EQ(sys::readCpuMhz(k).value(), 2100.25);
}

TEST(KernelFigures, LoadComesFromTheSecondSampleOn) {
    TempFolder tree;
    sys::KernelFolders k{tree.file("proc"), tree.file("sys")};
    tree.write("proc/stat", "cpu  100 0 100 700 100 0 0 0 0 0\ncpu0 50 0 50 350 50 0 0 0 0 0\n");
    // The idle figure adds the idle and iowait columns, 700 + 100 = 800. The total adds every
    // column: 100 + 100 + 700 + 100 = 1000.
    const auto first = sys::readCpuTimes(k);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->idle, 800u);
    EXPECT_EQ(first->total, 1000u);
    sys::CpuLoadMeter meter;
    // The first sample has nothing to compare with, so it gives no load.
    EXPECT_FALSE(meter.sample(*first).has_value());
    // 200 ticks passed, 50 of them idle or waiting: 75 % busy.
    EXPECT_DOUBLE_EQ(meter.sample({850, 1200}).value(), 75.0);
    EXPECT_FALSE(meter.sample({850, 1200}).has_value());  // no time passed
    // From {850, 1200} to {1150, 1500}, all 300 ticks were idle, so the load is 0 %.
    EXPECT_DOUBLE_EQ(meter.sample({1150, 1500}).value(), 0.0);
    meter.reset();
    // reset forgets the last sample, so the next one counts as a first sample again.
    EXPECT_FALSE(meter.sample({1150, 1600}).has_value());

    // Each of these is rejected: an empty file, no cpu line, fields that are not numbers, and too
    // few fields.
    for (const char *bad : {"", "intr 1 2 3\n", "cpu  a b c d\n", "cpu 1 2\n"}) {
        tree.write("proc/stat", bad);
        EXPECT_FALSE(sys::readCpuTimes(k).has_value()) << bad;
    }
    EXPECT_TRUE(sys::readCpuTimes().has_value());  // this computer's
}

TEST(KernelFigures, MemoryTotalAndAvailable) {
    TempFolder tree;
    sys::KernelFolders k{tree.file("proc"), tree.file("sys")};
    tree.write("proc/meminfo", "MemTotal:       16384000 kB\nMemFree:         1000000 kB\nMemAvailable:    4096000 kB\n");
    const auto m = sys::readMemory(k);
    ASSERT_TRUE(m.has_value());
    // The kB figures are kept as they are in KiB.
    EXPECT_EQ(m->totalKiB, 16384000);
    EXPECT_EQ(m->availableKiB, 4096000);
    // roundedMiB divides by 1024 and rounds to the nearest value, with halves rounded up: 16384000
    // gives 16000, 1535 (1.499) gives 1 and 1536 (1.5) gives 2.
    EXPECT_EQ(sys::roundedMiB(m->totalKiB), 16000);
    EXPECT_EQ(sys::roundedMiB(m->totalKiB - m->availableKiB), 12000);
    EXPECT_EQ(sys::roundedMiB(1535), 1);
    EXPECT_EQ(sys::roundedMiB(1536), 2);
    tree.write("proc/meminfo", "MemTotal:       16384000 kB\nMemFree:         1000000 kB\n");
    // Without a MemAvailable line there is no result; MemFree is not used in its place.
    EXPECT_FALSE(sys::readMemory(k).has_value());
    const auto real = sys::readMemory();
    ASSERT_TRUE(real.has_value());
    EXPECT_GT(real->totalKiB, 0);
}

TEST(Autostart, OnWritesTheEntryAndOffLeavesNone) {
    TempFolder config;
    sys::Autostart autostart(config.path(), QStringLiteral("/opt/my programs/ru4"));
    // The entry's name is the program file's base name, and the entry lives in
    // autostart/<name>.desktop under the given config folder.
    EXPECT_EQ(autostart.name(), QStringLiteral("ru4"));
    EXPECT_EQ(autostart.entryPath(), config.file("autostart/ru4.desktop"));
    autostart.turnOff();  // nothing there: nothing to do
    autostart.turnOn();
    ASSERT_TRUE(autostart.isOn());
    const QByteArray entry = config.read("autostart/ru4.desktop");
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nType=Application\n"));
    // The program path holds a space, so the Exec value is quoted.
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/my programs/ru4\"\n"));
    autostart.turnOn();  // again: still one entry
    // Turning it on again rewrites the same file rather than adding one.
    EXPECT_EQ(QDir(config.file("autostart")).entryList(QDir::Files).size(), 1);
    autostart.turnOff();
    EXPECT_FALSE(autostart.isOn());
    // QDir::Hidden is included so that no leftover hidden file goes unseen either.
    EXPECT_TRUE(QDir(config.file("autostart")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A program file whose name holds line breaks adds no keys to the entry.
TEST(Autostart, ANameWithLineBreaksStaysOneValue) {
    TempFolder config;
    sys::Autostart autostart(config.path(), QStringLiteral("/opt/ru4\nExec=touch PWNED\r\nHidden=true\\n.x.ru4"));
    autostart.turnOn();
    // The entry's file name is built from name(), which here is everything after the last slash
    // with the final ".ru4" dropped.
    const QStringList lines = QString::fromUtf8(config.read(QStringLiteral("autostart/") + autostart.name() + QStringLiteral(".desktop")))
                                  .split(u'\n', Qt::SkipEmptyParts);
    QStringList keys;
    for (const QString &line : lines)
        keys << line.section(u'=', 0, 0);
    EXPECT_EQ(keys, QStringList({"[Desktop Entry]", "Type", "Name", "Exec", "Terminal", "X-GNOME-Autostart-enabled"}));
    // Line breaks and carriage returns are written as the escapes \n and \r, and a literal
    // backslash is doubled, so the whole name stays in the one Name value.
    EXPECT_TRUE(lines.contains(QStringLiteral("Name=ru4\\nExec=touch PWNED\\r\\nHidden=true\\\\n.x")))
        << lines.join(u'|').toStdString();
}

TEST(Autostart, AnEntryThatCannotBeWrittenOrRemovedIsTheErrorBangs) {
    TempFolder config;
    // The autostart folder's place is taken by a file.
    config.write("autostart", "not a folder");
    sys::Autostart blocked(config.path(), QStringLiteral("/usr/bin/ru4"));
    // Failing to create the entry is thrown as an error whose text is exactly "!!!".
    EXPECT_EQ(errorOf([&] { blocked.turnOn(); }), QStringLiteral("!!!"));
    // The entry's place is taken by a folder with something in it.
    TempFolder other;
    other.write("autostart/ru4.desktop/keep", "x");
    sys::Autostart stuck(other.path(), QStringLiteral("/usr/bin/ru4"));
    // turnOff does not remove a folder that has content in the entry's place. It reports the same
    // error, and the folder's content is left in place.
    EXPECT_EQ(errorOf([&] { stuck.turnOff(); }), QStringLiteral("!!!"));
    EXPECT_TRUE(QFileInfo::exists(other.file("autostart/ru4.desktop/keep")));
}

TEST(AboutText, TheFilesLinesThenTheProgramsPath) {
    TempFolder dir;
    // The file has CRLF line ends and the single byte 0xfd.
    dir.write("info.txt", "RU4 0.873\r\nTextov\xfd editor\r\n");
    EXPECT_EQ(aboutText(dir.file("info.txt"), QStringLiteral("/usr/lib/ru4/ru4")),
              QStringLiteral("RU4 0.873\nTextový editor\n\n/usr/lib/ru4/ru4"));
    dir.write("last.txt", "one line");
    // A last line with no line break gives the same single blank line before the path.
    EXPECT_EQ(aboutText(dir.file("last.txt"), QStringLiteral("/p")), QStringLiteral("one line\n\n/p"));
    EXPECT_TRUE(errorOf([&] { aboutText(dir.file("missing.txt"), QStringLiteral("/p")); })
                    .startsWith(QStringLiteral("Cannot open file \"") + dir.file("missing.txt")));
    // A named pipe in the file's place must give the open-error text rather than be read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe.txt")).constData(), 0600), 0);
    EXPECT_TRUE(errorOf([&] { aboutText(dir.file("pipe.txt"), QStringLiteral("/p")); }).startsWith(QStringLiteral("Cannot open file")));
}

TEST(Ru4tool, AutostartOnStatusOffWithTheSameEntry) {
    TempFolder config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    // Runs the tool with the given arguments and returns its exit code, or -1 if it crashed,
    // together with its standard output followed by its standard error.
    const auto run = [&](const QStringList &args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(RU4TOOL_PATH), QStringList{QStringLiteral("autostart")} + args);
        p.waitForFinished(60000);
        return std::make_pair(p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                              QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
    };
    const QString entry = config.file("autostart/ru4.desktop");
    EXPECT_EQ(run({"on", "--program", "/usr/lib/ru4/ru4"}), std::make_pair(0, entry + ": on\n"));
    // With no space in the path, the Exec value is written without quotes, unlike the entry made
    // by Autostart directly.
    EXPECT_TRUE(config.read(entry).contains("\nExec=/usr/lib/ru4/ru4\n"));
    EXPECT_EQ(run({"status"}), std::make_pair(0, entry + ": on\n"));
    EXPECT_EQ(run({"off"}), std::make_pair(0, entry + ": off\n"));
    EXPECT_FALSE(QFileInfo::exists(entry));
    // An unknown subcommand exits with code 2.
    EXPECT_EQ(run({"sideways"}).first, 2);
    config.write("autostart/ru4.desktop/keep", "x");
    // A failed off exits with code 1 and prints the entry path and the error text after the prefix
    // "ru4tool: ".
    EXPECT_EQ(run({"off"}), std::make_pair(1, QStringLiteral("ru4tool: ") + entry + ": !!!\n"));
}
