// The print preview window through the real main window: rebuild rules, the page count in the
// status bar, the window placement of the half-screen preview, the preview device's margins,
// the up-down maxima and the page set-up.

#include "output_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

#include <QFile>
#include <gtest/gtest.h>
#include <iostream>

using namespace ru4;
using ru4::test::OutputFixture;

namespace {

// n text lines, each ending in a newline, used to make documents several pages long.
QString manyLines(int n) {
    QString text;
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("Radek %1 textu, ktery se tiskne.\n").arg(i);
    return text;
}

// The pages of a document as the preview lays them out on its device.
int expectedPages(const QTextDocument &doc, const PageDevice &device) {
    // The device's content rectangle is in device dots. Scaling by 96/dpi gives the page size the
    // layout works in: a 4800-dot width at 600 dpi becomes 768.
    const QRect content = device.contentRect();
    return PagedDocument(doc, QSizeF(content.width() * 96.0 / device.dpiX, content.height() * 96.0 / device.dpiY))
        .pageCount();
}

TEST(PreviewWindow, IsCreatedHiddenWithItsControlsAndTexts) {
    OutputFixture f;
    f.start();
    TForm6 *form = f.form6();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Náhled — RU4 0.873"));
    EXPECT_EQ(form->findChild<QComboBox *>("cbPreview")->currentText(), "Printer");
    EXPECT_EQ(form->findChild<QComboBox *>("cbScaleMode")->count(), 5);
    struct Bounds {
        const char *name;
        int min, max, position;
    };
    // Columns and rows start with a maximum of 1 while there are no pages; later tests show the
    // maximum growing with the page count.
    for (const Bounds &b : {Bounds{"udShadowWidth", -100, 100, 4}, Bounds{"udZoom", 1, 500, 100},
                            Bounds{"udVertSpacing", 0, 500, 8}, Bounds{"udHorzSpacing", 0, 500, 8},
                            Bounds{"udCols", 1, 1, 1}, Bounds{"udRows", 1, 1, 1}}) {
        SCOPED_TRACE(b.name);
        auto *ud = form->findChild<QSpinBox *>(b.name);
        ASSERT_TRUE(ud);
        EXPECT_EQ(ud->minimum(), b.min);
        EXPECT_EQ(ud->maximum(), b.max);
        EXPECT_EQ(ud->value(), b.position);
    }
    EXPECT_EQ(form->findChild<QLabel *>("Label3")->text(), QStringLiteral("stín"));
    EXPECT_EQ(form->findChild<QAction *>("UlozitvsejakoPDF2")->text(), QStringLiteral("uložit vše jako PDF"));
    // Until a device is chosen the initial one holds, although the box shows "Printer".
    EXPECT_EQ(form->device(), PageDevice::initial());
    // No page is selected until one is clicked.
    EXPECT_EQ(f.preview()->selectedPage(), -1);
}

TEST(PreviewWindow, TheScrollHintNamesTheTopPageInTheLanguage) {
    OutputFixture f;
    f.start();
    f.newDocument();
    QTextCursor(f.editor()->document()).insertText(manyLines(400));
    click(f.item("Nahled1"));
    PreviewControl *preview = f.preview();
    ASSERT_GT(preview->pageCount(), 2);
    QScrollBar *bar = preview->verticalScrollBar();
    // setValue alone does not emit sliderMoved, which is only sent for a user drag, so the signal
    // is emitted by hand to update the hint.
    bar->setValue(bar->maximum());
    emit bar->sliderMoved(bar->maximum());
    // The hint numbers the first page of the top row from one: with one column and top row 5 it
    // reads "strana 6".
    EXPECT_EQ(preview->scrollHint(), QStringLiteral("strana %1").arg(preview->topRow() * preview->colsLaidOut() + 1));
    EXPECT_NE(preview->scrollHint(), QStringLiteral("strana 1"));
}

TEST(PreviewWindow, SameDocumentPreviewedTwiceShowsItsOwnPagesOnce) {
    OutputFixture f;
    const QString path = f.dir.write("plain.txt", manyLines(150).toUtf8());
    f.start({path});
    ASSERT_TRUE(f.editor());
    const int pages = expectedPages(*f.editor()->document(), PageDevice::initial());
    ASSERT_GT(pages, 1);
    // Opening the preview a second time must not add the document's pages again.
    for (int round = 0; round < 2; ++round) {
        click(f.item("Nahled1"));
        EXPECT_TRUE(f.form6()->isVisible());
        EXPECT_TRUE(f.form6()->windowState() & Qt::WindowMaximized);
        EXPECT_EQ(f.preview()->pageCount(), pages);
        // Each page's index equals its place, so there are no duplicated or reordered pages.
        for (int i = 0; i < pages; ++i)
            EXPECT_EQ(f.preview()->page(i).index(), i);
        // Panel 0 shows the document's file name and panel 1 its page count.
        EXPECT_EQ(f.form6()->panelText(0), "plain.txt");
        EXPECT_EQ(f.form6()->panelText(1), QString::number(pages));
    }
}

TEST(PreviewWindow, TypingWithThePreviewOpenFollowsThePageCountInOneRebuildPerBurst) {
    OutputFixture f;
    f.start();
    f.newDocument();
    f.type(QStringLiteral("Zacatek"));
    click(f.item("Nahled1"));
    EXPECT_EQ(f.form6()->panelText(1), "1");
    // The count is taken after the preview is open, so only the rebuilds caused below are counted.
    const int rebuilds = f.form6()->rebuildCount();
    // A burst of changes: each schedules, one rebuild follows.
    for (int i = 0; i < 3; ++i)
        f.fillPages(1);
    // Edits only schedule a rebuild; none has run yet.
    EXPECT_TRUE(f.form6()->rebuildPending());
    EXPECT_EQ(f.form6()->rebuildCount(), rebuilds);
    // Three schedules collapse into a single rebuild, which also moves the count from 1 to 4
    // pages.
    f.form6()->flushRebuild();
    EXPECT_EQ(f.form6()->rebuildCount(), rebuilds + 1);
    EXPECT_EQ(f.form6()->panelText(1), "4");
    // Typing a key through the editor goes the same way.
    QTest::keyClicks(f.editor(), "abc");
    EXPECT_TRUE(f.form6()->rebuildPending());
    f.form6()->flushRebuild();
    // Three letters add no page, so the count stays at 4 after the rebuild.
    EXPECT_EQ(f.form6()->panelText(1), "4");
    // With the preview hidden nothing is rebuilt.
    f.form6()->hide();
    f.fillPages(2);
    // A hidden preview schedules nothing, and its count stays stale at 4.
    EXPECT_FALSE(f.form6()->rebuildPending());
    EXPECT_EQ(f.form6()->panelText(1), "4");
}

TEST(PreviewWindow, AnEditorWithoutLinesLeavesThePagesAsTheyWere) {
    OutputFixture f;
    f.start();
    f.newDocument();
    f.fillPages(3);
    click(f.item("Nahled1"));
    ASSERT_EQ(f.preview()->pageCount(), 3);
    f.newDocument();  // empty: no lines
    click(f.item("Nahled1"));
    // An empty document leaves the earlier three pages in place rather than showing none.
    EXPECT_EQ(f.preview()->pageCount(), 3);
}

TEST(PreviewWindow, BesideTheDocumentHalvesTheScreen) {
    OutputFixture f;
    TForm1 &form = f.start();
    f.newDocument();
    f.type(QStringLiteral("text"));
    // The screen is fixed so the split can be checked in pixels.
    f.form6()->screenGeometry = [] { return QRect(0, 0, 1920, 1080); };
    click(f.item("nahled501"));
    EXPECT_EQ(form.windowState(), Qt::WindowNoState);
    // Each window gets half of the 1920 width. On this 1080-high screen each is 980 high, 100 less
    // than the screen.
    EXPECT_EQ(form.size(), QSize(960, 980));
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(f.form6()->size(), QSize(960, 980));
    // The preview's frame starts where the main window's half ends.
    EXPECT_EQ(f.form6()->frameGeometry().topLeft(), QPoint(960, 0));
    EXPECT_TRUE(f.form6()->isVisible());
}

// The page set-up is where the printer's margins are set; the preview device step follows.
TEST(PreviewWindow, ChoosingThePrinterGivesAtLeastHalfInchMargins) {
    struct Case {
        qreal marginInch;      // what the page set-up leaves on the printer
        qreal expectedInch;    // the preview's margin
    };
    // Margins below half an inch are raised to it; one inch stays as it is.
    for (const Case &c : {Case{0.25, 0.5}, Case{0.0, 0.5}, Case{1.0, 1.0}}) {
        SCOPED_TRACE(c.marginInch);
        OutputFixture f;
        f.start();
        f.newDocument();
        f.fillPages(2);
        // The page set-up prompt is answered in code and sets the margins on the printer it is
        // given.
        f.prompts.answerPageSetup([&](QPrinter &printer) {
            printer.setFullPage(true);
            printer.setPageMargins(QMarginsF(c.marginInch, c.marginInch, c.marginInch, c.marginInch), QPageLayout::Inch);
            return true;
        });
        click(f.item("Nastavenitisku1"));
        const PageDevice d = f.form6()->device();
        EXPECT_NE(d, PageDevice::initial());
        const int dpi = d.dpiX;
        // The expected margin in device dots, for example 300 dpi × 0.5 inch = 150. The tolerance
        // of 2 allows for rounding in the conversion.
        const int expected = int(std::lround(dpi * c.expectedInch));
        for (int m : {d.margins.left(), d.margins.top(), d.margins.right(), d.margins.bottom()})
            EXPECT_NEAR(m, expected, 2) << "dpi " << dpi << " case " << c.marginInch << " printer " << f.form6()->printer().pageLayout().margins(QPageLayout::Inch).left();
        // The preview control gets the same device that the window holds.
        EXPECT_EQ(f.preview()->device(), d);
        EXPECT_EQ(f.preview()->pageCount(), 2) << "the device step rebuilds";
    }
}

TEST(PreviewWindow, CancelledPageSetUpStillRebuilds) {
    OutputFixture f;
    f.start();
    f.newDocument();
    f.fillPages(2);
    click(f.item("Nahled1"));
    ASSERT_EQ(f.preview()->pageCount(), 2);
    f.form6()->hide();
    // While the preview is hidden, the extra pages are not laid out.
    f.fillPages(3);  // not followed while hidden
    ASSERT_EQ(f.preview()->pageCount(), 2);
    // With no answer the prompt counts as cancelled, but the device step still rebuilds.
    click(f.item("Nastavenitisku1"));  // no answer: cancelled
    ASSERT_FALSE(f.prompts.shown().isEmpty());
    EXPECT_EQ(f.prompts.shown().last().kind, "pagesetup");
    // The rebuild picks up every page, 2 + 3 = 5.
    EXPECT_EQ(f.preview()->pageCount(), 5);
}

TEST(PreviewWindow, ColumnAndRowMaximaFollowThePageCountUpToAHundred) {
    struct Case {
        int pages, maximum;
    };
    // The maxima are the page count capped at 100: 150 pages give 100, 3 pages give 3.
    for (const Case &c : {Case{150, 100}, Case{3, 3}}) {
        SCOPED_TRACE(c.pages);
        OutputFixture f;
        f.start();
        f.newDocument();
        f.fillPages(c.pages);
        click(f.item("Nahled1"));
        EXPECT_EQ(f.preview()->pageCount(), c.pages);
        EXPECT_EQ(f.form6()->findChild<QSpinBox *>("udCols")->maximum(), c.maximum);
        EXPECT_EQ(f.form6()->findChild<QSpinBox *>("udRows")->maximum(), c.maximum);
        EXPECT_EQ(f.form6()->panelText(1), QString::number(c.pages));
    }
}

// An arrow click copies the position into the preview and reads back what it accepted.
TEST(PreviewWindow, UpDownsReadBackWhatThePreviewAccepted) {
    OutputFixture f;
    f.start();
    f.newDocument();
    f.fillPages(6);
    click(f.item("Nahled1"));
    auto *cols = f.form6()->findChild<UpDown *>("udCols");
    // Two steps up from 1 give 3 columns in the preview.
    cols->stepBy(2);
    EXPECT_EQ(f.preview()->cols(), 3);
    EXPECT_EQ(cols->value(), 3);
    auto *zoom = f.form6()->findChild<UpDown *>("udZoom");
    // setPosition only places the up-down; the following step is what sends 41 to the preview.
    zoom->setPosition(40);
    zoom->stepBy(1);
    // Setting a zoom switches the preview to a fixed scale, and the mode box follows.
    EXPECT_EQ(f.preview()->scale(), 41);
    EXPECT_EQ(f.preview()->scaleMode(), PreviewControl::UseScale);
    EXPECT_EQ(f.form6()->findChild<QComboBox *>("cbScaleMode")->currentIndex(), int(PreviewControl::UseScale));
    // Three pages a row at 41 %: two rows laid out, the first at the top.
    EXPECT_EQ(f.form6()->panelText(2).section(',', 0, 0), "3");
    EXPECT_EQ(f.form6()->panelText(2).section(", ", 2, 2), "0");
    // Options outside their range come back inside it.
    f.preview()->setCols(0);
    // The preview clamps 0 columns to 1, and the up-down reads that back.
    EXPECT_EQ(cols->value(), 1);
    f.preview()->setScale(0);
    // A scale of 0 is likewise clamped to 1 %.
    EXPECT_EQ(zoom->value(), 1);
    // Clicking a page selects it.
    f.form6()->resize(800, 600);
    // A larger window and a small scale make sure the second page is on screen, so its rectangle
    // is not empty.
    f.preview()->setScale(20);
    const QRect second = f.preview()->pageRect(1);
    ASSERT_FALSE(second.isEmpty());
    // The click lands at the centre of page 2, which has index 1.
    QTest::mouseClick(f.preview()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(f.preview()->selectedPage(), 1);
}

// A document whose tab names a picture file goes to the picture renderer: no pages.
TEST(PreviewWindow, PictureDocumentsLeaveThePreviewWithoutPages) {
    struct Case {
        const char *name;
        int pages;
    };
    // The extension is matched whatever its case ("JPG"). A file with no extension counts as text.
    for (const Case &c : {Case{"kresba.wmf", 0}, Case{"foto.JPG", 0}, Case{"text.txt", 1}, Case{"bez_pripony", 1}}) {
        SCOPED_TRACE(c.name);
        OutputFixture f;
        const QString path = f.dir.write(c.name, "obsah");
        f.start();
        // The file is opened as if handed over from outside, after start-up.
        f.form->files().openHandedOverPath(path);
        ASSERT_TRUE(f.editor());
        // An accepted page set-up triggers the rebuild that is checked below.
        f.prompts.answerPageSetup([](QPrinter &) { return true; });
        click(f.item("Nastavenitisku1"));
        EXPECT_EQ(f.preview()->pageCount(), c.pages);
    }
}

}  // namespace

TEST(PreviewWindow, EscClosesThePreview) {
    OutputFixture f;
    f.start();
    f.newDocument();
    f.fillPages(2);
    click(f.item("Nahled1"));
    ASSERT_TRUE(f.form6()->isVisible());
    // From one of its controls (the zoom box) as from the pages.
    QTest::keyClick(f.form6()->findChild<QSpinBox *>("udZoom"), Qt::Key_Escape);
    // Esc from a child control closes the whole preview window.
    EXPECT_FALSE(f.form6()->isVisible());
    click(f.item("Nahled1"));
    ASSERT_TRUE(f.form6()->isVisible());
    // Esc also works when the focus is on the pages.
    QTest::keyClick(f.preview(), Qt::Key_Escape);
    EXPECT_FALSE(f.form6()->isVisible());
}

TEST(PreviewWindow, EveryLabelOfTheBottomPanelFitsAtHalfAScreen) {
    // Each language's texts differ in length, so each is checked against the half-screen width.
    for (const char *language : {"cz.ini", "sk.ini", "gb.ini"}) {
        SCOPED_TRACE(language);
        OutputFixture f;
        // The language file is copied into the settings folder, where the settings line written
        // next names it.
        QFile::copy(QStringLiteral(RU4_SOURCE_DIR "/data/jazyky/") + QLatin1String(language),
                    f.dir.file(QStringLiteral("jazyky/") + QLatin1String(language)));
        // The settings text uses CRLF line ends.
        f.writeSettings(QByteArray("[NASTAVENI]\r\njazyk=") + language + "\r\n");
        f.start();
        f.newDocument();
        f.fillPages(2);
        // Half of 1280 gives a 640-wide preview, the narrowest case tested.
        f.form6()->screenGeometry = [] { return QRect(0, 0, 1280, 800); };
        click(f.item("nahled501"));
        ASSERT_TRUE(f.form6()->isVisible());
        // Lets the layout settle, so the label widths and positions are final.
        QCoreApplication::processEvents();
        const QWidget *panel = f.form6()->findChild<QWidget *>("pnlBottom");
        ASSERT_TRUE(panel);
        // The whole bottom panel must fit within the window's width.
        EXPECT_LE(panel->minimumSizeHint().width(), f.form6()->width());
        for (const char *name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8"}) {
            const QLabel *label = panel->findChild<QLabel *>(name);
            ASSERT_TRUE(label) << name;
            EXPECT_FALSE(label->text().isEmpty()) << name;
            // The whole text fits the label, and the label lies inside the window.
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << name;
            // The label's rectangle in window coordinates must lie wholly inside the window.
            const QRect inWindow(label->mapTo(f.form6(), QPoint(0, 0)), label->size());
            EXPECT_TRUE(f.form6()->rect().contains(inWindow)) << name;
        }
    }
}

