// RU4: a tabbed rich-text word processor and text editor.
#include "app/main_window.h"
#include "platform/prompts/qt_prompts.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("RU4"));
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/ru4.svg")));

    ru4::QtPrompts prompts{QString::fromLatin1(ru4::kProgramCaption)};
    ru4::TForm1::Options options{ru4::AppPaths::beside(QCoreApplication::applicationFilePath()), &prompts, nullptr,
                                 app.arguments().mid(1)};
    ru4::TForm1 form(std::move(options));
    form.show();
    form.FormCreate();
    return app.exec();
}
