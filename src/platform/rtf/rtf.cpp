#include "platform/rtf/rtf.h"

#include "platform/codepage/codepage.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

// Interim engine: plain text both ways until the RTF reader and writer are in place.
namespace ru4::rtf {

bool isRtf(const QByteArray &data) {
    qsizetype i = 0;
    while (i < data.size() && static_cast<unsigned char>(data[i]) <= ' ')
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

static QString plainFrom(const QByteArray &data) {
    QString text = codepage::fromAnsi(data);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void load(QTextDocument *document, const QByteArray &data) { document->setPlainText(plainFrom(data)); }

void insert(QTextCursor &cursor, const QByteArray &data) { cursor.insertText(plainFrom(data)); }

static QByteArray plainTo(QString text) {
    text.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return codepage::toAnsi(text);
}

QByteArray save(const QTextDocument *document) { return plainTo(document->toPlainText()); }

QByteArray saveSelection(const QTextCursor &cursor) { return plainTo(cursor.selectedText()); }

}  // namespace ru4::rtf
