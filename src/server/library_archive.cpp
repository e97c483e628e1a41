#include "server/library_archive.h"

#include "server/library_store.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace ru4::server {

namespace {

constexpr char kMagic[] = "RU4-LIBRARY-ARCHIVE\n";
constexpr quint32 kVersion = 1;

const char *const kTables[] = {"writers", "styles", "works", "users", "downloads"};

QList<QVariantList> *table(LibraryStore::Rows &rows, int i) {
    QList<QVariantList> *tables[] = {&rows.writers, &rows.styles, &rows.works, &rows.users, &rows.downloads};
    return tables[i];
}

QByteArray rowsToJson(LibraryStore::Rows &rows) {
    QJsonObject o;
    for (int i = 0; i < 5; ++i) {
        QJsonArray list;
        for (const QVariantList &r : *table(rows, i))
            list.append(QJsonArray::fromVariantList(r));
        o[QString::fromLatin1(kTables[i])] = list;
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

LibraryStore::Rows rowsFromJson(const QByteArray &json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw Error(QStringLiteral("The archive's rows cannot be read."));
    LibraryStore::Rows rows;
    for (int i = 0; i < 5; ++i)
        for (const QJsonValue &r : doc.object()[QString::fromLatin1(kTables[i])].toArray())
            table(rows, i)->append(r.toArray().toVariantList());
    return rows;
}

}  // namespace

ArchiveCounts exportLibrary(LibraryStore &store, const QString &worksDir, const QString &path) {
    LibraryStore::Rows rows = store.allRows();
    QStringList ready;
    for (const QVariantList &w : rows.works)
        if (w.value(5).toInt() == 1 && QFile::exists(QDir(worksDir).filePath(w.value(0).toString() + QStringLiteral(".ru4"))))
            ready << w.value(0).toString();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("\"%1\" cannot be written: %2").arg(path, out.errorString()));
    out.write(kMagic);
    QDataStream stream(&out);
    stream.setVersion(QDataStream::Qt_6_4);
    stream << kVersion << rowsToJson(rows) << quint32(ready.size());
    for (const QString &id : ready) {
        QFile f(QDir(worksDir).filePath(id + QStringLiteral(".ru4")));
        if (!f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("The work file \"%1\" cannot be read.").arg(f.fileName()));
        stream << id << f.readAll();
    }
    if (stream.status() != QDataStream::Ok || !out.commit())
        throw Error(QStringLiteral("\"%1\" cannot be written: %2").arg(path, out.errorString()));
    return {rows.works.size(), ready.size(), rows.users.size()};
}

ArchiveCounts importLibrary(LibraryStore &store, const QString &worksDir, const QString &path) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("\"%1\" cannot be read: %2").arg(path, in.errorString()));
    if (in.read(qstrlen(kMagic)) != kMagic)
        throw Error(QStringLiteral("\"%1\" is not a library archive.").arg(path));
    QDataStream stream(&in);
    stream.setVersion(QDataStream::Qt_6_4);
    quint32 version = 0, fileCount = 0;
    QByteArray json;
    stream >> version;
    if (version != kVersion)
        throw Error(QStringLiteral("\"%1\" is a library archive of version %2, which this server does not read.").arg(path).arg(version));
    stream >> json >> fileCount;
    if (stream.status() != QDataStream::Ok)
        throw Error(QStringLiteral("\"%1\" is not whole.").arg(path));
    const LibraryStore::Rows rows = rowsFromJson(json);
    QSet<QString> workIds;
    for (const QVariantList &w : rows.works)
        workIds.insert(w.value(0).toString());
    if (!store.isEmpty())
        throw Error(QStringLiteral("The library %1 is not empty; an archive is read only into an empty one.").arg(store.description()));

    QDir().mkpath(worksDir);
    QStringList written;
    auto undo = [&written] {
        for (const QString &f : written)
            QFile::remove(f);
    };
    try {
        for (quint32 i = 0; i < fileCount; ++i) {
            QString id;
            QByteArray bytes;
            stream >> id >> bytes;
            if (stream.status() != QDataStream::Ok)
                throw Error(QStringLiteral("\"%1\" is not whole.").arg(path));
            if (!LibraryStore::isWorkId(id) || !workIds.contains(id))
                throw Error(QStringLiteral("\"%1\" holds a file for no work of its rows.").arg(path));
            const QString target = QDir(worksDir).filePath(id + QStringLiteral(".ru4"));
            QSaveFile out(target);
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
                throw Error(QStringLiteral("\"%1\" cannot be written: %2").arg(target, out.errorString()));
            written << target;
        }
        store.importRows(rows);
    } catch (...) {
        undo();
        throw;
    }
    return {rows.works.size(), written.size(), rows.users.size()};
}

}  // namespace ru4::server
