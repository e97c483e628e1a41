#pragma once
// Which Qt application a command of ru4tool runs in. A GUI application (on the offscreen
// platform) loads the platform and its fonts, which costs more than most commands take; it is
// made only for commands that lay out or draw text, and for a conversion whose document holds
// a metafile picture, which the reader draws, text and all, when it loads the document.

#include "ru4tool/commands.h"

#include <QString>
#include <QStringList>

namespace ru4tool {

bool needsGuiApplication(const Command &command, const QStringList &args);

// Whether the document at path (by its kind) may hold a metafile picture. Plain text never
// does; RTF is searched for the picture kinds; a document that cannot be searched may.
bool mayHoldMetafilePictures(const QString &path);

}  // namespace ru4tool
