/*
 * Implements a pocket calculator: formatGeneral turns doubles into display text, CalculatorEngine
 * keeps the typed entry, an accumulator, a pending operator, a repeatable last operation and a
 * memory, and TCalculatorDialog maps buttons and keys onto engine calls. Each input runs one
 * engine method; whenever the display text actually changes, the engine calls displayChanged,
 * which the dialog uses to redraw and to emit displayChange with the shown number. A failure puts
 * the engine into an error state. Operators, functions, backspace and memory store/add ignore that
 * state until C, CE, a digit, the decimal point or memory recall clears it.
 */
#include "inserting/insert_calculator.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ru4 {

namespace {
// The count of significant digits used in two places: formatGeneral prints at most this many, and
// digit() lets the user type at most this many.
constexpr int kDigits = 15;
}

// Formats like a calculator's general format: 15 significant digits with trailing zeros dropped,
// plain notation for exponents -5..14, otherwise mantissa plus "E" and exponent, using the given
// decimal separator.
QString formatGeneral(double value, const QString &decimalPoint) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");
    char buffer[64];
    // Precision 14 in %e gives exactly 15 significant digits, rounded by printf; the magnitude is
    // used so the sign can be prepended separately.
    std::snprintf(buffer, sizeof buffer, "%.*e", kDigits - 1, std::fabs(value));
    // buffer: d.dddddddddddddde±XX
    QString digits;
    const char *p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits.append(QLatin1Char(*p));
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    // Trailing zeros of the mantissa are dropped but one digit always stays.
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    QString out = value < 0 ? QStringLiteral("-") : QString();
    // E form, e.g. 1.5e-6: digits "15", exponent -6 gives "1" + point + "5" + "E-6"; 1e15 gives
    // "1E15".
    if (exponent >= kDigits || exponent < -5) {
        out += digits.left(1);
        if (digits.size() > 1)
            out += decimalPoint + digits.mid(1);
        out += u'E' + QString::number(exponent);
        return out;
    }
    if (exponent >= 0) {
        // Whole number needing padding, e.g. 1200: digits "12", exponent 3 gives "12" + "00".
        if (digits.size() <= exponent + 1) {
            out += digits + QString(exponent + 1 - digits.size(), u'0');
        } else {
            // Separator inside the digits, e.g. 1234.5: digits "12345", exponent 3 gives "1234" +
            // point + "5".
            out += digits.left(exponent + 1) + decimalPoint + digits.mid(exponent + 1);
        }
    } else {
        // Small number, e.g. 0.00012: digits "12", exponent -4 gives "0" + point + "000" + "12".
        out += u'0' + decimalPoint + QString(-exponent - 1, u'0') + digits;
    }
    return out;
}

// ---- engine ----------------------------------------------------------------------------------

CalculatorEngine::CalculatorEngine(QString decimalPoint) : point_(std::move(decimalPoint)) {
    // A separator is needed so decimal() appends something visible and value() has text to
    // translate back.
    if (point_.isEmpty())
        point_ = QStringLiteral(".");
}

// The display text is the operand: the locale separator is turned back into '.' and parsed, and
// error state or unparsable text yields 0.
double CalculatorEngine::value() const {
    if (error_)
        return 0;
    QString text = display_;
    text.replace(point_, QStringLiteral("."));
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : 0;
}

void CalculatorEngine::setDisplay(const QString &text) {
    // displayChanged fires only for a real change, so callers that change other state (such as
    // memory) must redraw themselves.
    if (text == display_)
        return;
    display_ = text;
    if (displayChanged)
        displayChanged();
}

void CalculatorEngine::show(double v) {
    // Infinite or NaN results become the error state rather than showing text.
    if (!std::isfinite(v)) {
        fail();
        return;
    }
    if (v == 0)
        v = 0;  // no "-0"
    setDisplay(formatGeneral(v, point_));
}

// Pending and repeat operations are dropped so nothing carries over; accumulator and memory are
// left for clear() to handle.
void CalculatorEngine::fail() {
    error_ = true;
    entering_ = false;
    pending_ = Op::None;
    lastOp_ = Op::None;
    setDisplay(errorText_);
}

