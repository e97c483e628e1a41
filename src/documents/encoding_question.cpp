/*
 * Asks whether to write UTF-8 where Windows-1250 cannot hold a text. Its question and button texts
 * come from the language source, applied to named actions on a temporary object.
 */
#include "documents/encoding_question.h"

#include "documents/workspace.h"
#include "i18n/language.h"
#include "i18n/window_texts.h"
#include "platform/prompts/prompts.h"

#include <QAction>
#include <QObject>

namespace ru4 {

bool askWriteUtf8Instead(Workspace &workspace) {
    // The actions are children of this stack object, so they are deleted when the function
    // returns.
    QObject texts;
    texts.setObjectName(QStringLiteral("EncodingQuestionTexts"));
    QAction *question = new QAction(&texts);
    question->setObjectName(QStringLiteral("EncodingQuestion"));
    QAction *yes = new QAction(&texts);
    yes->setObjectName(QStringLiteral("EncodingYes"));
    QAction *cancel = new QAction(&texts);
    cancel->setObjectName(QStringLiteral("EncodingCancel"));
    i18n::applyWindowTexts(&texts, i18n::TextWindow::EncodingQuestion, workspace.languageSource());
    // Only Yes gives true; Cancel, or closing the box, gives false.
    return workspace.prompts().askYesCancel(workspace.window(), workspace.caption(), question->text(),
                                            {yes->text(), cancel->text()}) == MessageAnswer::Yes;
}

}  // namespace ru4
