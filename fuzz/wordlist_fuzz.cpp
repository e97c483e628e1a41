// Feeds arbitrary bytes to the word list reader (see wordlist_entry.h).

#include "wordlist_entry.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

// Never deleted: the application object must outlive every input, and libFuzzer exits without
// unwinding.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    static int argc = 1;
    static char name[] = "wordlist_fuzz";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    return 0;
}

// fromRawData wraps libFuzzer's buffer without copying; a nonempty result aborts the run so that
// libFuzzer keeps the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString violation =
        ru4::fuzz::runWordList(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!violation.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(violation));
        std::abort();
    }
    return 0;
}
