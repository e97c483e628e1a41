#pragma once
// The program's progress bars: the bar turns from green at 0 % to red at 100 %.

#include <QColor>
#include <QProgressBar>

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

private:
    QColor color_;
};

}  // namespace ru4
