// Files an attacker could send: documents that unpack to far more than they weigh, and paths
// that name pipes or devices instead of files.

#include "documents/compressed_document.h"
#include "platform/error/error.h"
#include "platform/richview/rich_view.h"
#include "platform/richview/rvf_format.h"
#include "tools/backup_file.h"
#include "window_helpers.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

using namespace ru4;
using namespace ru4::test;

namespace {

// size zero bytes as one zlib stream, packed fast.
QByteArray packedZeros(qsizetype size) {
    z_stream zs{};
    deflateInit(&zs, 1);
    const QByteArray chunk(1 << 20, '\0');
    QByteArray out;
    char buffer[1 << 16];
    for (qsizetype left = size; left >= 0;) {
        const qsizetype n = std::min<qsizetype>(left, chunk.size());
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.constData()));
        zs.avail_in = uInt(n);
        left -= n;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            zs.next_out = reinterpret_cast<Bytef *>(buffer);
            zs.avail_out = sizeof buffer;
            deflate(&zs, flush);
            out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
        } while (zs.avail_out == 0);
        if (flush == Z_FINISH)
            break;
    }
    deflateEnd(&zs);
    return out;
}

QString lastMessage(const ScriptedPrompts &prompts) {
    return prompts.shown().isEmpty() ? QString() : prompts.shown().back().text;
}

}  // namespace

TEST(HostileDocuments, ACompressedDocumentThatUnpacksPastTheLimitIsRefusedWithAClearMessage) {
    const QByteArray bomb = packedZeros(rtf::kMaxDocumentBytes + (1 << 20));
    ASSERT_LT(bomb.size(), 2 << 20);
    EXPECT_THROW(DecompressStream(bomb), Error);
    // Within the limit the same kind of stream unpacks.
    EXPECT_EQ(DecompressStream(packedZeros(1 << 20)).size(), 1 << 20);

    MainWindowFixture f;
    f.start();
    const QString path = f.dir.write("bomb.ru4", bomb);
    static_cast<Workspace &>(*f.form).guard().run([&] { f.form->files().openHandedOverPath(path); });
    EXPECT_TRUE(lastMessage(f.prompts).contains("too large")) << lastMessage(f.prompts).toStdString();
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
        EXPECT_TRUE(lastMessage(f.prompts).contains("not a file")) << lastMessage(f.prompts).toStdString();
    }
    EXPECT_LT(timer.elapsed(), 60'000);
}
