// The object and calculator dialogs speak the language chosen for the interface, and nothing the
// program reads from a language file is missing from the list of its keys.
#include "i18n/language_keys.h"
#include "inserting/insert_calculator.h"
#include "inserting/insert_object.h"
#include "inserting_fixture.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace ru4::test {
namespace {

// Finds the child by object name and reads its text the way its widget type shows it: a button's
// or label's text, or a list's first entry. Anything else, including no child by that name, comes
// back as a "<no name>" marker, so a missing widget shows up as a wrong entry in the compared list
// instead of stopping the test.
QString textOf(QWidget *dialog, const char *name) {
    QObject *o = dialog->findChild<QObject *>(QString::fromLatin1(name));
    if (auto *b = qobject_cast<QAbstractButton *>(o))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(o))
        return l->text();
    if (auto *list = qobject_cast<QListWidget *>(o))
        return list->item(0)->text();
    return QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// One row per interface language. Each list is compared whole, in the order of its field's
// comment, with the texts gathered from the running dialogs.
struct Expected {
    const char *language;  // a shipped file, or "" for the built-in texts
    QStringList insertObject;      // title, CreateNew, TypeLabel, ObjectTypes[0], Browse, DisplayAsIcon, Result
    QStringList properties;        // title, NameLabel, SizeField, OpenBtn, SaveBtn
    QStringList calculator;        // title, OKBtn, the display after 1/0
};

TEST(InsertTexts, ObjectAndCalculatorDialogsSpeakTheInterfaceLanguage) {
    // The "29 bytes" in both rows is the length of the report.pdf written below: "%PDF-1.4" is 8
    // characters and " not much of a report" is 21, so 8 + 21 = 29.
    const Expected cases[] = {
        {"gb.ini",
         {"Insert Object", "Create &New", "Object &Type:", "Picture", "&Browse...", "&Display As Icon",
          "Inserts a new, blank picture."},
         {"report.pdf Properties", "Name:", "29 bytes", "&Open", "&Save Copy..."},
         {QString::fromUtf8("Calculator — RU4 0.873"), "OK", "Error"}},
        {"",
         {QString::fromUtf8("Vložit objekt"), QString::fromUtf8("Vytvořit &nový"), "&Typ objektu:",
          QString::fromUtf8("Obrázek"), QString::fromUtf8("&Procházet..."), "Zobrazit jako &ikonu",
          QString::fromUtf8("Vloží nový prázdný obrázek.")},
         {"Vlastnosti objektu report.pdf", QString::fromUtf8("Název:"), QString::fromUtf8("29 bajtů"),
          QString::fromUtf8("&Otevřít"), QString::fromUtf8("&Uložit kopii...")},
         {QString::fromUtf8("Kalkulačka — RU4 0.873"), "OK", "Chyba"}},
    };
    for (const Expected &c : cases) {
        SCOPED_TRACE(c.language);
        // Recording starts before the fixture and its window exist, so keys read while the main
        // window starts up are checked as well.
        i18n::recordUnlistedKeys(true);
        InsertingFixture f;
        // Only a shipped file is copied into the fixture's jazyky folder and named by jazyk. The
        // built-in case keeps the settings written by the fixture's constructor, which name no
        // language.
        if (*c.language) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(RU4_SOURCE_DIR "/data/jazyky/") + QLatin1String(c.language),
                                    f.dir.file(QStringLiteral("jazyky/") + QLatin1String(c.language))));
            f.writeSettings("[NASTAVENI]\r\nokno=0\r\njazyk=" + QByteArray(c.language) + "\r\n");
        }
        // The copied file and the settings are in place before open() starts the window and makes
        // the document holding "abc XYZ" with "XYZ" selected.
        f.open();

        QStringList insertObject;
        const QString source = f.dir.write(QStringLiteral("report.pdf"), "%PDF-1.4 not much of a report");
        // A failed ASSERT inside the work lambda returns only from the lambda. withModal then
        // closes the dialog if it is still visible, so the modal loop ends either way.
        ASSERT_TRUE(InsertingFixture::withModal([&] { click(f.item("Objekt1")); }, [&](QWidget *w) {
            auto *dialog = qobject_cast<TInsertObjectDialog *>(w);
            ASSERT_TRUE(dialog);
            insertObject << w->windowTitle();
            for (const char *name : {"CreateNew", "TypeLabel", "ObjectTypes", "Browse", "DisplayAsIcon", "Result"})
                insertObject << textOf(w, name);
            dialog->createFromFile()->setChecked(true);
            dialog->fileField()->setText(source);
            dialog->okButton()->click();
        }));
        EXPECT_EQ(insertObject, c.insertObject) << insertObject.join(u'|').toStdString();

        QStringList properties;
        // The properties dialog expects report.pdf and its 29 bytes, so this one-character
        // selection at 4, just after "abc ", has to cover the object embedded above.
        f.editor()->setSelStart(4);
        f.editor()->setSelLength(1);
        ASSERT_TRUE(InsertingFixture::withModal([&] { click(f.item("Infooobjektu1")); }, [&](QWidget *w) {
            properties << w->windowTitle();
            for (const char *name : {"NameLabel", "SizeField", "OpenBtn", "SaveBtn"})
                properties << textOf(w, name);
            qobject_cast<QDialog *>(w)->reject();
        }));
        EXPECT_EQ(properties, c.properties) << properties.join(u'|').toStdString();

        QStringList calculator;
        ASSERT_TRUE(InsertingFixture::withModal([&] { click(f.item("Kalkulacka1")); }, [&](QWidget *w) {
            auto *calc = qobject_cast<TCalculatorDialog *>(w);
            ASSERT_TRUE(calc);
            calculator << w->windowTitle() << textOf(w, "OKBtn");
            calc->button(QStringLiteral("1/x"))->click();  // of 0
            // The display is read right after taking the reciprocal of zero, so it must show the
            // language's error word, not a number.
            calculator << calc->displayLabel()->text();
            calc->reject();
        }));
        EXPECT_EQ(calculator, c.calculator) << calculator.join(u'|').toStdString();

        // Every key read meanwhile, by the main window, its tool windows and these dialogs, is a
        // key of the list that ru4tool lang-check and the translators go by.
        EXPECT_TRUE(i18n::unlistedKeysRead().isEmpty()) << i18n::unlistedKeysRead().join(u' ').toStdString();
        // Recording ends here, and the next case turns it on again before its own fixture starts.
        i18n::recordUnlistedKeys(false);
        f.shutDown();
    }
}

}  // namespace
}  // namespace ru4::test
