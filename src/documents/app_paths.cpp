#include "documents/app_paths.h"

#include <QFileInfo>

namespace ru4 {

AppPaths AppPaths::beside(const QString &executablePath) {
    return AppPaths(QFileInfo(executablePath).absolutePath());
}

}  // namespace ru4
