/*
 * Exercises IniFile on files written into a temporary folder. Reads fall back to the given default
 * when the file, section or key is missing. Section and key names match whatever their letter
 * case. Integers and booleans parse, with the default on text that is no number. Each write goes
 * straight to disk and changes only the line it touches, keeping comments and stray lines as they
 * were.
 */
#include "platform/inifile/inifile.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace ru4;

TEST(IniFile, MissingFileSectionOrKeyGivesTheDefault) {
    test::TempFolder dir;
    IniFile missing(dir.file("none.ini"));
    EXPECT_EQ(missing.readString("NASTAVENI", "jazyk", "cz"), "cz");
    EXPECT_EQ(missing.readInteger("PANELY", "pocet", 7), 7);
    EXPECT_TRUE(missing.readBool("NASTAVENI", "okno", true));

    IniFile ini(dir.write("a.ini", "[NASTAVENI]\r\njazyk=gb.ini\r\n"));
    EXPECT_EQ(ini.readString("NASTAVENI", "chybi", "x"), "x");
    EXPECT_EQ(ini.readString("JINY", "jazyk", "y"), "y");
}

TEST(IniFile, SectionsAndKeysIgnoreLetterCase) {
    test::TempFolder dir;
    IniFile ini(dir.write("a.ini", "[Nastaveni]\r\nJazyk = sk.ini \r\n"));
    EXPECT_EQ(ini.readString("NASTAVENI", "jazyk"), "sk.ini");
    EXPECT_EQ(ini.readString("nastaveni", "JAZYK"), "sk.ini");
    ini.writeString("NASTAVENI", "JAZYK", "gb.ini");
    // The rewrite keeps the file's own spelling "[Nastaveni]" but takes the key's spelling from
    // the write call, drops the spaces around "=" and the value, and ends the line with CRLF.
    EXPECT_EQ(dir.read("a.ini"), QByteArray("[Nastaveni]\r\nJAZYK=gb.ini\r\n"));
}

TEST(IniFile, PresentEmptyValueIsNotTheDefault) {
    test::TempFolder dir;
    IniFile ini(dir.write("a.ini", "[NASTAVENI]\nsoubor=\n"));
    EXPECT_TRUE(ini.valueExists("NASTAVENI", "soubor"));
    EXPECT_EQ(ini.readString("NASTAVENI", "soubor", "default"), "");
}

TEST(IniFile, IntegersAndBooleans) {
    struct Case {
        QByteArray stored;
        int integer;
        bool boolean;
    };
    const Case cases[] = {
        {"0", 0, false}, {"1", 1, true}, {"-5", -5, true}, {"2", 2, true}, {"abc", 42, true}, {"", 42, true},
    };
    test::TempFolder dir;
    for (const Case &c : cases) {
        IniFile ini(dir.write("n.ini", "[S]\r\nk=" + c.stored + "\r\n"));
        EXPECT_EQ(ini.readInteger("S", "k", 42), c.integer) << c.stored.constData();
        EXPECT_EQ(ini.readBool("S", "k", true), c.boolean) << c.stored.constData();
    }
}

TEST(IniFile, WritesReachTheDiskAndKeepOtherLines) {
    test::TempFolder dir;
    const QString path = dir.write("s.ini", "; comment\r\n[A]\r\nx=1\r\nnot a key line\r\n\r\n[B]\r\ny=2\r\n");
    IniFile ini(path);
    EXPECT_TRUE(ini.writeInteger("A", "z", 3));
    EXPECT_TRUE(ini.writeString("C", "w", "nové"));
    EXPECT_TRUE(ini.deleteKey("B", "y"));
    EXPECT_EQ(dir.read("s.ini"),
              QByteArray("; comment\r\n[A]\r\nx=1\r\nz=3\r\nnot a key line\r\n\r\n[B]\r\n\r\n[C]\r\nw=nov\xE9\r\n"));
    // Another reader of the same file sees the writes at once.
    EXPECT_EQ(IniFile(path).readString("C", "w"), QStringLiteral("nové"));
}

TEST(IniFile, FirstWriteCreatesFileAndSection) {
    test::TempFolder dir;
    IniFile ini(dir.file("new.ini"));
    EXPECT_TRUE(ini.writeBool("NASTAVENI", "okno", false));
    EXPECT_EQ(dir.read("new.ini"), QByteArray("[NASTAVENI]\r\nokno=0\r\n"));
    EXPECT_FALSE(ini.readBool("NASTAVENI", "okno", true));
}

TEST(IniFile, BinaryOrTruncatedFilesAreReadWithoutHarm) {
    test::TempFolder dir;
    // The length 27 keeps the embedded zero bytes. The header "[NASTAVENI" has no closing bracket
    // and the last line has no break, yet panel1=0 is still found: readBool returns false against
    // a default of true.
    QByteArray junk("\x00\x01\xFF[\x00=\x02\n[NASTAVENI\npanel1=0", 27);
    IniFile ini(dir.write("j.ini", junk));
    EXPECT_FALSE(ini.readBool("NASTAVENI", "panel1", true));
    EXPECT_EQ(ini.readString("NASTAVENI", "jazyk", "cz"), "cz");
}

TEST(IniFile, WriteThatCannotReachTheDiskFailsQuietly) {
    test::TempFolder dir;
    IniFile ini(dir.file("missing-folder/s.ini"));
    EXPECT_FALSE(ini.writeString("A", "b", "c"));
    EXPECT_EQ(ini.readString("A", "b", "default"), "default");
}
