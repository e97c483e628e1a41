// The edit menu and the counts through the real main window.
#include "../app/main_window_fixture.h"

#include "editing/edit_commands.h"
#include "editing/edit_transforms.h"
#include "editing/find_replace.h"
#include "platform/richedit/text_counts.h"
#include "platform/rtf/rtf.h"
#include "platform/ui/command_guard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>

using namespace ru4;
using ru4::test::MainWindowFixture;

namespace {

// Gives every test the started main window, its edit command subsystem and one new tab.
struct EditFixture : MainWindowFixture {
    EditCommands *commands = nullptr;

    EditFixture() {
        start();
        commands = EditCommands::of(form.get());
        // The edit commands act on the active tab's editor, so a tab must exist before any test
        // runs them.
        click(item("Noveokno1"));
    }
    void setText(const QString &text) const {
        // Setting the text does not refresh the form's cursor-related state on its own, hence the
        // explicit update.
        editor()->setPlainText(text);
        form->updateCursorPos();
    }
    void select(int start, int length) const {
        editor()->setSelStart(start);
        editor()->setSelLength(length);
    }
    bool run(const char *name) const { return click(item(name)); }
    EditorSearch *search() const { return EditorSearch::existing(*editor()); }
    // Builds the not-found message for a given search text, as shown by the default message table.
    QString warning(const QString &text) const { return QStringLiteral("text \"") + text + "\" nebyl nalezen."; }
};

}  // namespace

TEST(EditCommandsSubsystem, JoinsTheMainWindow) {
    EditFixture f;
    ASSERT_NE(f.commands, nullptr);
    f.setText("x");
    // One character in the editor gives the count message "1".
    EXPECT_TRUE(f.run("Pocetznaku1"));
    EXPECT_EQ(f.prompts.messages(), QStringList({"1"}));
}

// --- counts ----------------------------------------------------------------------------------

TEST(WordCount, CountsOnlyBlankSeparatedWords) {
    EditFixture f;
    struct Case {
        QString text;
        qint64 words;
    } cases[] = {
        {"two  words", 2}, {"two\twords", 1}, {"a\nb\nc", 3}, {"", 0}, {"    ", 0}, {"  lead and trail  ", 3},
    };
    for (const Case &c : cases) {
        f.setText(c.text);
        EXPECT_EQ(f.commands->PocetSlov(), c.words) << c.text.toStdString();
        // The command's count must equal the shared counter run over the editor's whole text.
        EXPECT_EQ(f.commands->PocetSlov(), TextCounts::wordsOf(f.editor()->wholeText()));
        f.prompts.clear();
        f.run("Pocetslov1");
        EXPECT_EQ(f.prompts.messages(), QStringList({QStringLiteral("Počet slov: %1").arg(c.words)}));
    }
}

TEST(CharacterCount, ParagraphBreakCountsTwo) {
    EditFixture f;
    f.setText("ab\ncd");
    f.run("Pocetznaku1");
    // Four letters plus a break counted as two, CR and LF, make 6.
    EXPECT_EQ(f.prompts.messages(), QStringList({"6"}));
}

// --- transforms ----------------------------------------------------------------------------

