#pragma once
// The office converter component: imports files of other word processors into the hidden rich
// view RichViewEdit1 and exports it again, by a format number counted from 0 in the order of
// its filter texts. A machine without converters has the empty converter below, whose filter
// texts are empty, so the program's dialogs keep only their own file types.

#include <QString>
#include <functional>

namespace ru4 {

class RichViewEdit;

class OfficeConverter {
public:
    virtual ~OfficeConverter() = default;

    // "description|pattern|description|pattern...", empty when there is no format.
    virtual QString importFilter() const = 0;
    virtual QString exportFilter() const = 0;
    int importFormatCount() const;
    int exportFormatCount() const;

    // Import path into view with import format index; false when the file cannot be converted.
    virtual bool importFile(RichViewEdit &view, const QString &path, int index) = 0;
    // Export view to path with export format index; false when it cannot be written.
    virtual bool exportFile(RichViewEdit &view, const QString &path, int index) = 0;

    // Conversion progress in percent, reported while importing or exporting.
    std::function<void(int percent)> onProgress;
};

// No converters installed.
class NoOfficeConverter : public OfficeConverter {
public:
    QString importFilter() const override { return {}; }
    QString exportFilter() const override { return {}; }
    bool importFile(RichViewEdit &, const QString &, int) override { return false; }
    bool exportFile(RichViewEdit &, const QString &, int) override { return false; }
};

// A dialog filter followed by the converter's formats ("own|*.x" + "|" + formats).
QString appendFilter(const QString &own, const QString &extra);

}  // namespace ru4
