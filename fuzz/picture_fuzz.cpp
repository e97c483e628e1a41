// Feeds arbitrary bytes to the metafile reader (as WMF, EMF or whatever they are) and draws
// them small, so that every record path runs:
//   picture_fuzz -max_total_time=600 <work-corpus> fuzz/corpus/picture

#include "platform/picture/metafile.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "picture_fuzz";
    static char *argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 256 * 1024)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QImage image = ru4::picture::metafileToImage(input, QSize(64, 48));
    // What is recognised as a metafile is drawn; nothing else is.
    if (image.isNull() != !ru4::picture::inspectMetafile(input).has_value())
        std::abort();
    return 0;
}