TEST(CaseCommands, ConvertEveryLineWhateverTheSelectionAndKeepFormats) {
    EditFixture f;
    f.form->show();
    f.setText(QStringLiteral("první řádek\ndruhý řádek s tučným slovem\ntřetí"));
    // Make "tučným" bold and select only "druhý".
    QTextCursor c(f.editor()->document());
    // Raw text uses a single character per paragraph break, so the index equals a document
    // position.
    const int bold = f.editor()->document()->toRawText().indexOf(QStringLiteral("tučným"));
    c.setPosition(bold);
    c.setPosition(bold + 6, QTextCursor::KeepAnchor);
    QTextCharFormat heavy;
    heavy.setFontWeight(QFont::Bold);
    c.mergeCharFormat(heavy);
    // The first line is 11 characters plus the break, so position 12 starts "druhý" and length 5
    // covers it.
    f.select(12, 5);

    f.run("Vsechnavelka1");
    EXPECT_EQ(f.editor()->wholeText(), QStringLiteral("PRVNÍ ŘÁDEK\r\nDRUHÝ ŘÁDEK S TUČNÝM SLOVEM\r\nTŘETÍ"));
    // Case conversion runs over every line, yet the selection is restored exactly.
    EXPECT_EQ(f.editor()->selStart(), 12);
    EXPECT_EQ(f.editor()->selLength(), 5);
    QTextCursor at(f.editor()->document());
    // bold + 1 reads the first letter of the bold word; bold itself reads the space before it,
    // which was never bold.
    at.setPosition(bold + 1);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    at.setPosition(bold);
    EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(f.editor()->wordWrap());
    // Changing case is not recorded for undo, so nothing can be undone afterwards.
    EXPECT_FALSE(f.editor()->canUndo());  // not recorded for undo

    f.run("Vsechnamala1");
    EXPECT_EQ(f.editor()->wholeText(), QStringLiteral("první řádek\r\ndruhý řádek s tučným slovem\r\ntřetí"));
}

TEST(Utf8Commands, ConvertLinesAndRestoreWrapping) {
    EditFixture f;
    f.form->show();
    f.setText(QStringLiteral("čeština\nplain ASCII line"));
    ASSERT_TRUE(f.editor()->wordWrap());
    f.run("UTF81");
    // Each line is converted on its own; the ASCII line maps to itself.
    EXPECT_EQ(f.editor()->line(0), edit::toUtf8Line(QStringLiteral("čeština")));
    EXPECT_EQ(f.editor()->line(0).left(2), QString(QChar(0x00C4)) + QChar(0x0164));  // 0xC4 0x8D
    EXPECT_EQ(f.editor()->line(1), "plain ASCII line");
    // The command remembers that wrapping was on, so it is on again after the conversion.
    EXPECT_TRUE(f.commands->wrapMemory());
    EXPECT_TRUE(f.editor()->wordWrap());

    // With wrapping turned off before the reverse command, the stored state and the editor's
    // wrapping both end off.
    f.editor()->setWordWrap(false);
    f.run("Ansi1");
    EXPECT_EQ(f.editor()->wholeText(), QStringLiteral("čeština\r\nplain ASCII line"));
    EXPECT_FALSE(f.commands->wrapMemory());
    EXPECT_FALSE(f.editor()->wordWrap());
}

TEST(Utf8Commands, IllFormedLineIsKeptOthersConvert) {
    EditFixture f;
    // A line that is not a complete encoded sequence cannot be converted back.
    const QString broken = QStringLiteral("cut short ") + QChar(0x00C4);
    f.setText(edit::toUtf8Line(QStringLiteral("žluť")) + "\n" + broken);
    f.run("Ansi1");
    // The well-formed first line is restored while the broken one stays as it was, so one bad line
    // does not stop the rest.
    EXPECT_EQ(f.editor()->wholeText(), QStringLiteral("žluť\r\n") + broken);
}

TEST(Utf8Commands, ObjectsStayInPlace) {
    EditFixture f;
    f.setText("");
    QTextCursor c = f.editor()->textCursor();
    c.insertText(QStringLiteral("á"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    c.insertImage(image);
    c.insertText(QStringLiteral("é"));
    f.run("UTF81");
    f.run("Ansi1");
    const QString raw = f.editor()->document()->toRawText();
    // The picture is one object replacement character in raw text, and it must stay between the
    // two letters after both conversions.
    EXPECT_EQ(raw, QStringLiteral("á") + QChar(QChar::ObjectReplacementCharacter) + QStringLiteral("é"));
}

// --- date stamp, clear, undo ---------------------------------------------------------------

TEST(DateStampCommand, AddsANewLastLineNotAtTheCaret) {
    EditFixture f;
    // A fixed clock and locale make the stamp text predictable.
    f.commands->setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(14, 30, 5)); });
    f.commands->setLocale(QLocale(QLocale::Czech, QLocale::Czechia));
    f.setText("first\nsecond");
    // The caret sits inside "first", yet the stamp goes on a new last line.
    f.select(2, 0);
    f.run("Datum1");
    // Time first, then the date in two-digit day, month and year, on its own line after "second".
    EXPECT_EQ(f.editor()->wholeText(), QStringLiteral("first\r\nsecond\r\n14:30:05 07.03.24"));
    EXPECT_EQ(f.editor()->lineCount(), 3);
    EXPECT_FALSE(f.editor()->canUndo());
}

