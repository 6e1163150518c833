#pragma once
// One guard around every menu item, button and key handler: nothing thrown ever reaches Qt.
#include <functional>
#include <stdexcept>
#include <string>

namespace quorel {

// An error a command raises on purpose; its message is shown as it is.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs cmd; on an escaping exception restores the cursor (keeping the busy cursors of an
// enclosing command) and every registered state (the data table's controls, ...) and shows the
// error's message (nothing when the user cancelled it, OperationCancelled). Returns false when
// cmd failed or was cancelled.
bool runCommand(const std::function<void()>& cmd);

// Registers something to put back when a command fails (called in registration order).
void addCommandRestore(const std::function<void()>& restore);

// How the busy cursor is shown: the windows install these at start-up (installQtBusyCursor);
// without them the guard only counts its busy cursors.
struct BusyCursorHooks {
    std::function<void()> show;       // one more busy cursor over the application
    std::function<void()> restore;    // the cursor before the last show
    std::function<void()> clearAll;   // every cursor set over the application removed
};
void setBusyCursorHooks(BusyCursorHooks hooks);

// Shows the busy cursor for its lifetime.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    friend bool runCommand(const std::function<void()>& cmd);
    static void reinstate();
};

} // namespace quorel
