#include "platform/ui/progress_gauge.h"

#include <cmath>

namespace ru4 {

QColor progressColor(qint64 progress, qint64 maximum) {
    int x = 0;
    if (maximum > 0) {
        const double v = static_cast<double>(progress) / (static_cast<double>(maximum) / 100.0) * 2.55;
        x = static_cast<int>(std::lround(v));
    }
    x = qBound(0, x, 255);
    return QColor(x, 255 - x, 0);
}

ProgressGauge::ProgressGauge(QWidget *parent) : QProgressBar(parent) {
    setTextVisible(true);
    setProgress(0);
}

void ProgressGauge::setProgress(int progress) {
    setValue(qBound(minimum(), progress, maximum()));
    const QColor c = progressColor(value() - minimum(), maximum() - minimum());
    if (c != color_) {
        color_ = c;
        setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #888; text-align: center; }"
                                     "QProgressBar::chunk { background-color: %1; }")
                          .arg(c.name()));
    }
}

}  // namespace ru4
