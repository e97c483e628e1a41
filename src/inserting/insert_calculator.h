#pragma once
// The calculator: a desktop calculator's engine, its modal dialog, and the text of a value as
// the document shows it.

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;

namespace ru4 {

// A value in the general format: up to 15 significant digits, fixed notation while the number
// has at most 15 digits before the decimal point and is at least 0.00001, scientific otherwise
// ("1E20", "1.5E-7"); decimalPoint separates the fraction.
QString formatGeneral(double value, const QString &decimalPoint);

// The engine behind the dialog: what the keys do to the display and the value.
class CalculatorEngine {
public:
    enum class Op { None, Add, Subtract, Multiply, Divide };

    explicit CalculatorEngine(QString decimalPoint = QStringLiteral("."));

    QString display() const { return display_; }
    // What the display shows after a failed operation (a division by zero …).
    void setErrorText(const QString &text) { errorText_ = text; }
    double value() const;          // the number the display shows (0 after an error)
    bool hasError() const { return error_; }
    bool hasMemory() const { return memory_ != 0; }

    // Called after every change of the display.
    std::function<void()> displayChanged;

    void digit(int d);
    void decimal();
    void operation(Op op);
    void equals();
    void negate();
    void percent();
    void squareRoot();
    void reciprocal();
    void clear();        // C: everything but the memory
    void clearEntry();   // CE: the number being entered
    void backspace();
    void memoryClear();
    void memoryRecall();
    void memoryStore();
    void memoryAdd();

    // Keys typed on the keyboard as a desktop calculator takes them; false when not a key of it
    // (Esc is not: it closes the calculator).
    bool key(int qtKey, const QString &text, Qt::KeyboardModifiers modifiers);

private:
    void show(double v);
    void setDisplay(const QString &text);
    void fail();
    bool apply(double right);

    QString point_;
    QString errorText_ = QStringLiteral("Error");
    QString display_ = QStringLiteral("0");
    double accumulator_ = 0;
    double lastOperand_ = 0;
    double memory_ = 0;
    Op pending_ = Op::None;
    Op lastOp_ = Op::None;
    bool entering_ = false;  // digits typed go on the display's number
    bool error_ = false;
};

class TCalculatorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TCalculatorDialog(QWidget *parent, const QString &title);

    CalculatorEngine &engine() { return engine_; }
    QLabel *displayLabel() const { return display_; }
    // The button with this face ("7", "+", "MS", …), or nullptr.
    QPushButton *button(const QString &face) const;

signals:
    void displayChange(double value);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();

    CalculatorEngine engine_;
    QLabel *display_;
    QLabel *memoryMark_;
    QList<QPushButton *> buttons_;
};

}  // namespace ru4
