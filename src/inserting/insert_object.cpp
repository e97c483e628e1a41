/*
 * Builds embedded objects for the editor and the dialogs that choose and describe them.
 * TInsertObjectDialog collects an InsertObjectChoice. embedObject turns that choice into a
 * PackagedFile plus a picture to show, and inserts the picture with the package bytes and class
 * name stored as format properties. selectedObject reads those properties back from a
 * one-character selection into a SelectedObject. TObjectPropertiesDialog shows a SelectedObject
 * and runs the open and save-copy callbacks it is given.
 */
#include "inserting/insert_object.h"

#include "i18n/language.h"
#include "inserting/insert_picture.h"
#include "platform/error/error.h"
#include "platform/files/regular_file.h"
#include "platform/prompts/prompts.h"
#include "platform/richedit/rich_edit.h"
#include "platform/shell/link_check.h"
#include "platform/textformat/text_properties.h"

#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMimeDatabase>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QVBoxLayout>

namespace ru4 {

namespace {

// Stored as the picture's class property, so readers get the class without parsing the object
// data.
constexpr char kPackageClass[] = "Package";
// These labels name the new blank picture and the new empty text document, and also stand as their
// original paths.
constexpr char kNewPictureName[] = "Obrázek.png";
constexpr char kNewTextName[] = "Dokument.txt";

// The match is by file extension only, so no file is read. The icon falls back from the type's
// theme icon to its generic theme icon, then to the style's plain file icon.
QIcon iconFor(const QString &label) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(label, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    return icon;
}

// The reader first reports the size from the picture's header. A size it cannot report, or a side
// over 8000 pixels (for example 9000x100), gives a null image without decoding any pixels. format
// is set only when decoding goes ahead.
QImage decodedPicture(const QByteArray &bytes, QByteArray *format) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > 8000 || size.height() > 8000)
        return {};
    *format = reader.format();
    return reader.read();
}

}  // namespace

// The layout, top to bottom, is a 4 px margin, the 32 px icon, a 4 px gap, one text line and a 4
// px margin. With a 13 px line the height is 4+32+4+13+4 = 57. The width is the text plus 8, but
// at least 72: a label 30 px wide gives 72.
QImage objectIconPicture(const QString &label) {
    QFont font = QApplication::font();
    font.setPointSize(8);
    const QFontMetrics metrics(font);
    // Eliding in the middle keeps both the start of the name and its extension visible within 200
    // px.
    const QString shown = metrics.elidedText(label, Qt::ElideMiddle, 200);
    const int width = std::max(72, metrics.horizontalAdvance(shown) + 8);
    const int height = 4 + 32 + 4 + metrics.height() + 4;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    // Centres the 32 px icon; at width 72 it starts at x = 20.
    p.drawPixmap((width - 32) / 2, 4, iconFor(label).pixmap(32, 32));
    p.setFont(font);
    p.setPen(Qt::black);
    // The text box starts at y = 40, just below the top margin, the icon and the gap.
    p.drawText(QRect(0, 40, width, metrics.height() + 4), Qt::AlignHCenter | Qt::AlignTop, shown);
    p.end();
    // The picture is opaque white throughout, so dropping the alpha channel changes no pixel.
    return image.convertToFormat(QImage::Format_RGB32);
}

