#include "i18n/qt_translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace ru4::i18n {

QString qtLanguageOf(const QString &languageFileName) {
    const QString base = QFileInfo(languageFileName).completeBaseName().toLower();
    if (base == QLatin1String("cz"))
        return QStringLiteral("cs");
    if (base == QLatin1String("gb") || base == QLatin1String("us"))
        return QStringLiteral("en");
    return base;
}

bool installQtTranslation(const QString &languageFileName) {
    static std::unique_ptr<QTranslator> current;
    if (current) {
        QCoreApplication::removeTranslator(current.get());
        current.reset();
    }
    const QString language = qtLanguageOf(languageFileName);
    if (language.isEmpty() || language == QLatin1String("en"))
        return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    current = std::move(translator);
    return true;
}

}  // namespace ru4::i18n
