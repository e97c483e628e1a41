#pragma once
// Links come from documents, so they are outside input. A link is classified once, and then
// opened as exactly what it was classified as: a web, mail or news address goes to the desktop's
// opener as that address; a local file only when it is a document, never a program, a script, a
// desktop entry or an archive of a program; anything else is refused.

#include <QByteArray>
#include <QString>

namespace ru4 {

struct ClassifiedLink {
    enum class Kind { Refused, Web, LocalFile };
    Kind kind = Kind::Refused;
    QString target;  // the address (encoded) or the absolute local path to open
};

ClassifiedLink classifyLink(const QString &link);

// Whether a local file may be handed to the desktop's opener from a click in a document.
bool isOpenableLocalFile(const QString &path);

// Whether a file of that name and content (its start is enough) is a program, a script, a
// desktop entry or an archive of a program: by extension, by type and by its first bytes.
bool isProgramKind(const QString &fileName, const QByteArray &contents);

// Whether scheme (any letter case) names an address the desktop opens: web, mail or news.
bool isAddressScheme(const QString &scheme);

}  // namespace ru4
