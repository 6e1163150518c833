#include "menu_roads.h"

#include "anova/anava_road.h"
#include "shell/main_window.h"
#include "shell/report_preparation.h"
#include "shell/report_window.h"

namespace quorel {

void connectMenuRoads() {
    TQuorel1& w = Quorel1();
    connectRoad(w.Anava1, [] { anova::runAnavaRoad(FormNotaRich(), prepareReport(ReportRoad::Anava)); });
}

} // namespace quorel
