#pragma once
// The numbered message texts (0-100) that the program shows besides window captions: status
// bar parts, the new-document title, warnings and the tools' messages. Every entry starts at
// its built-in Czech default; applying a language replaces them.

#include <QString>
#include <array>

namespace ru4::i18n {

class MessageTable {
public:
    static constexpr int kSize = 101;

    MessageTable();

    const QString &text(int number) const;  // empty for numbers outside 0..100
    void setText(int number, const QString &text);

    static QString defaultText(int number);
    static QString key(int number) { return QStringLiteral("zprava%1").arg(number); }

private:
    std::array<QString, kSize> texts_;
};

}  // namespace ru4::i18n
