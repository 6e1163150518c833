#include "shell/app.h"

#include "shell/command_guard.h"
#include "shell/data_table.h"

namespace quorel {

DataTable& table1() {
    static DataTable* t = [] {
        auto* table = new DataTable;
        // A failed command leaves the table's controls enabled again.
        addCommandRestore([table] { table->resetControls(); });
        return table;
    }();
    return *t;
}

} // namespace quorel
