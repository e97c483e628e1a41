#pragma once
// Starting the program with the user's session: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/<name>.desktop) that runs the program. The entry's name is the
// program file's name without its extension. An entry that cannot be written or removed
// throws ru4::Error with the text "!!!".

#include <QString>

namespace ru4::sys {

class Autostart {
public:
    // configHome: the user's configuration folder (XDG_CONFIG_HOME or ~/.config).
    Autostart(QString configHome, QString programFile);
    // The user's configuration folder of this environment.
    static QString configHomeFromEnvironment();

    QString name() const;       // "ru4" for /usr/lib/ru4/ru4
    QString entryPath() const;  // <configHome>/autostart/<name>.desktop
    bool isOn() const;

    void turnOn();   // writes the entry (replacing one of the same name)
    void turnOff();  // removes the entry; nothing to do when there is none

private:
    QString configHome_;
    QString programFile_;
};

}  // namespace ru4::sys
