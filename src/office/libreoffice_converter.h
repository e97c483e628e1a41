#pragma once
// The office converter component through LibreOffice: imports word-processor files into the
// hidden rich view and exports it, by way of RTF files that a headless LibreOffice reads and
// writes. Output goes to a temporary file beside the target that replaces the target only when
// the conversion succeeded, so a failed conversion leaves the old file as it was.

#include "platform/richview/office_converter.h"

#include <QString>
#include <memory>

namespace ru4::office {

class OfficeBridge;

// The import and export types, in the order of their dialog filters.
QString libreOfficeImportFilter();
QString libreOfficeExportFilter();
// Whether a file of this extension is read or written through the converters by the command
// line tool (".rtf" stays the program's own kind there).
bool isConverterImportKind(const QString &path);
bool isConverterExportKind(const QString &path);

class LibreOfficeConverter : public OfficeConverter {
public:
    explicit LibreOfficeConverter(std::shared_ptr<OfficeBridge> bridge);

    QString importFilter() const override;
    QString exportFilter() const override;
    bool importFile(RichViewEdit &view, const QString &path, int index) override;
    bool exportFile(RichViewEdit &view, const QString &path, int index) override;

    // The reason of the last failed import or export, empty after a success.
    QString lastProblem() const { return lastProblem_; }

private:
    void progress(int percent);
    std::shared_ptr<OfficeBridge> bridge_;
    QString lastProblem_;
};

}  // namespace ru4::office
