/*
 * Colours a progress bar from green to red by its fraction of the range and, on request, adds a
 * hidden Cancel button beside it in the parent's layout.
 */
#include "platform/ui/progress_gauge.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <cmath>

namespace ru4 {

QColor progressColor(qint64 progress, qint64 maximum) {
    int x = 0;
    if (maximum > 0) {
        // Example: progress 50 of a maximum of 200 gives 50 / 2 * 2.55 = 63.75, which rounds to
        // 64, giving the colour (64, 191, 0).
        const double v = static_cast<double>(progress) / (static_cast<double>(maximum) / 100.0) * 2.55;
        x = static_cast<int>(std::lround(v));
    }
    x = qBound(0, x, 255);
    return QColor(x, 255 - x, 0);
}

ProgressGauge::ProgressGauge(QWidget *parent) : QProgressBar(parent) {
    setTextVisible(true);
    // color_ starts as an invalid QColor that no computed colour equals, so this call always sets
    // the first style sheet.
    setProgress(0);
}

void ProgressGauge::setProgress(int progress) {
    setValue(qBound(minimum(), progress, maximum()));
    // Measured from the minimum: in a range of 10..20, a value of 15 counts as half.
    const QColor c = progressColor(value() - minimum(), maximum() - minimum());
    if (c != color_) {
        color_ = c;
        setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #888; text-align: center; }"
                                     "QProgressBar::chunk { background-color: %1; }")
                          .arg(c.name()));
    }
}

void ProgressGauge::setVisible(bool visible) {
    QProgressBar::setVisible(visible);
    if (row_)
        row_->setVisible(visible);
}

QPushButton *ProgressGauge::cancelButton() {
    if (cancel_)
        return cancel_;
    QWidget *parent = parentWidget();
    auto *button = new QPushButton(QStringLiteral("Storno"), parent);
    button->setObjectName(QStringLiteral("Storno1"));
    // The button is fixed to the bar's height at creation time.
    button->setFixedHeight(height());
    button->setFocusPolicy(Qt::NoFocus);
    button->hide();
    if (parent && parent->layout()) {
        auto *row = new QWidget(parent);
        // The bar moves into the new row only when replaceWidget hands back the item that held it;
        // otherwise the row is deleted and the button stays a child of the parent outside any
        // layout.
        if (QLayoutItem *old = parent->layout()->replaceWidget(this, row, Qt::FindChildrenRecursively)) {
            delete old;
            auto *layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(4);
            layout->addWidget(this, 1);
            layout->addWidget(button);
            row_ = row;
            // The row takes the bar's current shown state; after that, setVisible keeps the two in
            // step.
            row->setVisible(!isHidden());
        } else {
            delete row;
        }
    }
    cancel_ = button;
    return button;
}

}  // namespace ru4
