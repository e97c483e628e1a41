#pragma once
// Subsystems join the main window by registering themselves: each registers a factory that the
// main window calls, in order, when it is created. A subsystem's object lives as long as the
// window and connects its own menu items through the Workspace (item(), guard()).
//
//   namespace { ru4::SubsystemRegistration reg(300, "edit commands",
//       [](ru4::Workspace &ws) { return std::make_unique<EditCommands>(ws); }); }
//
// Orders: 100 documents, 200 formatting, 300 editing commands, 400 inserting, 500 proofing,
// 600 output, 700 file tools, 800 online, 900 system. The main window links every subsystem
// library whole, so a registration is never dropped by the linker.

#include <functional>
#include <memory>
#include <vector>

namespace ru4 {

class Workspace;

class Subsystem {
public:
    virtual ~Subsystem() = default;
    // Runs once at the end of the main window's creation handler, when the settings file is
    // open and the language applied, in subsystem order: tool windows are created here.
    virtual void formCreate() {}
};

using SubsystemFactory = std::function<std::unique_ptr<Subsystem>(Workspace &)>;

struct SubsystemRegistration {
    SubsystemRegistration(int order, const char *name, SubsystemFactory factory);
};

struct RegisteredSubsystem {
    int order;
    const char *name;
    SubsystemFactory factory;
};

// Every registration, sorted by order.
std::vector<RegisteredSubsystem> registeredSubsystems();

}  // namespace ru4
