#pragma once
// Connects the main window's menu items to the roads of each subsystem (see connectRoad in
// shell/main_window.h: a connected item is enabled, the others stay disabled).
namespace quorel {
void connectMenuRoads();
}
