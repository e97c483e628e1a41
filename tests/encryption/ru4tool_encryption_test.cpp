// ru4tool encrypt / decrypt, run as a user would run them.
#include "encryption/encryption_test_util.h"
#include "encryption/encryption_cipher.h"
#include "platform/codepage/codepage.h"
#include "support/temp_folder.h"

#include <sys/stat.h>

#include <QProcess>

#include <gtest/gtest.h>

namespace ru4::test {
namespace {

using encryption::Request;

// `code` stays -1 when the tool did not exit normally, so such a run never matches an expected 0,
// 1 or 2.
struct ToolRun {
    int code = -1;
    QString out, err;
};

// Runs ru4tool through the shell (so that a test can open further descriptors) with `input`
// on its standard input.
ToolRun tool(const QString &folder, const QString &command, const QByteArray &input,
         const QByteArray &locale = "C.UTF-8") {
    QProcess p;
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Each run gets its own locale. The password is read as locale text, and one check needs a
    // UTF-8 locale to reject other bytes.
    env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
    // The tool's path is passed through the environment, and the commands quote it as "$RU4TOOL",
    // so redirections such as 3<pw stay with the shell.
    env.insert(QStringLiteral("RU4TOOL"), QStringLiteral(RU4TOOL_PATH));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    p.write(input);
    // Closing the channel gives the tool end of input after `input`. With an empty input it sees
    // no password at all.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    // Both output streams are decoded as UTF-8 for the substring checks.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST(Ru4toolEncryption, EncryptsFromStdinAndDecryptsWithAPasswordDescriptor) {
    TempFolder dir;
    // The user's example: Czech text in UTF-8, CR LF, LF, a byte 26 and no final break.
    const QByteArray text = "\xc5\x99" "eka te\xc4\x8d" "e\r\nsecond\n\x1alast";
    dir.write("plain.txt", text);
    // The file holds the password typed at encryption, while standard input then carries a wrong
    // one.
    dir.write("pw", "tajne heslo\n");
    ToolRun r = tool(dir.path(), "\"$RU4TOOL\" encrypt plain.txt secret.txt", "tajne heslo\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("%1 bytes encrypted").arg(text.size()))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("key derivation")) << r.out.toStdString();
    const QByteArray secret = dir.read("secret.txt");
    // A file in the new format begins with encryption::kMagic.
    EXPECT_TRUE(secret.startsWith(QByteArray(encryption::kMagic, sizeof encryption::kMagic)));

    // Success with a wrong password on standard input shows that --password-fd 3 takes the
    // password from descriptor 3 alone.
    r = tool(dir.path(), "\"$RU4TOOL\" decrypt --password-fd 3 secret.txt back.txt 3<pw", "not this one\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(dir.read("back.txt"), text);

    // The wrong password (from standard input this time) writes nothing.
    dir.write("old.txt", "old");
    r = tool(dir.path(), "\"$RU4TOOL\" decrypt secret.txt old.txt", "not this one\n");
    // A wrong password exits with 1, and the existing target keeps its old content.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("wrong password or damaged file")) << r.err.toStdString();
    EXPECT_EQ(dir.read("old.txt"), "old");
}

TEST(Ru4toolEncryption, TheOldFormatOnlyWithLegacyAndAWarning) {
    TempFolder dir;
    const QByteArray text = "first line\r\nsecond\nlast";
    dir.write("plain.txt", text);
    ToolRun r = tool(dir.path(), "\"$RU4TOOL\" encrypt --legacy plain.txt secret.txt", "tajne heslo\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The last line counts even without a break, giving three.
    EXPECT_TRUE(r.out.contains("3 lines")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("weak")) << r.err.toStdString();
    // The output must match modelCipher byte for byte. The password there lacks the final line
    // break, so the tool strips it.
    EXPECT_EQ(dir.read("secret.txt"), modelCipher(text, "tajne heslo", true));
    // Decrypting recognises the old format by itself.
    r = tool(dir.path(), "\"$RU4TOOL\" decrypt secret.txt back.txt", "tajne heslo\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("old format")) << r.out.toStdString();
    // The old format does not keep the text exactly: every line comes back ending in CR LF,
    // including the last.
    EXPECT_EQ(dir.read("back.txt"), "first line\r\nsecond\r\nlast\r\n");

    // A text the old format cannot carry with this password is refused.
    dir.write("ab.txt", "ab\r\n");
    r = tool(dir.path(), "\"$RU4TOOL\" encrypt --legacy ab.txt ab.enc", QStringLiteral("©\x01\n").toUtf8());
    // Exit code 1 with no target file shows the refusal comes before anything is written.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("old format cannot carry")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.file("ab.enc")));
    // Decrypting takes no such option.
    r = tool(dir.path(), "\"$RU4TOOL\" decrypt --legacy secret.txt other.txt", "tajne heslo\n");
    // --legacy is an encryption option only. Decrypting with it is a usage error, exit code 2, and
    // creates no file.
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(QFileInfo::exists(dir.file("other.txt")));
}

TEST(Ru4toolEncryption, ThePasswordIsLocaleTextUsedAsItsWindows1250Bytes) {
    TempFolder dir;
    dir.write("plain.txt", "abc\r\n");
    const QString password = QStringLiteral("čaj €");
    // The password ends in CR LF. The cipher below is compared with the password bytes alone, so
    // both characters are dropped.
    ToolRun r = tool(dir.path(), "\"$RU4TOOL\" encrypt --legacy plain.txt secret.txt", password.toUtf8() + "\r\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The expected cipher is built from the Windows-1250 bytes of the same text, as the tool uses
    // them in the old format.
    const QByteArray bytes = codepage::toAnsi(password);
    EXPECT_EQ(bytes, QByteArray("\xe8" "aj \x80"));
    EXPECT_EQ(dir.read("secret.txt"), modelCipher("abc\r\n", bytes, true));

    // The new format: the same text typed in another encoding is the same password.
    r = tool(dir.path(), "\"$RU4TOOL\" encrypt plain.txt sealed.txt", password.toUtf8() + "\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    Request back;
    back.source = dir.file("sealed.txt");
    back.target = dir.file("back.txt");
    // Decrypting in-process with passwordBytes of the same QString succeeds on what the tool
    // encrypted from UTF-8 input, so both derive the same bytes from the text.
    back.password = encryption::passwordBytes(password);
    back.direction = encryption::Direction::Decrypt;
    ASSERT_EQ(encryption::run(back).outcome, encryption::Outcome::Finished);
    EXPECT_EQ(dir.read("back.txt"), "abc\r\n");

    // Bytes that are not UTF-8 in a UTF-8 locale are refused rather than guessed at.
    const ToolRun bad = tool(dir.path(), "\"$RU4TOOL\" encrypt plain.txt other.txt", "\xe8" "aj\n");
    // Under C.UTF-8, bytes that are not UTF-8 exit with 1, and the message mentions the locale.
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(bad.err.contains("locale")) << bad.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.file("other.txt")));
}

TEST(Ru4toolEncryption, RefusesWhatWouldHarmTheFiles) {
    TempFolder dir;
    const QByteArray text = "keep\r\n";
    dir.write("a.txt", text);
    // link.txt points at a.txt, so naming the link as target must still be recognised as the
    // source itself.
    QFile::link(dir.file("a.txt"), dir.file("link.txt"));
    // A named pipe serves both as a source and as a target that are not regular files.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe")).constData(), 0600), 0);
    struct Case {
        const char *name;
        const char *command;
        QByteArray input;
        int code;
        const char *error;
    };
    // Code 1 is a refusal at run time, and code 2 is a command line the tool does not accept. Each
    // case names a fragment its message must contain.
    const Case cases[] = {
        {"same file", "\"$RU4TOOL\" encrypt a.txt ./a.txt", "pw\n", 1, "source file itself"},
        {"through a link", "\"$RU4TOOL\" decrypt a.txt link.txt", "pw\n", 1, "source file itself"},
        {"empty password", "\"$RU4TOOL\" encrypt a.txt b.txt", "\n", 1, "password is empty"},
        {"no password at all", "\"$RU4TOOL\" encrypt a.txt b.txt", "", 1, "password is empty"},
        {"missing source", "\"$RU4TOOL\" encrypt missing.txt b.txt", "pw\n", 1, "cannot open the source"},
        {"missing folder", "\"$RU4TOOL\" encrypt a.txt no/such/b.txt", "pw\n", 1, "cannot create the target"},
        {"a pipe as target", "\"$RU4TOOL\" encrypt a.txt pipe", "pw\n", 1, "pipe is not a regular file"},
        {"a pipe as source", "\"$RU4TOOL\" encrypt pipe b.txt", "pw\n", 1, "cannot open the source pipe"},
        {"a folder as target", "\"$RU4TOOL\" decrypt a.txt .", "pw\n", 1, "is not a regular file"},
        {"old format onto the source", "\"$RU4TOOL\" encrypt --legacy a.txt ./a.txt", "pw\n", 1,
         "source file itself"},
        {"password on the command line", "\"$RU4TOOL\" encrypt --password pw a.txt b.txt", "", 2, "password"},
        {"one path", "\"$RU4TOOL\" encrypt a.txt", "pw\n", 2, "wrong number"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = tool(dir.path(), QString::fromLatin1(c.command), c.input);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.error))) << r.err.toStdString();
        // After every case the source keeps its content, even when the target named the same file.
        EXPECT_EQ(dir.read("a.txt"), text);
    }
    // The folder still holds only what the test made, so no case left a target or any other file
    // behind.
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"a.txt", "link.txt", "pipe"}));
}

}  // namespace
}  // namespace ru4::test