TEST(ClearAndUndo, ClearEmptiesAndClearsModifiedUndoBringsTextBack) {
    EditFixture f;
    f.type("hello");
    EXPECT_TRUE(f.editor()->isModified());
    EXPECT_TRUE(f.enabled("Zpet1"));
    // Clearing empties the editor and clears the modified flag, yet stays undoable.
    f.run("Vycistit1");
    EXPECT_EQ(f.editor()->wholeText(), "");
    EXPECT_FALSE(f.editor()->isModified());
    f.run("Zpet1");
    EXPECT_EQ(f.editor()->wholeText(), "hello");
    // After undo brings "hello" back, redo is enabled and empties the editor again.
    EXPECT_TRUE(f.enabled("Odvolatzpet1"));
    f.run("Odvolatzpet1");
    EXPECT_EQ(f.editor()->wholeText(), "");
}

TEST(SelectionCommands, SelectAllDeleteCopyPaste) {
    EditFixture f;
    f.setText("one two");
    f.run("Oznacitvse1");
    EXPECT_EQ(f.editor()->selLength(), 7);
    // Positions 3 to 6 of "one two" are " two".
    f.select(3, 4);
    f.form->updateCursorPos();
    f.run("Kopirovat1");
    EXPECT_EQ(QApplication::clipboard()->text(), " two");
    f.run("Vymazat1");
    EXPECT_EQ(f.editor()->wholeText(), "one");
    // Paste puts the copied " two" back at the caret where it was deleted.
    f.run("Vlozit1");
    EXPECT_EQ(f.editor()->wholeText(), "one two");
}

TEST(PasteSpecialCommand, PastesTheChosenFormAndOffersOnlyWhatTheClipboardHolds) {
    EditFixture f;
    f.setText("x");
    // The clipboard takes ownership of the mime data, so it is allocated and not deleted here.
    auto *data = new QMimeData;
    data->setData("text/rtf", "{\\rtf1\\ansi {\\b bold}}");
    data->setText("plain");
    QApplication::clipboard()->setMimeData(data);
    QList<PasteForm> offered;
    // The chooser records the forms offered and answers unformatted text, so only the plain text
    // is inserted at the caret.
    f.commands->setPasteChooser([&](QWidget *, const QList<PasteForm> &forms) -> std::optional<PasteForm> {
        offered = forms;
        return PasteForm::UnformattedText;
    });
    f.select(1, 0);
    f.run("Vlozitspecial1");
    // Only the forms the clipboard data allows are offered: two rich-text forms for the RTF and
    // one plain form for the text.
    EXPECT_EQ(offered, QList<PasteForm>({PasteForm::RichText, PasteForm::RichTextWithoutObjects,
                                         PasteForm::UnformattedText}));
    EXPECT_EQ(f.editor()->wholeText(), "xplain");

    f.commands->setPasteChooser([](QWidget *, const QList<PasteForm> &) { return std::optional(PasteForm::RichText); });
    f.run("Vlozitspecial1");
    EXPECT_EQ(f.editor()->wholeText(), "xplainbold");
    QTextCursor at(f.editor()->document());
    // "xplain" is 6 characters, so "bold" spans 6 to 9 and position 8 reads its second letter.
    at.setPosition(8);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);

    // An empty answer cancels the paste, leaving the text unchanged.
    f.commands->setPasteChooser([](QWidget *, const QList<PasteForm> &) { return std::optional<PasteForm>(); });
    f.run("Vlozitspecial1");
    EXPECT_EQ(f.editor()->wholeText(), "xplainbold");
}

// --- find and replace ---------------------------------------------------------------------

