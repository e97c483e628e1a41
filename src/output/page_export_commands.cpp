// The export menu of the print preview TForm6 (PopupMenu1, opened by Button1): the selected page
// or all pages as metafiles, the selected page or all pages as a PDF, a picture file as a PDF.
// A PDF, once written, is shown by the desktop's PDF viewer.

#include "documents/export_folder.h"
#include "documents/workspace.h"
#include "i18n/language.h"
#include "output/page_exports.h"
#include "output/preview_window.h"
#include "platform/error/error.h"
#include "platform/prompts/prompts.h"
#include "platform/shell/shell.h"

#include <QFileInfo>
#include <QProgressBar>

namespace ru4 {

namespace {

// SavePictureDialog1, SaveDialog1 and OpenPictureDialog1.
FileDialogRequest savePictureDialog1() {
    FileDialogRequest request;
    request.filter = QStringLiteral("WMF|*.wmf");
    request.defaultExtension = QStringLiteral("wmf");
    return request;
}

FileDialogRequest saveDialog1() {
    FileDialogRequest request;
    request.filter = QStringLiteral("PDF|*.pdf");
    request.defaultExtension = QStringLiteral("pdf");
    return request;
}

FileDialogRequest openPictureDialog1() {
    FileDialogRequest request;
    request.filter = QStringLiteral(
        "IMG|*.png;*.psp;*.cut;*.pcd;*.pic;*.cel;*.pbm;*.pgm;*.ppm;*.pdd;*.psd;*.bw;*.rgb;*.rgba;*.sgi;*.rla;*.rpf;"
        "*.scr;*.pcc;*.pcx;*.eps;*.fax;*.tif;*.tiff;*.icb;*.tga;*.vda;*.vst;*.win;*.dib;*.rle;*.jpeg;*.jpe;*.jpg;"
        "*.jfif;*.emf;*.wmf;*.ico;*.bmp;*.gif;*.cur;*.pcx;*.ani;*.gif");
    return request;
}

// Gauge1 follows an export and goes back to 0 when it ends, also when it fails.
class GaugeRun {
public:
    GaugeRun(QProgressBar *gauge, int maximum) : gauge_(gauge) {
        gauge_->setMaximum(std::max(1, maximum));
        set(0);
    }
    ~GaugeRun() { set(0); }
    void set(int value) {
        gauge_->setValue(value);
        gauge_->repaint();  // painted now: the export runs without returning to the event loop
    }

private:
    QProgressBar *gauge_;
};

}  // namespace

FileDialogRequest TForm6::startingInDocumentFolder(FileDialogRequest request) {
    request.initialDir = exportStartFolder(ws_);
    return request;
}

void TForm6::showWrittenPdf(const QString &fileName) {
    if (ws_.shell().openWritten(fileName))
        return;
    // No PDF viewer is set up on the desktop: the user learns where the file is.
    const QString text = i18n::messageText(ws_.languageSource(), "pdfulozen");
    ws_.prompts().showMessage(this, text + u'\n' + QFileInfo(fileName).absoluteFilePath());
}

// The preview's pages; a preview without pages has nothing to export, which is said before a file
// name is asked for.
std::vector<const PagePicture *> TForm6::allPages() const {
    if (preview_->pageCount() == 0)
        throw Error(ErrorKey::PreviewEmpty);
    std::vector<const PagePicture *> pages;
    for (int i = 0; i < preview_->pageCount(); ++i)
        pages.push_back(&preview_->page(i));
    return pages;
}

const PagePicture &TForm6::selectedPage() const {
    const int selected = preview_->selectedPage();
    if (selected < 0 || selected >= preview_->pageCount())
        throw Error(ErrorKey::NoPageSelected);
    return preview_->page(selected);
}

void TForm6::Ulozitoznacenejakoobrazek1Click() {
    const PagePicture &page = selectedPage();
    const std::optional<FileDialogResult> chosen = ws_.prompts().saveFile(this, startingInDocumentFolder(savePictureDialog1()));
    if (!chosen)
        return;
    page.save(chosen->fileName);
}

void TForm6::Ulozitvsejakoobrazek1Click() {
    const std::vector<const PagePicture *> pages = allPages();
    const FileDialogRequest request = startingInDocumentFolder(savePictureDialog1());
    const std::optional<FileDialogResult> chosen = ws_.prompts().saveFile(this, request);
    if (!chosen)
        return;
    GaugeRun gauge(gauge1_, int(pages.size()));
    // The pages are named 1.WMF, 2.WMF, ... whatever name was typed.
    writePagePictures(pages, QFileInfo(chosen->fileName).absolutePath(), request.defaultExtension.toUpper(),
                      [&gauge](int done) { gauge.set(done); });
}

void TForm6::UlozitoznacenyjakoPDF1Click() {
    const PagePicture &page = selectedPage();
    const std::optional<FileDialogResult> chosen = ws_.prompts().saveFile(this, startingInDocumentFolder(saveDialog1()));
    if (!chosen)
        return;
    writePagesPdf({&page}, chosen->fileName);
    showWrittenPdf(chosen->fileName);
}

void TForm6::UlozitvsejakoPDF2Click() {
    const std::vector<const PagePicture *> pages = allPages();
    const std::optional<FileDialogResult> chosen = ws_.prompts().saveFile(this, startingInDocumentFolder(saveDialog1()));
    if (!chosen)
        return;
    {
        GaugeRun gauge(gauge1_, int(pages.size()));
        writePagesPdf(pages, chosen->fileName, [&gauge](int done) { gauge.set(done); });
    }
    showWrittenPdf(chosen->fileName);
}

void TForm6::PDF1Click() {
    const std::optional<FileDialogResult> picture = ws_.prompts().openFile(this, openPictureDialog1());
    if (!picture)
        return;
    const std::optional<FileDialogResult> chosen = ws_.prompts().saveFile(this, startingInDocumentFolder(saveDialog1()));
    if (!chosen)
        return;
    {
        const QStringList pictures{picture->fileName};
        GaugeRun gauge(gauge1_, int(pictures.size()));
        writePicturesPdf(pictures, chosen->fileName, [&gauge](int done) { gauge.set(done); });
    }
    showWrittenPdf(chosen->fileName);
}

}  // namespace ru4
