// Every caption of the main window and its tool windows comes from the language file, and every
// key the windows read is one of the program's list of keys.
#include "i18n/language_keys.h"
#include "main_window_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace ru4::test {
namespace {

// A language file that gives every key the text "@key".
QByteArray keysAsTexts() {
    QByteArray all;
    QString section;
    for (const i18n::LanguageKey &k : i18n::languageKeys()) {
        if (section != QLatin1String(k.section)) {
            section = QString::fromLatin1(k.section);
            all += '[' + section.toLatin1() + "]\r\n";
        }
        all += QByteArray(k.key) + "=@" + QByteArray(k.key) + "\r\n";
    }
    return all;
}

bool inStatusBar(const QObject *o) {
    for (; o; o = o->parent())
        if (qobject_cast<const QStatusBar *>(o))
            return true;
    return false;
}

TEST(LanguageCoverage, NoWindowShowsAWordOfItsOwn) {
    MainWindowFixture f;
    f.writeLanguage(QStringLiteral("keys.ini"), keysAsTexts());
    f.writeSettings("[NASTAVENI]\r\njazyk=keys.ini\r\n");
    i18n::recordUnlistedKeys(true);
    f.start();

    // Texts that are no words of a language: the program's name and version, file formats,
    // measures.
    const QStringList neutral = {"RU4 0.873", "DOC,DOCX,DOCM", "CPU", "RAM"};
    static const QRegularExpression word(QStringLiteral("[^\\W\\d_]{2,}"));
    QStringList own;
    const auto check = [&](const QWidget *top, const QObject *o, QString text) {
        text.remove(u'&');
        text = text.trimmed();
        if (text.startsWith(u'@') || neutral.contains(text) || !text.contains(word) || inStatusBar(o))
            return;
        own << top->objectName() + u'/' + o->objectName() + QStringLiteral(": ") + text;
    };
    for (const QWidget *top : QApplication::topLevelWidgets()) {
        check(top, top, top->windowTitle());
        for (const auto *b : top->findChildren<QAbstractButton *>())
            check(top, b, b->text());
        for (const auto *l : top->findChildren<QLabel *>())
            check(top, l, l->text());
        for (const auto *g : top->findChildren<QGroupBox *>())
            check(top, g, g->title());
        for (const auto *m : top->findChildren<QMenu *>())
            check(top, m, m->title());
        for (const auto *a : top->findChildren<QAction *>())
            if (!a->isSeparator())
                check(top, a, a->text());
    }
    own.removeDuplicates();
    EXPECT_TRUE(own.isEmpty()) << own.join(u'\n').toStdString();
    EXPECT_TRUE(i18n::unlistedKeysRead().isEmpty()) << i18n::unlistedKeysRead().join(u' ').toStdString();
    i18n::recordUnlistedKeys(false);
    f.shutDown();
}

}  // namespace
}  // namespace ru4::test
