#include "menu_roads.h"

#include "shell/main_window.h"

namespace quorel {

void connectMenuRoads() {
    [[maybe_unused]] TQuorel1& w = Quorel1();
}

} // namespace quorel