// Each case fills the packaged file and the picture to show. shownBytes is set only when a PNG or
// JPEG file is shown as itself; otherwise pictureFormat gets empty bytes and stores no picture
// source. The edit block makes the insertion one undo step, and the inserted character replaces
// the selection.
void embedObject(RichEdit &editor, const InsertObjectChoice &choice) {
    PackagedFile file;
    QImage shown;
    QByteArray shownBytes;
    QString shownKind;
    switch (choice.kind) {
    case InsertObjectChoice::Kind::NewPicture: {
        // The package holds a 320x240 white PNG.
        QImage blank(320, 240, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QBuffer out(&file.contents);
        out.open(QIODevice::WriteOnly);
        blank.save(&out, "PNG");
        file.label = QString::fromUtf8(kNewPictureName);
        file.originalPath = file.label;
        // The document shows the blank picture with a thin frame, so that it can be seen on
        // the white page; the embedded picture itself stays blank.
        shown = blank;
        QPainter frame(&shown);
        frame.setPen(QColor(160, 160, 160));
        frame.drawRect(0, 0, shown.width() - 1, shown.height() - 1);
        break;
    }
    // contents stays empty, so the package holds a zero-byte text file.
    case InsertObjectChoice::Kind::NewText:
        file.label = QString::fromUtf8(kNewTextName);
        file.originalPath = file.label;
        shown = objectIconPicture(file.label);
        break;
    case InsertObjectChoice::Kind::FromFile: {
        QFile in;
        ErrorArgument problem;
        // Errors name the path; problem carries the reason given by openRegularFile.
        if (!files::openRegularFile(in, choice.path, &problem))
            throw Error(ErrorKey::CannotOpenFile, choice.path, problem);
        // The size is checked before reading, so a file over 64 MiB is never read. The message
        // gives the limit in MiB (64).
        if (in.size() > kMaxEmbeddedFile)
            throw Error(ErrorKey::EmbedTooLarge, choice.path, kMaxEmbeddedFile / (1024 * 1024));
        file.contents = in.readAll();
        // readAll can return partial data, so the device's error is checked after it.
        if (in.error() != QFileDevice::NoError)
            throw Error(ErrorKey::CannotReadFile, choice.path, in.errorString());
        file.label = QFileInfo(choice.path).fileName();
        // The absolute path is stored, so a relative path such as "a.png" is recorded in full.
        file.originalPath = QFileInfo(choice.path).absoluteFilePath();
        if (!choice.asIcon) {
            QByteArray format;
            shown = decodedPicture(file.contents, &format);
            // Only PNG and JPEG bytes go in unchanged as the picture source. Another decodable
            // format, such as GIF, is shown as its decoded image with no source bytes.
            if (!shown.isNull() && (format == "png" || format == "jpeg")) {
                shownBytes = file.contents;
                shownKind = QString::fromLatin1(format);
            }
        }
        // The icon is shown for display-as-icon, for a file that is no readable picture, for one
        // over 8000 pixels, and for the two new kinds without a picture.
        if (shown.isNull())
            shown = objectIconPicture(file.label);
        break;
    }
    }
    // The "object" kind becomes the resource URL's suffix, so this picture gets a different
    // resource name from a plain picture with the same bytes.
    QTextImageFormat f = pictureFormat(editor.document(), shown, shownBytes, shownKind, QStringLiteral("object"));
    f.setProperty(text::ObjectClassProperty, QString::fromLatin1(kPackageClass));
    f.setProperty(text::ObjectDataProperty, packageObjectData(file));
    QTextCursor c = editor.textCursor();
    c.beginEditBlock();
    c.insertImage(f);
    c.endEditBlock();
    // Puts the editor's cursor after the inserted object.
    editor.setTextCursor(c);
}

QString SelectedObject::fullName() const { return file ? file->label : className; }

// The MIME type is matched on both name and contents. Its comment is a readable description; when
// the comment is empty, the class name is used.
QString SelectedObject::kind() const {
    if (!file)
        return className;
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(file->label, file->contents);
    return type.comment().isEmpty() ? className : type.comment();
}

// Only a selection of exactly one character can be an object. It must have an image format with
// non-empty object data. file is empty when the data holds no Package or is damaged.
std::optional<SelectedObject> selectedObject(const RichEdit &editor) {
    const QTextCursor c = editor.textCursor();
    if (c.selectionEnd() - c.selectionStart() != 1)
        return std::nullopt;
    // A cursor's charFormat is that of the character before its position. A probe at selectionEnd
    // therefore reads the selected character even when the selection was made backwards, where c's
    // own position would be at its start.
    QTextCursor probe(editor.document());
    probe.setPosition(c.selectionEnd());
    const QTextCharFormat f = probe.charFormat();
    if (!f.isImageFormat())
        return std::nullopt;
    const QByteArray data = f.property(text::ObjectDataProperty).toByteArray();
    if (data.isEmpty())
        return std::nullopt;
    SelectedObject object;
    object.className = f.stringProperty(text::ObjectClassProperty);
    object.data = data;
    // Objects without a class property get the class parsed from the OLE header.
    if (object.className.isEmpty())
        object.className = objectClassOf(data);
    object.file = readPackageObjectData(data);
    return object;
}

bool isProgramFile(const PackagedFile &file) { return isProgramKind(file.label, file.contents); }

// ---- insert object dialog --------------------------------------------------------------------

TInsertObjectDialog::TInsertObjectDialog(QWidget *parent, Prompts &prompts, const IniFile *languageSource)
    : QDialog(parent), prompts_(prompts), languageSource_(languageSource) {
    // Controls are created without texts; applyWindowTexts near the end fills them in from the
    // language source.
    setObjectName(QStringLiteral("InsertObjectDialog"));
    auto *layout = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    createNew_ = new QRadioButton(this);
    createNew_->setObjectName(QStringLiteral("CreateNew"));
    fromFile_ = new QRadioButton(this);
    fromFile_->setObjectName(QStringLiteral("CreateFromFile"));
    auto *group = new QButtonGroup(this);
    group->addButton(createNew_);
    group->addButton(fromFile_);
    // The dialog opens on creating a new object, with the first type selected.
    createNew_->setChecked(true);
    left->addWidget(createNew_);
    left->addWidget(fromFile_);
    left->addStretch();
    layout->addLayout(left);

    auto *middle = new QVBoxLayout;
    auto *typeLabel = new QLabel(this);
    typeLabel->setObjectName(QStringLiteral("TypeLabel"));
    types_ = new QListWidget(this);
    types_->setObjectName(QStringLiteral("ObjectTypes"));
    // Row 0 is the new picture and row 1 the new text document. refresh() and choice() rely on
    // this order.
    types_->addItems({QString(), QString()});  // a picture, a text document
    types_->setCurrentRow(0);
    typeLabel->setBuddy(types_);
    auto *fileLabel = new QLabel(this);
    fileLabel->setObjectName(QStringLiteral("FileLabel"));
    auto *fileRow = new QHBoxLayout;
    file_ = new QLineEdit(this);
    file_->setObjectName(QStringLiteral("FileName"));
    fileLabel->setBuddy(file_);
    browse_ = new QPushButton(this);
    browse_->setObjectName(QStringLiteral("Browse"));
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse_);
    asIcon_ = new QCheckBox(this);
    asIcon_->setObjectName(QStringLiteral("DisplayAsIcon"));
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("Result"));
    result_->setWordWrap(true);
    result_->setFrameShape(QFrame::StyledPanel);
    middle->addWidget(typeLabel);
    middle->addWidget(types_);
    middle->addWidget(fileLabel);
    middle->addLayout(fileRow);
    middle->addWidget(asIcon_);
    middle->addWidget(result_);
    layout->addLayout(middle, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    setLayout(layout);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The two buttons are exclusive in one group, so the toggled signal of createNew_ alone
    // catches every switch.
    connect(createNew_, &QRadioButton::toggled, this, [this] { refresh(); });
    connect(types_, &QListWidget::currentRowChanged, this, [this] { refresh(); });
    connect(file_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(asIcon_, &QCheckBox::toggled, this, [this] { refresh(); });
    connect(browse_, &QPushButton::clicked, this, [this] { browse(); });
    // Double-clicking a type accepts the dialog at once.
    connect(types_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    i18n::applyWindowTexts(this, i18n::TextWindow::InsertObject, languageSource_);
    resize(480, 260);
    // Sets the first enabled states and the result text after the texts are applied.
    refresh();
}

// The file dialog starts from the field's text. Setting a chosen name fires textChanged, which
// calls refresh and may enable OK.
void TInsertObjectDialog::browse() {
    FileDialogRequest request;
    request.title = i18n::messageText(languageSource_, "prochazetdlg");
    request.filter = i18n::messageText(languageSource_, "vsechnysoubory");
    request.fileName = file_->text();
    if (const auto chosen = prompts_.openFile(this, request))
        file_->setText(chosen->fileName);
}

// In file mode, OK needs the field to name an existing file, so an empty field keeps it disabled.
// The result text describes what will be embedded under the current settings.
void TInsertObjectDialog::refresh() {
    const bool fromFile = fromFile_->isChecked();
    types_->setVisible(!fromFile);
    file_->setEnabled(fromFile);
    browse_->setEnabled(fromFile);
    asIcon_->setEnabled(fromFile);
    if (fromFile) {
        ok_->setEnabled(QFileInfo(file_->text()).isFile());
        result_->setText(i18n::messageText(languageSource_,
                                           asIcon_->isChecked() ? "objektpopisikony" : "objektpopissouboru"));
    } else {
        // Row 0 is selected at start, so -1 happens only if the list loses its current row.
        ok_->setEnabled(types_->currentRow() >= 0);
        result_->setText(i18n::messageText(languageSource_,
                                           types_->currentRow() == 1 ? "objektpopisdokumentu" : "objektpopisobrazku"));
    }
}

// Any row other than 1 gives a new picture.
InsertObjectChoice TInsertObjectDialog::choice() const {
    InsertObjectChoice c;
    if (fromFile_->isChecked()) {
        c.kind = InsertObjectChoice::Kind::FromFile;
        c.path = file_->text();
        c.asIcon = asIcon_->isChecked();
    } else {
        c.kind = types_->currentRow() == 1 ? InsertObjectChoice::Kind::NewText : InsertObjectChoice::Kind::NewPicture;
    }
    return c;
}

// ---- object properties dialog ----------------------------------------------------------------

TObjectPropertiesDialog::TObjectPropertiesDialog(QWidget *parent, const SelectedObject &object, std::function<void()> open,
                                                 std::function<void()> saveCopy, const IniFile *languageSource)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ObjectPropertiesDialog"));
    // The title's message text takes the object's full name as its argument.
    setWindowTitle(i18n::messageText(languageSource, "objektvlastnosti").arg(object.fullName()));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    auto addRow = [&](const char *label, const char *name, const QString &value) {
        auto *caption = new QLabel(this);
        caption->setObjectName(QString::fromLatin1(label));
        auto *field = new QLabel(value, this);
        field->setObjectName(QString::fromLatin1(name));
        field->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(caption, field);
    };
    // For a packaged file this is the file's own size, not the larger size of the whole object
    // data: a 1000-byte file shows 1000.
    const qint64 size = object.file ? object.file->contents.size() : object.data.size();
    addRow("NameLabel", "NameField", object.fullName());
    addRow("KindLabel", "KindField", object.kind());
    // The size is formatted in the system locale, for example with digit grouping.
    addRow("SizeLabel", "SizeField", i18n::messageText(languageSource, "objektbajtu").arg(QLocale::system().toString(size)));
    if (object.file)
        addRow("SourceLabel", "SourceField", object.file->originalPath);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    auto *openButton = buttons->addButton(QString(), QDialogButtonBox::ActionRole);
    openButton->setObjectName(QStringLiteral("OpenBtn"));
    auto *saveButton = buttons->addButton(QString(), QDialogButtonBox::ActionRole);
    saveButton->setObjectName(QStringLiteral("SaveBtn"));
    auto *closeButton = buttons->addButton(QDialogButtonBox::Close);
    closeButton->setObjectName(QStringLiteral("CloseBtn"));
    // Open and save act on a packaged file, so they stay disabled without one.
    openButton->setEnabled(object.file.has_value());
    saveButton->setEnabled(object.file.has_value());
    // The lambdas hold copies of the callbacks, so the callbacks live as long as the buttons'
    // connections.
    connect(openButton, &QPushButton::clicked, this, [open] { open(); });
    connect(saveButton, &QPushButton::clicked, this, [saveCopy] { saveCopy(); });
    // The Close button has the reject role, so it closes the dialog through reject.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    i18n::applyWindowTexts(this, i18n::TextWindow::ObjectProperties, languageSource);
}

}  // namespace ru4
