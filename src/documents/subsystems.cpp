/*
 * Collects subsystem registrations made by static objects into one list and hands out a copy
 * sorted by order.
 */
#include "documents/subsystems.h"

#include <algorithm>

namespace ru4 {

namespace {
// A function-local static is built on its first call, so registrations from other files' static
// objects never find it unconstructed.
std::vector<RegisteredSubsystem> &registry() {
    static std::vector<RegisteredSubsystem> r;
    return r;
}
}  // namespace

SubsystemRegistration::SubsystemRegistration(int order, const char *name, SubsystemFactory factory) {
    registry().push_back({order, name, std::move(factory)});
}

std::vector<RegisteredSubsystem> registeredSubsystems() {
    auto r = registry();
    // Stable sort: equal orders keep the order in which they were registered.
    std::stable_sort(r.begin(), r.end(), [](const auto &a, const auto &b) { return a.order < b.order; });
    return r;
}

}  // namespace ru4
