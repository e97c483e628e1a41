#pragma once
// TForm7, the file finder: searches folders for files by name masks and filters, lists what it
// finds with size, time and attributes, opens a found file on a double click and saves the
// list of paths.

#include "finder/finder_walker.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;

namespace ru4 {

class Workspace;

namespace finder {
class FileListModel;
class FinderSearch;
struct FinderBatch;

// A check box whose three states, while it has three, follow one another as unchecked,
// checked, grayed.
class GrayableBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override;
};

// An attribute box: three states; the tag is the attribute's bit.
class AttributeBox : public GrayableBox {
    Q_OBJECT
public:
    AttributeBox(const QString &text, int tag, QWidget *parent);
    int tag() const { return tag_; }

private:
    int tag_;
};
}  // namespace finder

class TForm7 : public QWidget {
    Q_OBJECT
public:
    explicit TForm7(Workspace &ws, QWidget *parent = nullptr);
    ~TForm7() override;

    // Handlers.
    void StartBtnClick();
    void StopBtnClick();
    void cbFileAttributeClick(finder::AttributeBox *box);
    void UpdateIncludeHiddenSubDirs();
    void IncludeHiddenSubDirsClick();
    void DetailsBtnClick();
    void SaveBtnClick();
    void FileListDblClick();

    // The main window's "Najit soubor": hides the window if shown, then shows it at the main
    // window's top-left corner.
    void showFromMenu();

    // For tests and the benchmark.
    finder::FileListModel &model() const { return *model_; }
    finder::FinderSearch &search() const { return *search_; }
    QString statusPanel(int index) const;
    const finder::AttributeFilter &attributeFilter() const { return filter_; }
    int foldersEntered() const { return folderCount_; }

    // The short date format of the locale with a four-digit year; dates are read and written in it.
    static QString dateFormat();
    static QString dateText(const QDate &date);
    static std::optional<QDate> parseDate(const QString &text);

private:
    void build();
    void connectHandlers();
    void redisplayAttributes();
    void onBatch(finder::FinderBatch &batch);
    void onTerminate(int task, bool aborted);
    void textsApplied();
    void run(void (TForm7::*handler)());

    Workspace &ws_;
    finder::FileListModel *model_ = nullptr;
    finder::FinderSearch *search_ = nullptr;
    finder::AttributeFilter filter_;

    QLineEdit *FileMaskInput = nullptr;
    QLineEdit *RootDirInput = nullptr;
    QPushButton *StartBtn = nullptr;
    QPushButton *StopBtn = nullptr;
    QPushButton *DetailsBtn = nullptr;
    QPushButton *SaveBtn = nullptr;
    QWidget *DetailsPanel = nullptr;
    QLabel *lessText_ = nullptr;  // holds the language text "min" of DetailsBtn
    QString moreText_;           // the language text "vic" of DetailsBtn
    QCheckBox *cbLastChangeAfter = nullptr;
    QLineEdit *edLastChangeAfter = nullptr;
    QCheckBox *cbLastChangeBefore = nullptr;
    QLineEdit *edLastChangeBefore = nullptr;
    QCheckBox *cbFileSizeMax = nullptr;
    QLineEdit *edFileSizeMax = nullptr;
    QCheckBox *cbFileSizeMin = nullptr;
    QLineEdit *edFileSizeMin = nullptr;
    QCheckBox *IncludeSubDirectories = nullptr;
    QCheckBox *IncludeHiddenSubDirs = nullptr;
    QCheckBox *cbCaseInsensitiveSearch = nullptr;
    QCheckBox *cbDisplayLiveUpdate = nullptr;
    std::vector<finder::AttributeBox *> attributeBoxes_;
    QTableView *FileList = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *panels_[3] = {};

    int task_ = 0;
    int folderCount_ = 0;
    QElapsedTimer started_;
    bool liveUpdate_ = true;
    std::unique_ptr<finder::FinderBatch> held_;  // rows kept back while live update is off
};

}  // namespace ru4