TEST(FindCommand, PreloadsTheSelectionOrKeepsThePreviousText) {
    EditFixture f;
    f.setText("abc def abc");
    f.select(0, 3);
    f.run("Najit1");
    FindDialog *d = f.search()->findDialogIfAny();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());
    // A selection becomes the dialog's search text.
    EXPECT_EQ(d->findText(), "abc");
    d->hide();
    f.select(5, 0);
    // With nothing selected, the existing dialog is reused and keeps its earlier search text.
    f.run("Najit1");
    EXPECT_EQ(f.search()->findDialogIfAny(), d);
    EXPECT_EQ(d->findText(), "abc");
    // The replace dialog opened first after it takes its search text.
    f.run("Nahradit1");
    // The replace dialog, opened here for the first time, starts from the same search text.
    EXPECT_EQ(f.search()->replaceDialogIfAny()->findText(), "abc");
}

TEST(FindCommand, FindsDownwardWithoutWrappingAround) {
    EditFixture f;
    f.setText("abc def abc");
    f.run("Najit1");
    FindDialog *d = f.search()->findDialogIfAny();
    d->setFindText("abc");
    d->findNextButton()->click();
    EXPECT_EQ(f.editor()->selStart(), 0);
    EXPECT_EQ(f.editor()->selLength(), 3);
    d->findNextButton()->click();
    EXPECT_EQ(f.editor()->selStart(), 8);
    EXPECT_EQ(f.editor()->selLength(), 3);
    EXPECT_TRUE(f.prompts.messages().isEmpty());
    // The search does not wrap from the last match: it warns in a message box and keeps the
    // selection.
    d->findNextButton()->click();  // from the last occurrence: not found, no wrap
    EXPECT_EQ(f.prompts.messages(), QStringList({f.warning("abc")}));
    EXPECT_EQ(f.prompts.shown().back().kind, "box");
    EXPECT_EQ(f.editor()->selStart(), 8);
    EXPECT_EQ(f.editor()->selLength(), 3);
    // Upward from there finds the first one.
    d->setOptions({false, false, false});
    d->findNextButton()->click();
    EXPECT_EQ(f.editor()->selStart(), 0);
}

TEST(FindNextCommand, DoesNothingBeforeASearchThenRepeatsTheLastOne) {
    EditFixture f;
    f.setText("Abc abc ABC");
    // Before any search there is nothing to repeat: no selection and no message.
    f.run("Najitdalsi1");
    EXPECT_EQ(f.editor()->selLength(), 0);
    EXPECT_TRUE(f.prompts.messages().isEmpty());
    f.run("Najit1");
    FindDialog *d = f.search()->findDialogIfAny();
    d->setFindText("ABC");
    // With these options only the upper-case "ABC" at 8 matches, which the repeat below depends
    // on.
    d->setOptions({true, true, false});
    d->findNextButton()->click();
    EXPECT_EQ(f.editor()->selStart(), 8);
    f.select(0, 0);
    // The repeat starts from the caret at 0 and still lands only on 8, so it reuses both text and
    // options, and the remembered dialog is the find dialog.
    f.run("Najitdalsi1");
    EXPECT_EQ(f.editor()->selStart(), 8);
    EXPECT_EQ(f.search()->remembered(), d);
}

TEST(FindCommand, DialogsBelongToTheirEditor) {
    EditFixture f;
    f.setText("one");
    f.run("Najit1");
    // QPointer becomes null when the dialog is destroyed, which shows whether the dialog lives and
    // dies with its tab.
    QPointer<FindDialog> first = f.search()->findDialogIfAny();
    f.run("Noveokno1");
    f.setText("two");
    f.run("Najit1");
    EXPECT_NE(f.search()->findDialogIfAny(), first.data());
    // Two "No" answers are queued, one for each close below, so neither tab asks to save.
    f.prompts.answerBox(MessageAnswer::No);  // don't save; the tab closes with its dialogs
    f.prompts.answerBox(MessageAnswer::No);
    f.run("Zavrit1");
    // Closing the second tab leaves the first tab's dialog alive; closing the first destroys it.
    EXPECT_TRUE(first);
    f.run("Zavrit1");
    EXPECT_FALSE(first);
}

