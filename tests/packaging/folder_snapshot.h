#pragma once
// Every file and folder below a folder with its size, time and content, to show that a run
// left the folder exactly as it was; and readable QStrings in failures.

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <ostream>

QT_BEGIN_NAMESPACE
// Readable texts in test failures.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace ru4::test {

inline QMap<QString, QString> folderSnapshot(const QString &root) {
    QMap<QString, QString> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString state = info.isDir() ? QStringLiteral("folder") : QString::number(info.size());
        state += u' ' + QString::number(info.lastModified().toMSecsSinceEpoch());
        if (info.isFile()) {
            QFile file(info.filePath());
            if (file.open(QIODevice::ReadOnly))
                state += u' ' + QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
        }
        entries.insert(info.filePath().mid(root.size() + 1), state);
    }
    return entries;
}

}  // namespace ru4::test
