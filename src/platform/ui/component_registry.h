#pragma once
// The program-wide list of named components: each tab's editor ("Editor" + tab name) and
// saved-state field ("Edit" + tab name), and the tool windows. Lookup ignores letter case;
// names stay unique for the whole run. Destroyed components drop out by themselves.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

namespace ru4 {

class ComponentRegistry {
public:
    // Registers component under its objectName; returns false when the name is taken.
    bool add(QObject *component);
    void remove(QObject *component);
    QObject *find(const QString &name) const;
    template <typename T>
    T *find(const QString &name) const {
        return qobject_cast<T *>(find(name));
    }
    int size() const;

private:
    QHash<QString, QPointer<QObject>> byName_;
};

}  // namespace ru4