TEST(FindCommand, DialogMovesOffTheFoundText) {
    EditFixture f;
    f.form->show();
    f.setText(QString("filler line\n").repeated(5) + "target here");
    f.run("Najit1");
    FindDialog *d = f.search()->findDialogIfAny();
    d->setFindText("target");
    QTextCursor c(f.editor()->document());
    c.setPosition(f.editor()->document()->toRawText().indexOf("target"));
    const QRect local = f.editor()->cursorRect(c);
    const QPoint textPoint = f.editor()->viewport()->mapToGlobal(local.center());
    // Places the dialog so that it covers the point where "target" is drawn.
    d->move(textPoint - QPoint(20, d->frameGeometry().height() / 2));
    ASSERT_TRUE(d->frameGeometry().contains(textPoint));
    d->findNextButton()->click();
    EXPECT_EQ(f.editor()->selText(), "target");
    // After finding the text the dialog moves off that point so the match stays visible.
    EXPECT_FALSE(d->frameGeometry().contains(textPoint));
}

TEST(ReplaceCommand, ReplacesTheMatchingSelectionThenFindsTheNext) {
    EditFixture f;
    f.setText("cat dog Cat");
    f.run("Nahradit1");
    FindDialog *d = f.search()->replaceDialogIfAny();
    d->setFindText("cat");
    d->setReplaceText("bird");
    // With no matching selection, Replace only finds the first "cat".
    d->replaceButton()->click();  // nothing selected: only finds
    EXPECT_EQ(f.editor()->wholeText(), "cat dog Cat");
    EXPECT_EQ(f.editor()->selStart(), 0);
    d->replaceButton()->click();
    EXPECT_EQ(f.editor()->wholeText(), "bird dog Cat");
    // The search ignores case, so after the first replacement it selects "Cat"; "bird dog " is 9
    // characters, so it starts at 9.
    EXPECT_EQ(f.editor()->selStart(), 9);
    EXPECT_EQ(f.editor()->selLength(), 3);
    d->replaceButton()->click();  // the last one; the search after it reports not found
    EXPECT_EQ(f.editor()->wholeText(), "bird dog bird");
    EXPECT_EQ(f.prompts.messages(), QStringList({f.warning("cat")}));
}

TEST(ReplaceCommand, ReplaceAllIsOneUndoStepAndWarnsOnceWhenNothingMatches) {
    EditFixture f;
    f.setText("a-b a-b\na-b xa-b");
    f.run("Nahradit1");
    FindDialog *d = f.search()->replaceDialogIfAny();
    d->setFindText("a-b");
    d->setReplaceText("ZZ");
    // With these options "xa-b" is left alone while the three other occurrences are replaced.
    d->setOptions({true, false, true});
    f.select(0, 0);
    d->replaceAllButton()->click();
    EXPECT_EQ(f.editor()->wholeText(), "ZZ ZZ\r\nZZ xa-b");
    EXPECT_TRUE(f.prompts.messages().isEmpty());
    EXPECT_TRUE(f.editor()->updatesEnabled());
    // In document positions the break counts as one, so "ZZ ZZ" (0 to 4), the break (5) and "ZZ"
    // (6 to 7) put the caret at 8.
    EXPECT_EQ(f.editor()->selStart(), 8);  // after the last replacement
    EXPECT_EQ(f.editor()->selLength(), 0);
    // A single undo step brings back every replacement at once.
    f.run("Zpet1");
    EXPECT_EQ(f.editor()->wholeText(), "a-b a-b\r\na-b xa-b");

    d->setFindText("nowhere");
    d->replaceAllButton()->click();
    // A replace-all that matches nothing warns exactly once and changes nothing.
    EXPECT_EQ(f.prompts.messages(), QStringList({f.warning("nowhere")}));
    EXPECT_EQ(f.editor()->wholeText(), "a-b a-b\r\na-b xa-b");
}

