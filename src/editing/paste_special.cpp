/*
 * Offers the clipboard's content in the forms the editor can paste, names and describes each, and
 * pastes the chosen one over the selection. pasteForms decides which forms the data holds. The
 * dialog lists them in that same order, so a list row indexes forms_ directly. pasteAs does all
 * its editing between beginEditBlock and endEditBlock, so one undo takes the whole paste back. The
 * dialog shows the current form's result text and enables OK only while a row is current; ask runs
 * it modally.
 */
#include "editing/paste_special.h"

#include "platform/richedit/rich_edit.h"
#include "platform/rtf/rtf.h"
#include "platform/rtf/rtf_clipboard.h"

#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QUuid>
#include <QVBoxLayout>

namespace ru4 {

using rtf::hasRtf;
using rtf::rtfOf;

// Both rich forms come only with RTF. For example, data with RTF and plain text gives RichText,
// RichTextWithoutObjects, UnformattedText; data with nothing usable gives an empty list.
QList<PasteForm> pasteForms(const QMimeData &data) {
    QList<PasteForm> forms;
    if (hasRtf(data))
        forms << PasteForm::RichText << PasteForm::RichTextWithoutObjects;
    if (data.hasText())
        forms << PasteForm::UnformattedText;
    if (data.hasImage())
        forms << PasteForm::Bitmap;
    return forms;
}

QString pasteFormName(PasteForm form) {
    switch (form) {
    case PasteForm::RichText: return QStringLiteral("Rich Text Format");
    case PasteForm::RichTextWithoutObjects: return QStringLiteral("Rich Text Format Without Objects");
    case PasteForm::UnformattedText: return QStringLiteral("Unformatted text");
    case PasteForm::Bitmap: return QStringLiteral("Windows Bitmap");
    }
    // Reached only for a value the switch does not name; the caller then gets an empty string.
    return {};
}

QString pasteFormResult(PasteForm form) {
    switch (form) {
    case PasteForm::RichText: return QStringLiteral("text with font and paragraph formatting");
    case PasteForm::RichTextWithoutObjects: return QStringLiteral("text with font and paragraph formatting, without objects");
    case PasteForm::UnformattedText: return QStringLiteral("text without any formatting");
    case PasteForm::Bitmap: return QStringLiteral("bitmap image");
    }
    return {};
}

void pasteAs(RichEdit &editor, const QMimeData &data, PasteForm form) {
    QTextCursor c = editor.textCursor();
    c.beginEditBlock();
    switch (form) {
    case PasteForm::RichText: rtf::insert(c, rtfOf(data)); break;
    case PasteForm::RichTextWithoutObjects: {
        // Taken before the insert, which replaces the selection, so it marks where the pasted text
        // begins.
        const int start = c.selectionStart();
        rtf::insert(c, rtfOf(data));
        const int end = c.position();
        // Take the pasted objects out again, from the last to the first.
        const QString raw = editor.document()->toRawText();
        // Runs from the last position to the first, so removing a character never shifts a
        // position still to be checked; objects at 10 and 12 are removed at 12, then at 10. The
        // end is clamped to the raw text's size.
        for (int i = qMin(end, int(raw.size())) - 1; i >= start; --i) {
            if (raw.at(i) == QChar::ObjectReplacementCharacter) {
                QTextCursor o(editor.document());
                o.setPosition(i);
                o.setPosition(i + 1, QTextCursor::KeepAnchor);
                o.removeSelectedText();
            }
        }
        break;
    }
    case PasteForm::UnformattedText: {
        QString text = data.text();
        // CR LF is turned into LF before lone CRs are, or it would become two breaks: "a\r\nb\rc"
        // becomes "a\nb\nc".
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        c.insertText(text);
        break;
    }
    case PasteForm::Bitmap: {
        const QImage image = qvariant_cast<QImage>(data.imageData());
        // A null image inserts nothing, but the edit block is still closed below.
        if (!image.isNull()) {
            // A fresh name for each paste keeps a later image from replacing the resource of an
            // earlier one.
            const QString name = QStringLiteral("pasted-%1.png").arg(QUuid::createUuid().toString(QUuid::Id128));
            editor.document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
            QTextImageFormat f;
            f.setName(name);
            f.setWidth(image.width());
            f.setHeight(image.height());
            c.insertImage(f);
        }
        break;
    }
    }
    c.endEditBlock();
    // Hands the cursor back so the caret stands after the pasted content.
    editor.setTextCursor(c);
    editor.ensureCursorVisible();
}

PasteSpecialDialog::PasteSpecialDialog(const QList<PasteForm> &forms, QWidget *parent)
    : QDialog(parent), forms_(forms) {
    setObjectName(QStringLiteral("PasteSpecialDialog"));
    setWindowTitle(QStringLiteral("Vložit jinak"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("Forms"));
    for (PasteForm f : forms)
        list_->addItem(pasteFormName(f));
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("Result"));
    result_->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Row -1, when no row is current, clears the result text and disables OK.
    connect(list_, &QListWidget::currentRowChanged, this, [this, buttons](int row) {
        result_->setText(row >= 0 && row < forms_.size() ? pasteFormResult(forms_[row]) : QString());
        buttons->button(QDialogButtonBox::Ok)->setEnabled(row >= 0);
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Jako:"), this));
    layout->addWidget(list_);
    layout->addWidget(result_);
    layout->addWidget(buttons);
    // OK starts disabled. choose(0) then fires currentRowChanged through the connection above,
    // which fills the result and enables OK. With no forms, OK stays disabled.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    if (!forms.isEmpty())
        choose(0);
}

void PasteSpecialDialog::choose(int row) { list_->setCurrentRow(row); }

std::optional<PasteForm> PasteSpecialDialog::chosen() const {
    const int row = list_->currentRow();
    if (row < 0 || row >= forms_.size())
        return std::nullopt;
    return forms_[row];
}

std::optional<PasteForm> PasteSpecialDialog::ask(QWidget *parent, const QList<PasteForm> &forms) {
    PasteSpecialDialog dialog(forms, parent);
    // Cancel, closing the window or Escape all give no answer.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

}  // namespace ru4