void CalculatorEngine::digit(int d) {
    if (error_)
        clear();
    const QString c = QString::number(std::clamp(d, 0, 9));
    if (!entering_) {
        entering_ = true;
        setDisplay(c);
        return;
    }
    // A lone "0" is replaced, so 0 then 5 shows "5", not "05"; "-0" from negate likewise becomes
    // "-5".
    if (display_ == QLatin1String("0")) {
        setDisplay(c);
        return;
    }
    if (display_ == QLatin1String("-0")) {
        setDisplay(QStringLiteral("-") + c);
        return;
    }
    // Only digits count toward the limit; sign and separator don't, so "-1,5" holds two.
    int count = 0;
    for (const QChar ch : display_)
        count += ch.isDigit();
    if (count < kDigits)
        setDisplay(display_ + c);
}

void CalculatorEngine::decimal() {
    if (error_)
        clear();
    // A new entry started by the separator shows "0" plus separator; a second separator in the
    // same entry is ignored.
    if (!entering_) {
        entering_ = true;
        setDisplay(QStringLiteral("0") + point_);
        return;
    }
    if (!display_.contains(point_))
        setDisplay(display_ + point_);
}

// Combines the accumulator with the right operand under the pending operator; None just takes the
// right operand. On success the result becomes the accumulator and is shown; division by zero or
// an overflow fails and returns false.
bool CalculatorEngine::apply(double right) {
    double result = accumulator_;
    switch (pending_) {
    case Op::Add: result = accumulator_ + right; break;
    case Op::Subtract: result = accumulator_ - right; break;
    case Op::Multiply: result = accumulator_ * right; break;
    case Op::Divide:
        if (right == 0) {
            fail();
            return false;
        }
        result = accumulator_ / right;
        break;
    case Op::None: result = right; break;
    }
    if (!std::isfinite(result)) {
        fail();
        return false;
    }
    accumulator_ = result;
    show(result);
    return true;
}

void CalculatorEngine::operation(Op op) {
    if (error_)
        return;
    // Chaining: 2 + 3 × applies 2+3, shows 5 and leaves × pending. Without a newly typed number
    // the pending operator is just replaced, so 2 + × means 2 ×.
    if (pending_ != Op::None && entering_) {
        if (!apply(value()))
            return;
    } else if (pending_ == Op::None) {
        accumulator_ = value();
    }
    pending_ = op;
    entering_ = false;
}

void CalculatorEngine::equals() {
    if (error_)
        return;
    if (pending_ != Op::None) {
        const double right = value();
        lastOp_ = pending_;
        lastOperand_ = right;
        if (!apply(right))
            return;
        pending_ = Op::None;
    } else if (lastOp_ != Op::None) {
        // Repeat: after 2 + 3 = shows 5, another = takes the displayed 5 as left operand and
        // applies the remembered +3, giving 8.
        accumulator_ = value();
        pending_ = lastOp_;
        const bool ok = apply(lastOperand_);
        pending_ = Op::None;
        if (!ok)
            return;
    }
    entering_ = false;
}

void CalculatorEngine::negate() {
    if (error_)
        return;
    if (entering_) {
        // While typing, the sign is toggled on the text itself so a trailing separator or the
        // digits typed so far are kept.
        setDisplay(display_.startsWith(u'-') ? display_.mid(1) : QStringLiteral("-") + display_);
        return;
    }
    show(-value());
}

void CalculatorEngine::percent() {
    if (error_)
        return;
    const double v = value();
    double result = v / 100;
    // With + or − pending, the percentage is of the accumulator: 200 + 10 % shows 20 and leaves +
    // pending, so = gives 220. Otherwise 10 % is 0.1.
    if (pending_ == Op::Add || pending_ == Op::Subtract)
        result = accumulator_ * v / 100;
    show(result);
    entering_ = false;
}

void CalculatorEngine::squareRoot() {
    if (error_)
        return;
    const double v = value();
    if (v < 0) {
        fail();
        return;
    }
    show(std::sqrt(v));
    entering_ = false;
}

void CalculatorEngine::reciprocal() {
    if (error_)
        return;
    const double v = value();
    if (v == 0) {
        fail();
        return;
    }
    show(1 / v);
    entering_ = false;
}

// Memory survives C; only MC resets it.
void CalculatorEngine::clear() {
    accumulator_ = 0;
    pending_ = Op::None;
    lastOp_ = Op::None;
    entering_ = false;
    error_ = false;
    setDisplay(QStringLiteral("0"));
}

// Only the entry is discarded: 2 + 7 CE 3 = still gives 5 because accumulator and pending operator
// are kept.
void CalculatorEngine::clearEntry() {
    if (error_) {
        clear();
        return;
    }
    entering_ = false;
    setDisplay(QStringLiteral("0"));
}

