/*
 * Reads translated texts from an IniFile's language section, falling back to built-in defaults
 * when there is no file. applyWindowTexts walks a window's text table, finds each target by object
 * name, either the root itself or a descendant, and hands the text to setElementText. That
 * dispatches on the element's type, with index picking a column, item or button, and a negative
 * index meaning the element itself. With a MessageTable given, the window's messages are filled
 * the same way.
 */
#include "i18n/language.h"

#include "platform/inifile/inifile.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>

namespace ru4::i18n {

// A null source gives the built-in default; otherwise the default is handed to readString for the
// lookup.
QString languageText(const IniFile *source, const char *key, const char *defaultText) {
    const QString def = QString::fromUtf8(defaultText);
    if (!source)
        return def;
    return source->readString(QString::fromLatin1(kLanguageSection), QString::fromLatin1(key), def);
}

QString messageText(const IniFile *source, const char *key) { return languageText(source, key, messageDefault(key)); }

// Check order matters: the list, tree and table widgets are item views and must come before the
// generic view branch; a menu is a widget and must come before the window-title fallback.
void setElementText(QObject *element, int index, const QString &text) {
    if (auto *menu = qobject_cast<QMenu *>(element)) {
        menu->setTitle(text);
        return;
    }
    if (auto *action = qobject_cast<QAction *>(element)) {
        action->setText(text);
        action->setIconText(text);
        action->setToolTip(QString());  // a tool bar button's tip is its text in this language
        return;
    }
    if (auto *tree = qobject_cast<QTreeWidget *>(element)) {
        if (index >= 0 && tree->headerItem())
            tree->headerItem()->setText(index, text);
        return;
    }
    if (auto *table = qobject_cast<QTableWidget *>(element)) {
        if (index >= 0 && index < table->columnCount()) {
            // A missing header item is created first so the column title has somewhere to go.
            if (!table->horizontalHeaderItem(index))
                table->setHorizontalHeaderItem(index, new QTableWidgetItem);
            table->horizontalHeaderItem(index)->setText(text);
        }
        return;
    }
    if (auto *list = qobject_cast<QListWidget *>(element)) {
        if (index >= 0 && index < list->count())
            list->item(index)->setText(text);
        return;
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(element)) {
        // A list view over a model of its own: the model keeps the column titles.
        if (index >= 0 && view->model())
            view->model()->setHeaderData(index, Qt::Horizontal, text);
        return;
    }
    if (auto *group = qobject_cast<QGroupBox *>(element)) {
        if (index < 0) {
            group->setTitle(text);
        } else {
            // A radio group's items are its buttons in their order.
            const auto buttons = group->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
            if (index < buttons.size())
                buttons[index]->setText(text);
        }
        return;
    }
    if (auto *combo = qobject_cast<QComboBox *>(element)) {
        if (index >= 0 && index < combo->count())
            combo->setItemText(index, text);
        return;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(element)) {
        button->setText(text);
        return;
    }
    if (auto *label = qobject_cast<QLabel *>(element)) {
        label->setText(text);
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(element)) {
        edit->setText(text);
        return;
    }
    // Any other widget takes the text as its window title; non-widget objects are ignored.
    if (auto *widget = qobject_cast<QWidget *>(element))
        widget->setWindowTitle(text);
}

void applyWindowTexts(QObject *root, TextWindow window, const IniFile *source, MessageTable *messages) {
    for (const TextKey &key : windowTexts(window)) {
        const QString text = languageText(source, key.key, key.defaultText);
        for (const TextTarget &target : key.targets) {
            const QString name = QString::fromLatin1(target.name);
            // findChild searches recursively and takes the first match; a name that is not found
            // is skipped.
            QObject *element = root->objectName() == name ? root : root->findChild<QObject *>(name);
            if (element)
                setElementText(element, target.index, text + QString::fromUtf8(target.suffix));
        }
    }
    if (!messages)
        return;
    for (const int n : windowMessages(window)) {
        // The byte arrays are kept in named variables so their constData stays valid through the
        // languageText call.
        const QByteArray k = MessageTable::key(n).toLatin1();
        const QByteArray d = MessageTable::defaultText(n).toUtf8();
        messages->setText(n, languageText(source, k.constData(), d.constData()));
    }
}

}  // namespace ru4::i18n
