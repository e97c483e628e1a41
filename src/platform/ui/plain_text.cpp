#include "platform/ui/plain_text.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTextDocument>

namespace ru4::ui {

namespace {

class PlainTextLabels : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Polish comes before a widget is first shown; a label created and filled later gets
        // its format then, before any text of it is laid out on the screen.
        if (event->type() == QEvent::Polish) {
            if (auto *label = qobject_cast<QLabel *>(watched);
                label && !label->property("ru4RichText").toBool() && label->textFormat() != Qt::PlainText)
                label->setTextFormat(Qt::PlainText);
        }
        return false;
    }
};

}  // namespace

void showLabelsAsPlainText() {
    static PlainTextLabels *filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new PlainTextLabels(qApp);
    qApp->installEventFilter(filter);
}

QString plainToolTip(const QString &text) {
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace ru4::ui