void CalculatorEngine::backspace() {
    // Shown results are not editable; only a number being typed loses its last character.
    if (error_ || !entering_)
        return;
    QString text = display_;
    text.chop(1);
    // Removing the last digit of "5" or "-5" leaves "0", not an empty or sign-only display.
    if (text.isEmpty() || text == QLatin1String("-"))
        text = QStringLiteral("0");
    setDisplay(text);
}

void CalculatorEngine::memoryClear() { memory_ = 0; }

void CalculatorEngine::memoryRecall() {
    // Recall works even from the error state, clearing it first.
    if (error_)
        clear();
    show(memory_);
    entering_ = false;
}

// Storing ends the number being entered: the next digit starts a new one.
void CalculatorEngine::memoryStore() {
    if (error_)
        return;
    memory_ = value();
    entering_ = false;
}

void CalculatorEngine::memoryAdd() {
    if (error_)
        return;
    memory_ += value();
    entering_ = false;
}

// Maps a key press to an engine call and returns whether it was used, so the dialog can pass
// unused keys on. Ctrl+L/R/M/P drive memory; '.' and ',' both insert the locale separator; '@' is
// square root and 'r' reciprocal.
bool CalculatorEngine::key(int qtKey, const QString &text, Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::ControlModifier) {
        switch (qtKey) {
        case Qt::Key_L: memoryClear(); return true;
        case Qt::Key_R: memoryRecall(); return true;
        case Qt::Key_M: memoryStore(); return true;
        case Qt::Key_P: memoryAdd(); return true;
        default: return false;
        }
    }
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: equals(); return true;
    case Qt::Key_Delete: clearEntry(); return true;
    case Qt::Key_Backspace: backspace(); return true;
    case Qt::Key_F9: negate(); return true;
    default: break;
    }
    if (text.size() != 1)
        return false;
    const QChar c = text.front();
    if (c >= u'0' && c <= u'9') {
        digit(c.unicode() - u'0');
        return true;
    }
    switch (c.unicode()) {
    case u'.':
    case u',': decimal(); return true;
    case u'+': operation(Op::Add); return true;
    case u'-': operation(Op::Subtract); return true;
    case u'*': operation(Op::Multiply); return true;
    case u'/': operation(Op::Divide); return true;
    case u'=': equals(); return true;
    case u'%': percent(); return true;
    case u'@': squareRoot(); return true;
    case u'r':
    case u'R': reciprocal(); return true;
    default: return false;
    }
}

// ---- dialog ----------------------------------------------------------------------------------

