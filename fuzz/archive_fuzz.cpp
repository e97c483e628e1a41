// Feeds arbitrary bytes to the tab bundle reader as a bundle of one or more volumes: the file
// list, then a restore into a temporary folder (see fuzz_entries.h).

#include "fuzz_entries.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Lives until the process ends; libFuzzer exits without unwinding.
    static int argc = 1;
    static char name[] = "archive_fuzz";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const ru4::fuzz::ArchiveOutcome outcome = ru4::fuzz::runArchive(data, size);
    if (!outcome.violation.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(outcome.violation));
        std::abort();
    }
    return 0;
}
