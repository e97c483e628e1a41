#pragma once
// Insert object and object properties. There is no system insert-object dialog here, so the
// program has its own: a new blank picture or empty text document, or any file, shown as its
// icon and name or (for a picture) as its content. Every object is embedded as an OLE 1
// "Package" (insert_package.h) and shown by a picture, which RTF writes as the object's result.

#include "inserting/insert_package.h"

#include <QDialog>
#include <QImage>
#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace ru4 {

class IniFile;
class Prompts;
class RichEdit;

inline constexpr qint64 kMaxEmbeddedFile = 64LL * 1024 * 1024;

struct InsertObjectChoice {
    enum class Kind { FromFile, NewPicture, NewText };
    Kind kind = Kind::FromFile;
    QString path;         // FromFile
    bool asIcon = false;  // FromFile: show the icon and name even when it is a picture
};

// The picture that shows an embedded file as its icon with its name below.
QImage objectIconPicture(const QString &label);

// Embeds the chosen object over the editor's selection. Throws an error when the file cannot be
// read or is too large to embed.
void embedObject(RichEdit &editor, const InsertObjectChoice &choice);

// The embedded object that is exactly the editor's selection.
struct SelectedObject {
    QString className;
    QByteArray data;                   // \objdata bytes
    std::optional<PackagedFile> file;  // for a Package
    QString fullName() const;          // the file's label, or the class name
    QString kind() const;              // what the file is ("PNG image"), or the class name
};
std::optional<SelectedObject> selectedObject(const RichEdit &editor);

// True when the packaged file is a program or script, which is never opened from a document.
bool isProgramFile(const PackagedFile &file);

// Both dialogs take their texts from the language source (nullptr: the built-in Czech ones).
class TInsertObjectDialog : public QDialog {
    Q_OBJECT
public:
    TInsertObjectDialog(QWidget *parent, Prompts &prompts, const IniFile *languageSource = nullptr);
    InsertObjectChoice choice() const;

    QRadioButton *createNew() const { return createNew_; }
    QRadioButton *createFromFile() const { return fromFile_; }
    QListWidget *objectTypes() const { return types_; }
    QLineEdit *fileField() const { return file_; }
    QCheckBox *displayAsIcon() const { return asIcon_; }
    QPushButton *okButton() const { return ok_; }

private:
    void browse();
    void refresh();

    Prompts &prompts_;
    const IniFile *languageSource_;
    QRadioButton *createNew_, *fromFile_;
    QListWidget *types_;
    QLineEdit *file_;
    QPushButton *browse_;
    QCheckBox *asIcon_;
    QLabel *result_;
    QPushButton *ok_;
};

class TObjectPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    // open and saveCopy run the actions; both are offered only for an embedded file.
    TObjectPropertiesDialog(QWidget *parent, const SelectedObject &object, std::function<void()> open,
                            std::function<void()> saveCopy, const IniFile *languageSource = nullptr);
};

}  // namespace ru4
