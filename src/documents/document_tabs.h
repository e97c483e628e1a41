#pragma once
// Document tabs: every open document lives in a tab sheet of PageControl1 named "T" + a run
// counter (never reused), holding its editor "Editor" + name and a hidden saved-state field
// "Edit" + name whose text is "ulozeno" or "neulozeno". The tab's caption is the document's
// path or the new-document title. A highlighted tab marks a document changed since it was
// opened or saved: a change of its text or formatting marks it, moving the caret or the
// selection does not.

#include <QPointer>
#include <QTabWidget>

class QLineEdit;

namespace ru4 {

class RichEdit;
class ComponentRegistry;
namespace i18n {
class MessageTable;
}

inline constexpr char kSaved[] = "ulozeno";
inline constexpr char kNotSaved[] = "neulozeno";

// The tab control. Tabs are reordered by the press/release rule: the tab that the press
// activated moves to the index of the tab under the release point; a release beside the tabs
// changes nothing.
class PageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget *parent = nullptr);

    void setHighlighted(int index, bool on);
    bool isHighlighted(int index) const;

signals:
    // The user chose another tab (the program's own activation does not count).
    void userChangedTab();
    void pressed(int activeIndex);         // PageControl1MouseDown: the tab the press activated
    void released(int indexUnderPointer);  // PageControl1MouseUp

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int pressedIndex_ = -1;
    int indexBeforePress_ = -1;
};

class DocumentTabs : public QObject {
    Q_OBJECT
public:
    DocumentTabs(PageControl *control, ComponentRegistry &registry, const i18n::MessageTable &messages);

    PageControl *control() const { return control_; }

    // Creates a tab sheet with its editor and saved-state field as the last tab and makes it
    // active; its caption is the new-document title of this moment, its state "neulozeno".
    QWidget *newTab();
    // Destroys the active tab's editor, saved-state field and sheet; the tab to the right (or
    // the first one when it was the rightmost) becomes active.
    void destroyActive();

    int count() const { return control_->count(); }
    int activeIndex() const { return control_->currentIndex(); }
    QWidget *activeTab() const { return control_->currentWidget(); }
    QWidget *tab(int index) const { return control_->widget(index); }
    int counter() const { return counter_; }
    void resetCounter() { counter_ = 0; }

    RichEdit *editorOf(const QWidget *sheet) const;
    QLineEdit *savedFieldOf(const QWidget *sheet) const;
    RichEdit *activeEditor() const { return activeTab() ? editorOf(activeTab()) : nullptr; }

    QString caption(const QWidget *sheet) const;
    void setCaption(QWidget *sheet, const QString &caption);
    bool isSaved(const QWidget *sheet) const;
    // Sets the saved-state field and the highlight together.
    void setSaved(QWidget *sheet, bool saved);
    // A change of the text or formatting of sheet's document: not saved, and highlighted.
    void markChanged(QWidget *sheet);
    void setHighlighted(QWidget *sheet, bool on);
    bool isHighlighted(const QWidget *sheet) const;
    // The caption equals the new-document title of the language in force.
    bool isUntitled(const QWidget *sheet) const;

    // Moves the tab at from to index to (the tabs between shift by one).
    void moveTab(int from, int to);

signals:
    // A new editor exists; the main window connects its events.
    void editorCreated(ru4::RichEdit *editor, QWidget *sheet);
    // The saved state or the highlight of sheet was set.
    void savedStateChanged(QWidget *sheet);

private:
    PageControl *control_;
    ComponentRegistry &registry_;
    const i18n::MessageTable &messages_;
    int counter_ = 0;
};

}  // namespace ru4