TCalculatorDialog::TCalculatorDialog(QWidget *parent, const QString &title)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      engine_(QLocale::system().decimalPoint()) {
    // Object names are what the language tables address elements by.
    setObjectName(QStringLiteral("RxCalculator1"));
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    memoryMark_ = new QLabel(this);
    memoryMark_->setObjectName(QStringLiteral("MemoryMark"));
    memoryMark_->setFixedWidth(20);
    display_ = new QLabel(QStringLiteral("0"), this);
    display_->setObjectName(QStringLiteral("Display"));
    display_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    display_->setFrameShape(QFrame::Panel);
    display_->setFrameShadow(QFrame::Sunken);
    display_->setAutoFillBackground(true);
    display_->setBackgroundRole(QPalette::Base);
    display_->setMinimumWidth(200);
    display_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont big = display_->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    display_->setFont(big);
    top->addWidget(memoryMark_);
    top->addWidget(display_, 1);
    layout->addLayout(top);

    using Op = CalculatorEngine::Op;
    struct Key {
        const char *face;
        int row, column, rowSpan, columnSpan;
        std::function<void(CalculatorEngine &)> action;
    };
    const QString point = QLocale::system().decimalPoint();
    // Grid table: "=" spans rows 3 to 5 and "0" spans two columns; the empty face is replaced by
    // the system decimal separator.
    const QList<Key> keys = {
        {"MC", 0, 0, 1, 1, [](CalculatorEngine &e) { e.memoryClear(); }},
        {"MR", 0, 1, 1, 1, [](CalculatorEngine &e) { e.memoryRecall(); }},
        {"MS", 0, 2, 1, 1, [](CalculatorEngine &e) { e.memoryStore(); }},
        {"M+", 0, 3, 1, 1, [](CalculatorEngine &e) { e.memoryAdd(); }},
        {"\u2190", 0, 4, 1, 1, [](CalculatorEngine &e) { e.backspace(); }},
        {"CE", 1, 0, 1, 1, [](CalculatorEngine &e) { e.clearEntry(); }},
        {"C", 1, 1, 1, 1, [](CalculatorEngine &e) { e.clear(); }},
        {"\u00b1", 1, 2, 1, 1, [](CalculatorEngine &e) { e.negate(); }},
        {"\u221a", 1, 3, 1, 1, [](CalculatorEngine &e) { e.squareRoot(); }},
        {"1/x", 1, 4, 1, 1, [](CalculatorEngine &e) { e.reciprocal(); }},
        {"7", 2, 0, 1, 1, [](CalculatorEngine &e) { e.digit(7); }},
        {"8", 2, 1, 1, 1, [](CalculatorEngine &e) { e.digit(8); }},
        {"9", 2, 2, 1, 1, [](CalculatorEngine &e) { e.digit(9); }},
        {"\u00f7", 2, 3, 1, 1, [](CalculatorEngine &e) { e.operation(Op::Divide); }},
        {"%", 2, 4, 1, 1, [](CalculatorEngine &e) { e.percent(); }},
        {"4", 3, 0, 1, 1, [](CalculatorEngine &e) { e.digit(4); }},
        {"5", 3, 1, 1, 1, [](CalculatorEngine &e) { e.digit(5); }},
        {"6", 3, 2, 1, 1, [](CalculatorEngine &e) { e.digit(6); }},
        {"\u00d7", 3, 3, 1, 1, [](CalculatorEngine &e) { e.operation(Op::Multiply); }},
        {"=", 3, 4, 3, 1, [](CalculatorEngine &e) { e.equals(); }},
        {"1", 4, 0, 1, 1, [](CalculatorEngine &e) { e.digit(1); }},
        {"2", 4, 1, 1, 1, [](CalculatorEngine &e) { e.digit(2); }},
        {"3", 4, 2, 1, 1, [](CalculatorEngine &e) { e.digit(3); }},
        {"\u2212", 4, 3, 1, 1, [](CalculatorEngine &e) { e.operation(Op::Subtract); }},
        {"0", 5, 0, 1, 2, [](CalculatorEngine &e) { e.digit(0); }},
        {"", 5, 2, 1, 1, [](CalculatorEngine &e) { e.decimal(); }},
        {"+", 5, 3, 1, 1, [](CalculatorEngine &e) { e.operation(Op::Add); }},
    };
    auto *grid = new QGridLayout;
    grid->setSpacing(4);
    for (const Key &k : keys) {
        const QString face = *k.face ? QString::fromUtf8(k.face) : point;
        auto *b = new QPushButton(face, this);
        // Buttons never take focus and are never default, so key presses reach keyPressEvent and
        // Return goes to equals() instead of clicking a button.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setMinimumSize(40, 30);
        // Lets the tall "=" stretch over its three rows.
        if (k.rowSpan > 1)
            b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        const auto action = k.action;
        // The explicit refresh is needed because memory actions change the M mark without changing
        // the display text, which would not trigger displayChanged.
        connect(b, &QPushButton::clicked, this, [this, action] {
            action(engine_);
            refresh();
        });
        grid->addWidget(b, k.row, k.column, k.rowSpan, k.columnSpan);
        buttons_ << b;
    }
    layout->addLayout(grid);
    auto *close = new QPushButton(QStringLiteral("OK"), this);
    close->setObjectName(QStringLiteral("OKBtn"));
    close->setFocusPolicy(Qt::NoFocus);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Redraws on every display change and reports the new number, except while the display holds
    // the error text.
    engine_.displayChanged = [this] {
        refresh();
        if (!engine_.hasError())  // "Error" is no value to show in the document
            emit displayChange(engine_.value());
    };
    refresh();
}

// Finds a button by its face text; first match, or null when no button has that face.
QPushButton *TCalculatorDialog::button(const QString &face) const {
    for (QPushButton *b : buttons_)
        if (b->text() == face)
            return b;
    return nullptr;
}

void TCalculatorDialog::refresh() {
    display_->setText(engine_.display());
    memoryMark_->setText(engine_.hasMemory() ? QStringLiteral("M") : QString());
}

void TCalculatorDialog::keyPressEvent(QKeyEvent *event) {
    // Esc closes the calculator (the dialog's own handling); clearing is the C key's.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Keys the engine uses are consumed and redrawn; any other key, including Esc, falls through
    // to QDialog's own handling.
    if (engine_.key(event->key(), event->text(), event->modifiers())) {
        refresh();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace ru4
