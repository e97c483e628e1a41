#pragma once
// ru4tool convert reads and writes the LibreOffice converters' kinds through this.

#include <QString>

namespace ru4tool {

// Whether converting in to out needs the converters (a word-processor kind on either side).
bool needsOfficeConverter(const QString &in, const QString &out);
// Converts through LibreOffice; the exit code (an error printed when it fails).
int convertWithOffice(const QString &in, const QString &out);

}  // namespace ru4tool
