#pragma once
// The busy cursor of the command guard as the application's override cursor.

namespace quorel {

// Installs the override cursor as the guard's busy cursor (done at start-up by the program and
// the tests).
void installQtBusyCursor();

} // namespace quorel
