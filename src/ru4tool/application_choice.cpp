#include "ru4tool/application_choice.h"

#include "documents/compressed_document.h"
#include "documents/document_kinds.h"
#include "documents/rtf_content.h"

#include <QFile>

#include <exception>

namespace ru4tool {

namespace {

// The picture kinds the reader draws as metafiles, searched in the RTF as the reader gets it
// (also from UTF-16).
bool rtfMayHoldMetafiles(const QByteArray &data) {
    const QByteArray rtf = ru4::rtfContent(data);
    const QByteArray &text = rtf.isEmpty() ? data : rtf;
    return text.contains("\\wmetafile") || text.contains("\\emfblip");
}

}  // namespace

bool mayHoldMetafilePictures(const QString &path) {
    switch (ru4::kindOf(path)) {
    case ru4::DocumentKind::PlainText:
    case ru4::DocumentKind::Bundle:
        return false;
    case ru4::DocumentKind::RichView:
        return true;
    case ru4::DocumentKind::Rtf:
    case ru4::DocumentKind::Compressed:
        break;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;  // the command reports that it cannot read it
    const QByteArray data = file.readAll();
    if (ru4::kindOf(path) == ru4::DocumentKind::Rtf)
        return rtfMayHoldMetafiles(data);
    try {
        return rtfMayHoldMetafiles(ru4::DecompressStream(data));
    } catch (const std::exception &) {
        return false;  // no document: the command reports it
    }
}

bool needsGuiApplication(const Command &command, const QStringList &args) {
    if (command.gui)
        return true;
    // convert IN OUT: the reader draws metafile pictures as it loads IN.
    if (command.name == QLatin1String("convert")) {
        for (const QString &arg : args)
            if (!arg.startsWith(u'-'))
                return mayHoldMetafilePictures(arg);
    }
    return false;
}

}  // namespace ru4tool
