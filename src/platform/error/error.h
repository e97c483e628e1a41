#pragma once
// The error that platform operations throw (a file that cannot be opened, a stream that
// cannot be read, a conversion that fails). The command guard ends the command and shows its
// text in a message box; nothing else catches it broadly.
//
// An error of the program's own names its text by a key of error_texts.inc and carries the
// text's arguments (a file name, a number, a reason the system gave). Its text is made when it
// is shown: the windows look the key up in the chosen language (section "CHYBY"), with the
// Czech text as default; message() gives the English text, which the command-line tools show.
// An error made from a finished text (Error(QString)) shows that text as it stands.

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <concepts>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

namespace ru4 {

// The keys of the error texts, in the order of error_texts.inc.
enum class ErrorKey : int {
#define RU4_ERROR_TEXT(name, key, czech, english) name,
#include "platform/error/error_texts.inc"
#undef RU4_ERROR_TEXT
};

struct ErrorText {
    ErrorKey id;
    const char *key;      // the key in the language files' section "CHYBY"
    const char *czech;    // the built-in Czech text (UTF-8)
    const char *english;  // the English text (UTF-8)
};

inline constexpr ErrorText kErrorTexts[] = {
#define RU4_ERROR_TEXT(name, key, czech, english) {ErrorKey::name, key, czech, english},
#include "platform/error/error_texts.inc"
#undef RU4_ERROR_TEXT
};

inline std::span<const ErrorText> errorTexts() { return kErrorTexts; }
inline const ErrorText &errorText(ErrorKey key) { return kErrorTexts[static_cast<int>(key)]; }

// Puts the arguments into a text's places %1..%9 in one pass, so that an argument holding "%1"
// stays as it is. A place without an argument stays as written.
inline QString fillPlaces(const QString &text, const QStringList &arguments) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
            const int n = text[i + 1].unicode() - u'1';
            if (n < arguments.size()) {
                out += arguments[n];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

class Error;

// One argument of an error's text: a finished text, or an error of its own (the reason an
// operation failed), whose text is made in the same language as the sentence around it.
class ErrorArgument {
public:
    ErrorArgument() = default;
    ErrorArgument(const QString &text) : text_(text) {}  // NOLINT: arguments convert as they are written
    ErrorArgument(QLatin1String text) : text_(text) {}   // NOLINT
    ErrorArgument(QStringView text) : text_(text.toString()) {}  // NOLINT
    template <std::integral T>
    ErrorArgument(T number) : text_(QString::number(number)) {}  // NOLINT
    ErrorArgument(const Error &reason);  // NOLINT

    const QString &text() const { return text_; }  // the English text of a reason
    const Error *reason() const { return reason_.get(); }

private:
    QString text_;
    std::shared_ptr<const Error> reason_;
};

class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}

    template <class... Arguments>
    explicit Error(ErrorKey key, const Arguments &...arguments)
        : Error(key, std::vector<ErrorArgument>{ErrorArgument(arguments)...}) {}

    Error(ErrorKey key, std::vector<ErrorArgument> arguments)
        : std::runtime_error(english(key, arguments).toStdString()),
          message_(english(key, arguments)),
          key_(static_cast<int>(key)),
          arguments_(std::move(arguments)) {}

    // The English text.
    const QString &message() const { return message_; }

    bool hasKey() const { return key_ >= 0; }
    ErrorKey key() const { return static_cast<ErrorKey>(key_); }
    const std::vector<ErrorArgument> &arguments() const { return arguments_; }

    // The text in a language: textOf gives the text of a key (with its places), and is asked
    // again for every error given as an argument.
    template <class TextOf>
    QString textIn(const TextOf &textOf) const {
        if (!hasKey())
            return message_;
        QStringList filled;
        for (const ErrorArgument &a : arguments_)
            filled << (a.reason() ? a.reason()->textIn(textOf) : a.text());
        return fillPlaces(textOf(errorText(key())), filled);
    }

    // The built-in Czech text.
    QString czech() const {
        return textIn([](const ErrorText &t) { return QString::fromUtf8(t.czech); });
    }

private:
    static QString english(ErrorKey key, const std::vector<ErrorArgument> &arguments) {
        QStringList filled;
        for (const ErrorArgument &a : arguments)
            filled << a.text();
        return fillPlaces(QString::fromUtf8(errorText(key).english), filled);
    }

    QString message_;
    int key_ = -1;
    std::vector<ErrorArgument> arguments_;
};

inline ErrorArgument::ErrorArgument(const Error &reason)
    : text_(reason.message()), reason_(std::make_shared<const Error>(reason)) {}

}  // namespace ru4
