#pragma once
// The program's link to LibreOffice: the helper script "office/ru4office.py" beside the
// program, run by the system's Python with the python3-uno bridge. It is started at the first
// conversion or export and kept for the run; it in turn keeps one headless LibreOffice in a
// private profile folder for conversions (so a LibreOffice the user has open is not disturbed)
// and reaches the desktop's LibreOffice for the exports. Requests and document text go to it
// over its standard input, never on a command line.

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace ru4 {
class IniFile;
}

namespace ru4::office {

// What the bridge needs on this machine, and what is missing.
struct OfficeSetup {
    QString python;        // the interpreter that has the uno module
    QString soffice;       // LibreOffice's starter
    QString helperScript;  // office/ru4office.py beside the program
    // Debian packages to install for what is missing (empty when everything is there).
    QStringList missingPackages;
    // The desktop's LibreOffice can show windows (not only the headless variant).
    bool canShowWindows = false;

    bool available() const { return missingPackages.isEmpty(); }
    // "LibreOffice is not installed: install libreoffice-writer-nogui and python3-uno." or the like.
    QString missingText() const;

    // Where the headless conversion office keeps its profile (a folder of its own, kept
    // between runs so that only the first start builds it), and how the desktop office is
    // reached: the user's own LibreOffice unless a private headless one is asked for (tests).
    QString conversionProfile;
    QString desktopProfile;   // empty: the user's own profile, the office stays after the run
    bool desktopHeadless = false;
    QString pipeName;         // unique per run

    // Bounds of a conversion (settings in "NASTAVENI"): an archive input (.docx, .odt) that
    // inflates to more than maxInflatedBytes is refused before the office sees it
    // ("prevodmax", MB); the conversion office may use memoryBytes of address space
    // ("prevodpamet", MB); a conversion that takes longer than conversionSeconds
    // ("prevodcekani") kills the office, which starts afresh for the next one.
    qint64 maxInflatedBytes = 256LL * 1024 * 1024;
    qint64 memoryBytes = 3072LL * 1024 * 1024;
    double conversionSeconds = 120;
};

// Reads the bounds of a conversion from the settings file into setup.
void readOfficeLimits(OfficeSetup &setup, const IniFile &settings);

// Looks for LibreOffice, python3-uno and the helper script; programDir is the folder of the
// shipped files, cacheDir a folder the program may write for the conversion profile.
OfficeSetup findOffice(const QString &programDir, const QString &cacheDir);

class OfficeBridge {
public:
    explicit OfficeBridge(OfficeSetup setup);
    ~OfficeBridge();
    OfficeBridge(const OfficeBridge &) = delete;
    OfficeBridge &operator=(const OfficeBridge &) = delete;

    const OfficeSetup &setup() const { return setup_; }
    // The bounds of the next conversions may change while the helper runs (not the memory,
    // which the office gets when it starts).
    OfficeSetup &setup() { return setup_; }

    // Sends one request and waits for its answer; progress lines in between go to progress.
    // The window keeps painting meanwhile (user input waits). Throws ru4::Error when the
    // helper cannot be started, dies, answers with an error, or is busy with a request.
    QJsonObject request(const QJsonObject &request, const std::function<void(int)> &progress = {});

    // Converts in to out with the headless office; the export filter follows the extension of
    // as (out's when empty). Throws ru4::Error.
    void convert(const QString &in, const QString &out, const QString &as = {},
                 const std::function<void(int)> &progress = {});

    // Whether the helper process runs (it starts with the first request).
    bool running() const;
    // Ends the helper, which ends the conversion office.
    void stop();

private:
    void start();
    QByteArray readLine(int timeoutMs);
    void waitForOutput(qint64 ms);

    OfficeSetup setup_;
    std::unique_ptr<QProcess> process_;
    QByteArray pending_;
    bool busy_ = false;
};

}  // namespace ru4::office
