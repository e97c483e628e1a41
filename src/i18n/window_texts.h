#pragma once
// The interface texts of every window: for each language-file key, the elements it sets and
// the built-in Czech default used when the language file or the key is missing.

#include <span>

namespace ru4::i18n {

// One element that a key sets. `name` is the element's objectName inside its window.
// index >= 0 addresses an item of a list-like element (a column of a file list, an item of a
// radio group); suffix is appended to the text (the half-size preview item ends in " 50%").
struct TextTarget {
    const char *name;
    int index = -1;
    const char *suffix = "";
};

struct TextKey {
    const char *key;           // language-file key, in section "NASTAVENI"
    const char *defaultText;   // built-in Czech default (UTF-8 in the source)
    std::span<const TextTarget> targets;
};

// The windows that have texts of their own, in the order the program applies them.
enum class TextWindow {
    Main,             // TForm1, applied by jazyky
    Encryption,       // TForm2, jazyky2
    SystemUtilities,  // TForm3, jazyky3
    WordCheck,        // TForm4, jazyky4
    OnlineLibrary,    // TForm5, jazyky5
    PrintPreview,     // TForm6, jazyky6
    FileFinder,       // TForm7, jazyky7
    Spelling,         // TForm9, jazyky9
    InsertTable,      // TForm10, jazyky10
    ParagraphDialog,  // TParaFormatDlg, read at each creation
    TabStopsDialog,   // TTabsForm, read at each creation
    FontDialog,       // CharFontDialog, read at each creation
    SearchDialogs,    // FindDialog and ReplaceDialog, read each time they are shown
    CloseQuestion,    // the question before an unsaved document closes
    EncodingQuestion, // the question before text that Windows-1250 cannot hold is written
    CharacterMap,     // TForm8: its title
    Calculator,       // the calculator dialog: its title and button
    InsertObject,     // the insert object dialog
    ObjectProperties, // the object information dialog
};

// The keys of a window in the order they are applied.
std::span<const TextKey> windowTexts(TextWindow window);

// The message-table entries that applying a window's language fills ("zprava" + number).
std::span<const int> windowMessages(TextWindow window);

// Messages read from the language file when they are shown (no element is set; targets are
// empty): the key and its built-in Czech default.
std::span<const TextKey> messageKeys();
// The default of a message key; the key itself when it is not one.
const char *messageDefault(const char *key);

}  // namespace ru4::i18n
