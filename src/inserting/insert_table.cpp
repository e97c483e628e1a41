/*
 * Builds an empty RTF table from the three fields of the TForm10 window and inserts it into the
 * active document. Button1Click checks the fields with fieldInteger and the header's limits. It
 * then builds the table with tableRtf and loads it into the hidden scratch editor. Finally it
 * selects and cuts the table there and pastes it into the active editor.
 */
#include "inserting/insert_table.h"

#include "documents/workspace.h"
#include "i18n/window_texts.h"
#include "platform/error/error.h"
#include "platform/richedit/rich_edit.h"
#include "platform/ui/command_guard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ru4 {

// For 2 columns, 2 rows and step 1000 the result has the edges \cellx1000\cellx2000, then " \cell
// \cell\row" twice, then the closing paragraph. The edge product is taken in 64 bits, so no step
// and column count can overflow an int.
QByteArray tableRtf(int columns, int rows, int step) {
    QByteArray rtf("{\\rtf1\\trowd\\trgaph30\\trleft0");
    for (int i = 1; i <= columns; ++i)
        rtf += "\\cellx" + QByteArray::number(static_cast<qint64>(step) * i);
    rtf += "\\pard\\intbl";
    QByteArray row;
    for (int i = 0; i < columns; ++i)
        row += " \\cell";
    row += "\\row";
    // Reserves room for every row plus the ten closing bytes, so the row loop does not grow the
    // buffer again and again.
    rtf.reserve(rtf.size() + row.size() * rows + 16);
    for (int i = 0; i < rows; ++i)
        rtf += row;
    rtf += "\\pard\\par}";
    return rtf;
}

int fieldInteger(const QString &text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Leading blanks are trimmed away but a trailing one is refused: " 5" gives 5, while "5 ", ""
    // and any text toInt rejects all throw.
    if (!ok || text.isEmpty() || text.back().isSpace())
        throw Error(ErrorKey::NotAnInteger, text);
    return value;
}

TForm10::TForm10(Workspace &ws, RichEdit &scratch, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowSystemMenuHint),
      ws_(ws), scratch_(scratch) {
    setObjectName(QStringLiteral("Form10"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(137, 177);
    auto place = [this](QWidget *w, const char *name, int top, int height) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(8, top, 121, height);
    };
    label1_ = new QLabel(this);
    place(label1_, "Label1", 6, 16);
    edit1_ = new QLineEdit(QStringLiteral("2"), this);
    place(edit1_, "Edit1", 22, 21);
    label2_ = new QLabel(this);
    place(label2_, "Label2", 49, 16);
    edit2_ = new QLineEdit(QStringLiteral("2"), this);
    place(edit2_, "Edit2", 65, 21);
    label3_ = new QLabel(this);
    place(label3_, "Label3", 92, 16);
    edit3_ = new QLineEdit(QStringLiteral("1000"), this);
    place(edit3_, "Edit3", 108, 21);
    button1_ = new QPushButton(QStringLiteral("vlozit"), this);
    place(button1_, "Button1", 141, 27);
    connect(button1_, &QPushButton::clicked, this, ws_.guard().slot(this, &TForm10::Button1Click));
    // Enter in any field inserts, as the window's default button.
    button1_->setDefault(true);
    for (QLineEdit *edit : {edit1_, edit2_, edit3_})
        connect(edit, &QLineEdit::returnPressed, button1_, &QPushButton::click);
    FormCreate();
}

void TForm10::FormCreate() {
    setWindowTitle(ws_.caption());
    ws_.registerTextWindow(this, i18n::TextWindow::InsertTable);  // its own title among the texts
}

// The fields are checked in the order columns, rows, step, and the first bad one throws before
// anything reaches the active document. The scratch editor is cleared first, so no text from an
// earlier insert is cut along with the table.
void TForm10::Button1Click() {
    RichEdit *editor = ws_.activeEditor();
    if (!editor)
        return;  // the window outlived the last document: there is nowhere to insert
    scratch_.clearAll();
    const int columns = fieldInteger(edit1_->text());
    const int rows = fieldInteger(edit2_->text());
    const int step = fieldInteger(edit3_->text());
    if (columns < 1 || columns > kMaxTableColumns)
        throw Error(ErrorKey::ColumnCount, kMaxTableColumns);
    if (rows < 1 || rows > kMaxTableRows)
        throw Error(ErrorKey::RowCount, kMaxTableRows);
    if (step < 1 || step > kMaxColumnStep)
        throw Error(ErrorKey::ColumnWidth, kMaxColumnStep);

    scratch_.setStreamFormat(StreamFormat::RichText);
    scratch_.setSelectionStreamMode(true);
    scratch_.loadFromStream(tableRtf(columns, rows, step));
    scratch_.setSelectionStreamMode(false);
    scratch_.selectAllText();
    scratch_.cut();
    editor->paste();
    scratch_.clearAll();
}

}  // namespace ru4
