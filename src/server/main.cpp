// ru4-library: the library server of RU4 (see ru4-library --help and ru4-library(1)).
#include "server/server_commands.h"

#include <QCoreApplication>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ru4-library"));
    return ru4::server::runCommandLine(QCoreApplication::arguments().mid(1));
}
