// A small program around the single-instance layer, started by the tests as real processes.
//
//   instance_helper <runtime folder> [path pieces...]
//
// The first copy prints "first" and then "received <path>" for every hand-off, until killed.
// A later copy hands its joined pieces over and prints "handed" or "lost" before it ends with 0.
#include "platform/instance/hand_over_server.h"
#include "platform/instance/single_instance.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv) {
    if (argc < 2)
        return 2;
    QStringList pieces;
    for (int i = 2; i < argc; ++i)
        pieces << QFile::decodeName(argv[i]);
    ru4::instance::SingleInstance instance(QStringLiteral("RU4"), QFile::decodeName(argv[1]));
    if (!instance.claim([&] { return pieces.join(u' '); })) {
        std::printf("%s\n", instance.result() == ru4::instance::HandOverResult::Handled ? "handed" : "lost");
        return 0;
    }
    QCoreApplication app(argc, argv);
    ru4::instance::HandOverServer server([](const QString &path) {
        std::printf("received %s\n", QFile::encodeName(path).constData());
        std::fflush(stdout);
    });
    if (!server.listen(instance.serverPath()))
        return 3;
    std::printf("first\n");
    std::fflush(stdout);
    return app.exec();
}
