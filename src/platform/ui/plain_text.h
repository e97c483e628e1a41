#pragma once
// Texts shown in labels, message boxes and tool tips come from files, paths, language files,
// the network and the user. Qt takes a text that looks like markup as rich text (and loads the
// pictures it names); the program shows every such text as it stands.

#include <QString>

namespace ru4::ui {

// Makes every label of the application show its text as plain text, from the moment it is
// first shown (message boxes and tool windows included). A label that is meant to show markup
// says so with the dynamic property "ru4RichText" set to true. Safe to call more than once.
void showLabelsAsPlainText();

// A tool tip that shows text literally: Qt has no plain-text tool tips, so text that could be
// taken for markup is escaped into a rich text that displays it as it stands.
QString plainToolTip(const QString &text);

}  // namespace ru4::ui
