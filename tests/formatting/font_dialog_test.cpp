// The character font dialog opens with the text's own attributes and OK changes only what
// the user changed; the font box and the document name families without their foundry.
#include "formatting_fixture.h"

#include "formatting/char_font_dialog.h"
#include "formatting/format_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::FormattingFixture;

namespace {

// "Arial CE" (not installed here) at 10 points: plain "Plain" and bold "Bold".
const QByteArray kWindowsRtf = "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial CE;}}"
                               "\\pard\\f0\\fs20 Plain \\b Bold\\b0\\par}";

// Snapshot of the dialog's controls taken before the user acts. The defaults of -1 and true make
// the Regular and unchecked expectations fail if the dialog never opened.
struct Shown {
    QString family, size;
    int style = -1;
    bool underline = true, strikeOut = true;
    QString title, regular;
};

// Opens Format -> Font with `user` acting in the real dialog.
Shown runFontDialog(FormattingFixture &f, const std::function<void(CharFontDialog &)> &user,
                    const char *item = "Pismo1") {
    Shown shown;
    // The runner receives the dialog once it is shown. It records the controls first, so the
    // snapshot reflects what the dialog opened with, then lets the user act. The dialog's result
    // after that tells the caller whether OK or Cancel closed it.
    ScopedDialogRunner runner([&](QDialog &d) {
        auto &dialog = dynamic_cast<CharFontDialog &>(d);
        shown = {dialog.FamilyBox->currentText(), dialog.SizeBox->currentText(), dialog.StyleBox->currentIndex(),
                 dialog.UnderlineBox->isChecked(), dialog.StrikeOutBox->isChecked(), dialog.windowTitle(),
                 dialog.StyleBox->itemText(0)};
        user(dialog);
        return dialog.result();
    });
    // Makes the font prompt go through the real dialog instead of a queued answer, so the runner
    // above gets to drive it.
    f.prompts.answerFontByDialog();
    // The item defaults to Pismo1. A test can pass ColorBtn instead to open the same dialog from
    // the format bar.
    click(f.item(item));
    return shown;
}

QTextCharFormat at(FormattingFixture &f, int position) { return f.formatAt(position); }
// First entry of the character's family list, or an empty string when no family is set.
QString familyAt(FormattingFixture &f, int position) {
    return at(f, position).fontFamilies().toStringList().value(0);
}

}  // namespace

// Selects "Plain" (indices 0 to 4) from the loaded text. The family from the document's font table
// must be shown even though it is not installed, and OK without changes must leave both the text
// and the saved font table as they were.
TEST(FontDialog, OpensWithThePlainTextsOwnFontAndOkChangesNothing) {
    FormattingFixture f;
    f.open();
    f.editor()->loadFromStream(kWindowsRtf);
    f.select(0, 5);
    const Shown shown = runFontDialog(f, [](CharFontDialog &d) { d.OkBtn->click(); });
    EXPECT_EQ(shown.family, "Arial CE");
    EXPECT_EQ(shown.size, "10");
    EXPECT_EQ(shown.style, CharFontDialog::Regular);
    EXPECT_FALSE(shown.underline);
    EXPECT_FALSE(shown.strikeOut);
    EXPECT_EQ(shown.title, QStringLiteral("Písmo"));  // Czech
    EXPECT_EQ(shown.regular, QStringLiteral("Obyčejné"));
    EXPECT_FALSE(at(f, 2).fontItalic());
    EXPECT_EQ(familyAt(f, 2), "Arial CE");
    EXPECT_TRUE(f.editor()->saveToStream().contains("Arial CE;"));
}

// The selection "Plain Bold" mixes regular and bold. Only colour and underline were changed, so
// those two must reach both words while family, size, italic and the differing weights stay
// untouched.
TEST(FontDialog, OnlyWhatTheUserChangedReachesAMixedSelection) {
    FormattingFixture f;
    f.open();
    f.editor()->loadFromStream(kWindowsRtf);
    f.select(0, 10);  // "Plain Bold"
    runFontDialog(f, [](CharFontDialog &d) {
        // Index 9 of the colour box is taken as red. The activated signal is emitted by hand
        // because setCurrentIndex alone does not emit it.
        d.ColorBox->setCurrentIndex(9);  // red
        emit d.ColorBox->activated(9);
        d.UnderlineBox->setChecked(true);
        d.OkBtn->click();
    });
    for (int pos : {1, 7}) {
        EXPECT_EQ(at(f, pos).foreground().color(), QColor(255, 0, 0)) << pos;
        EXPECT_TRUE(at(f, pos).fontUnderline()) << pos;
        EXPECT_EQ(familyAt(f, pos), "Arial CE") << pos;
        EXPECT_EQ(at(f, pos).fontPointSize(), 10) << pos;
        EXPECT_FALSE(at(f, pos).fontItalic()) << pos;
    }
    EXPECT_NE(at(f, 1).fontWeight(), QFont::Bold);
    EXPECT_EQ(at(f, 7).fontWeight(), QFont::Bold);
}