TEST(NotFoundWarning, UsesTheMessageTexts) {
    EditFixture f;
    // The not-found message is built from two message-table entries around the quoted search text,
    // so changing them changes the warning.
    f.form->messageTable().setText(2, "Word");
    f.form->messageTable().setText(3, "is missing.");
    f.commands->TextNotFound(*f.editor(), "abc");
    ASSERT_EQ(f.prompts.shown().size(), 1);
    EXPECT_EQ(f.prompts.shown()[0].text, "Word \"abc\" is missing.");
}

TEST(PasteSpecialForms, WithoutObjectsDropsPicturesBitmapInsertsOne) {
    EditFixture f;
    // Rich text holding a word, a picture and a word.
    QTextDocument source;
    QTextCursor s(&source);
    s.insertText("a");
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    s.insertImage(image);
    s.insertText("b");
    s.select(QTextCursor::Document);
    QMimeData data;
    // The clipboard data holds the RTF of the word, picture and word, plus the picture as image
    // data, but no plain text.
    data.setData("text/rtf", rtf::saveSelection(s));
    data.setImageData(image);

    struct Case {
        PasteForm form;
        QString raw;
    } cases[] = {
        {PasteForm::RichText, QStringLiteral("a\uFFFCb")},
        {PasteForm::RichTextWithoutObjects, QStringLiteral("ab")},
        {PasteForm::Bitmap, QStringLiteral("\uFFFC")},
    };
    // No unformatted form is offered because the data holds no plain text.
    EXPECT_EQ(pasteForms(data), QList<PasteForm>({PasteForm::RichText, PasteForm::RichTextWithoutObjects,
                                                  PasteForm::Bitmap}));
    for (const Case &c : cases) {
        // Each form pastes into an emptied editor, so the raw text shows only what that form
        // inserted; U+FFFC stands for a picture.
        f.setText("");
        pasteAs(*f.editor(), data, c.form);
        EXPECT_EQ(f.editor()->document()->toRawText(), c.raw) << pasteFormName(c.form).toStdString();
    }
    // Each form also has a description text shown for it.
    EXPECT_EQ(pasteFormResult(PasteForm::UnformattedText), "text without any formatting");
    EXPECT_EQ(pasteFormResult(PasteForm::Bitmap), "bitmap image");
}

TEST(FindCommand, DialogsSpeakTheInterfaceLanguageChosenWhileRunning) {
    EditFixture f;
    for (const char *file : {"gb.ini", "sk.ini"})
        QFile::copy(QStringLiteral(RU4_SOURCE_DIR "/data/jazyky/") + file, f.dir.file(QStringLiteral("jazyky/") + file));
    f.setText("text");
    const struct {
        const char *language, *findTitle, *findNext, *replaceAll, *cancel;
    } cases[] = {
        {"cesky1", "Najít", "Najít &další", "Nahradit &vše", "Storno"},
        {"Anglicky1", "Find", "&Find next", "Replace &all", "Cancel"},
        {"slovensky1", "Nájsť", "Nájsť ď&alšie", "Nahradiť &všetko", "Zrušiť"},
    };
    for (const auto &c : cases) {
        // Switching language while running must relabel the dialogs that open after the switch.
        f.run(c.language);
        f.run("Najit1");
        FindDialog *find = f.search()->findDialogIfAny();
        ASSERT_NE(find, nullptr);
        EXPECT_EQ(find->windowTitle(), QString::fromUtf8(c.findTitle)) << c.language;
        EXPECT_EQ(find->findNextButton()->text(), QString::fromUtf8(c.findNext)) << c.language;
        EXPECT_EQ(find->findChild<QPushButton *>("Cancel")->text(), QString::fromUtf8(c.cancel)) << c.language;
        f.run("Nahradit1");
        FindDialog *replace = f.search()->replaceDialogIfAny();
        ASSERT_NE(replace, nullptr);
        EXPECT_EQ(replace->replaceAllButton()->text(), QString::fromUtf8(c.replaceAll)) << c.language;
        // Both dialogs are closed so the next language check works on freshly labelled ones.
        find->close();
        replace->close();
    }
}
