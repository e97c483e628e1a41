// Feeds arbitrary bytes to the compressed document reader (.ru4) and to the rich view
// document reader (.rvf) (see fuzz_entries.h).

#include "fuzz_entries.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    static int argc = 1;
    static char name[] = "document_fuzz";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const ru4::fuzz::DocumentOutcome outcome = ru4::fuzz::runDocument(data, size);
    if (!outcome.violation.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(outcome.violation));
        std::abort();
    }
    return 0;
}
