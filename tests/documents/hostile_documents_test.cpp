// Files an attacker could send: documents that unpack to far more than they weigh, and paths
// that name pipes or devices instead of files.

#include "documents/compressed_document.h"
#include "platform/error/error.h"
#include "platform/richview/rich_view.h"
#include "platform/richview/rvf_format.h"
#include "archive/backup_file.h"
#include "window_helpers.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

using namespace ru4;
using namespace ru4::test;

namespace {

// A zlib stream of at least size zero bytes, made without packing them all: after a full flush
// each megabyte of zeros packs to the same bytes, which are repeated. The stream has no end
// (a reader stops at its limit long before it would need one).
QByteArray packedZeros(qsizetype size) {
    z_stream zs{};
    deflateInit(&zs, 9);
    QByteArray chunk(1 << 20, '\0');
    char buffer[1 << 16];
    auto pack = [&] {
        zs.next_in = reinterpret_cast<Bytef *>(chunk.data());
        zs.avail_in = uInt(chunk.size());
        QByteArray out;
        do {
            zs.next_out = reinterpret_cast<Bytef *>(buffer);
            zs.avail_out = sizeof buffer;
            deflate(&zs, Z_FULL_FLUSH);
            out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
        } while (zs.avail_out == 0);
        return out;
    };
    QByteArray stream = pack();  // the header and the first megabyte
    const QByteArray repeated = pack();
    deflateEnd(&zs);
    for (qsizetype done = 2 * chunk.size(); done < size + chunk.size(); done += chunk.size())
        stream += repeated;
    return stream;
}

QString lastMessage(const ScriptedPrompts &prompts) {
    return prompts.shown().isEmpty() ? QString() : prompts.shown().back().text;
}

}  // namespace

TEST(HostileDocuments, ACompressedDocumentThatUnpacksPastTheLimitIsRefusedWithAClearMessage) {
    const QByteArray bomb = packedZeros(rtf::kMaxDocumentBytes + (1 << 20));
    ASSERT_LT(bomb.size(), 2 << 20);
    EXPECT_THROW(DecompressStream(bomb), Error);
    // Within the limit a stream unpacks.
    EXPECT_EQ(DecompressStream(CompressStream(QByteArray(3 << 20, '\0'))).size(), 3 << 20);

    MainWindowFixture f;
    f.start();
    const QString path = f.dir.write("bomb.ru4", bomb);
    static_cast<Workspace &>(*f.form).guard().run([&] { f.form->files().openHandedOverPath(path); });
    EXPECT_TRUE(lastMessage(f.prompts).contains(QString::fromUtf8("je příliš velký k otevření")))
        << lastMessage(f.prompts).toStdString();
    ASSERT_NE(f.editor(), nullptr);
    EXPECT_TRUE(f.editor()->wholeText().isEmpty());
}

TEST(HostileDocuments, ARichViewDocumentClaimingMoreThanTheLimitIsRefusedBeforeUnpacking) {
    QByteArray file = rvf::encode("{\\rtf1 small}");
    const quint32 claimed = quint32(rtf::kMaxDocumentBytes + 1);
    for (int i = 0; i < 4; ++i)
        file[12 + i] = char((claimed >> (8 * i)) & 0xff);  // the unpacked length in the header
    const rvf::Decoded decoded = rvf::decode(file);
    EXPECT_FALSE(decoded.rtf.has_value());
    EXPECT_TRUE(decoded.problem.contains("larger")) << decoded.problem.toStdString();
}

TEST(HostileDocuments, PipesAndDevicesAreRefusedWithoutWaiting) {
    TempFolder dir;
    const QString fifo = dir.file("pipe.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString fifoBundle = dir.file("bundle.qvz");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifoBundle).constData(), 0600), 0);
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : {fifo, QStringLiteral("/dev/zero")}) {
        try {
            readWholeFile(path);
            ADD_FAILURE() << "read " << path.toStdString();
        } catch (const Error &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path.endsWith("txt") ? "pipe" : "device")) << e.what();
        }
        RichViewEdit view;
        EXPECT_FALSE(view.LoadRVF(path));
    }
    TBackupFile bundle;
    EXPECT_FALSE(bundle.RestoreFiles(fifoBundle, dir.file("out")));

    // A handed-over device or pipe shows the error and leaves the window as it was.
    MainWindowFixture f;
    f.start();
    for (const QString &path : {fifo, QStringLiteral("/dev/zero")}) {
        f.prompts.clear();
        static_cast<Workspace &>(*f.form).guard().run([&] { f.form->files().openHandedOverPath(path); });
        EXPECT_TRUE(lastMessage(f.prompts).contains(QString::fromUtf8(", ne soubor."))) << lastMessage(f.prompts).toStdString();
    }
    EXPECT_LT(timer.elapsed(), 60'000);
}
