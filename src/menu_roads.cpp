#include "menu_roads.h"

namespace quorel {
void connectMenuRoads() {}
} // namespace quorel
