/*
 * Keeps components in a hash of weak pointers keyed by their lowercased objectName.
 */
#include "platform/ui/component_registry.h"

namespace ru4 {

bool ComponentRegistry::add(QObject *component) {
    const QString key = component->objectName().toLower();
    if (key.isEmpty())
        return false;
    auto it = byName_.find(key);
    // A key whose component was destroyed counts as free and is overwritten.
    if (it != byName_.end() && !it.value().isNull())
        return false;
    byName_.insert(key, component);
    return true;
}

void ComponentRegistry::remove(QObject *component) {
    // The key comes from the current objectName, so a component renamed after add is not found
    // here.
    const QString key = component->objectName().toLower();
    auto it = byName_.find(key);
    // Only the registered component or a dead entry is erased.
    if (it != byName_.end() && (it.value() == component || it.value().isNull()))
        byName_.erase(it);
}

QObject *ComponentRegistry::find(const QString &name) const {
    const auto it = byName_.constFind(name.toLower());
    return it == byName_.constEnd() ? nullptr : it.value().data();
}

// Dead entries stay until they are replaced or removed, so only live ones are counted.
int ComponentRegistry::size() const {
    int n = 0;
    for (const auto &p : byName_)
        if (!p.isNull())
            ++n;
    return n;
}

}  // namespace ru4
