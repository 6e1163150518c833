#pragma once
// Connects the main window's menu items to the roads of each subsystem.
namespace quorel {
void connectMenuRoads();
}