TEST(FontDialog, ColourButtonTakesACustomColourAndCancelChangesNothing) {
    FormattingFixture f;
    f.open();
    f.type("colour me");
    f.select(0, 6);
    f.prompts.answerColor(QColor(10, 120, 200));
    runFontDialog(
        f,
        [](CharFontDialog &d) {
            // The last entry of the colour box opens the colour prompt, answered here with (10,
            // 120, 200). That custom colour must reach index 2.
            const int custom = d.ColorBox->count() - 1;
            d.ColorBox->setCurrentIndex(custom);
            emit d.ColorBox->activated(custom);
            d.OkBtn->click();
        },
        "ColorBtn");
    EXPECT_EQ(at(f, 2).foreground().color(), QColor(10, 120, 200));

    // BoldItalic is chosen but Cancel is pressed, so weight and italic must stay as they were.
    runFontDialog(f, [](CharFontDialog &d) {
        d.StyleBox->setCurrentIndex(CharFontDialog::BoldItalic);
        d.CancelBtn->click();
    });
    EXPECT_NE(at(f, 2).fontWeight(), QFont::Bold);
    EXPECT_FALSE(at(f, 2).fontItalic());
}

TEST(FontDialog, TextsFollowTheInterfaceLanguage) {
    FormattingFixture f;
    // Copies the English language file into the data directory before start, so that Anglicky1 has
    // a file to switch to.
    QFile::copy(QStringLiteral(RU4_SOURCE_DIR "/data/jazyky/gb.ini"), f.dir.file("jazyky/gb.ini"));
    f.open();
    click(f.item("Anglicky1"));
    f.type("x");
    const Shown shown = runFontDialog(f, [](CharFontDialog &d) { d.CancelBtn->click(); });
    EXPECT_EQ(shown.title, "Font");
    EXPECT_EQ(shown.regular, "Regular");
}

// A trailing bracketed tag after a name is dropped. A name that is only a tag, or one with a
// bracket group in the middle, stays as given.
TEST(FontNames, FoundryTagsAreDroppedFromFamilyNames) {
    const std::pair<const char *, const char *> cases[] = {
        {"C059 [UKWN]", "C059"}, {"DejaVu Sans", "DejaVu Sans"}, {"Nimbus Sans [URW]", "Nimbus Sans"},
        {"[odd]", "[odd]"},      {"A [b] c", "A [b] c"},
    };
    for (const auto &[given, plain] : cases)
        EXPECT_EQ(plainFontFamily(QString::fromLatin1(given)), QString::fromLatin1(plain)) << given;
}

// The box must list every family once and without a tag, because dropping tags could make two
// entries equal. A tagged name typed by the user must be stored, and saved to RTF, without its
// tag.
TEST(FontNames, TheFontBoxOffersAndStoresFamilyNamesOnly) {
    FormattingFixture f;
    f.open();
    auto *box = f.form->findChild<QComboBox *>(QStringLiteral("FontName"));
    ASSERT_NE(box, nullptr);
    ASSERT_GT(box->count(), 0);
    QStringList seen;
    for (int i = 0; i < box->count(); ++i) {
        EXPECT_FALSE(box->itemText(i).contains(u'[')) << box->itemText(i).toStdString();
        EXPECT_FALSE(seen.contains(box->itemText(i))) << box->itemText(i).toStdString();
        seen << box->itemText(i);
    }
    f.type("text");
    f.select(0, 4);
    box->setEditText(QStringLiteral("C059 [UKWN]"));
    emit box->textActivated(box->currentText());
    EXPECT_EQ(familyAt(f, 1), "C059");
    const QByteArray rtf = f.editor()->saveToStream();
    EXPECT_TRUE(rtf.contains("C059;")) << rtf.constData();
    EXPECT_FALSE(rtf.contains("UKWN"));
}
