// Feeds arbitrary bytes to the RTF reader, writes what it read and reads that again.

#include "platform/rtf/rtf.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Lives until the process ends; libFuzzer exits without unwinding.
    static int argc = 1;
    static char name[] = "rtf_fuzz";
    static char *argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QTextDocument doc;
    ru4::rtf::load(&doc, input);
    const QByteArray written = ru4::rtf::save(&doc);
    QTextDocument again;
    QTextCursor cursor(&again);
    ru4::rtf::insert(cursor, written);
    cursor.select(QTextCursor::Document);
    (void)ru4::rtf::saveSelection(cursor);
    if (!ru4::rtf::isRtf(written))
        std::abort();
    return 0;
}
