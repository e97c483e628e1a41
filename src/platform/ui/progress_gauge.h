#pragma once
// The program's progress bars: the bar turns from green at 0 % to red at 100 %.

#include <QColor>
#include <QPointer>
#include <QProgressBar>

class QPushButton;

namespace ru4 {

// Red x, green 255 - x, blue 0, where x = progress / (maximum / 100) * 2.55, rounded and kept
// within 0..255 (a maximum of 0 counts as no progress).
QColor progressColor(qint64 progress, qint64 maximum);

class ProgressGauge : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressGauge(QWidget *parent = nullptr);
    void setProgress(int progress);  // sets the value and the colour
    QColor barColor() const { return color_; }

    // The Cancel button beside the bar ("Storno1"), made hidden on first use: the bar and
    // the button take the bar's place in its parent's layout.
    QPushButton *cancelButton();
    // The row of the bar and its button is shown and hidden with the bar.
    void setVisible(bool visible) override;

private:
    QColor color_;
    QPointer<QPushButton> cancel_;
    QPointer<QWidget> row_;
};

}  // namespace ru4
