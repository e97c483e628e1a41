#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace ru4::test {

// A temporary folder that disappears with the test, with small file helpers.
class TempFolder {
public:
    TempFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const;  // full path of name inside the folder
    QString write(const QString &name, const QByteArray &bytes) const;  // returns the full path
    QByteArray read(const QString &name) const;

private:
    QTemporaryDir dir_;
};

}  // namespace ru4::test
