#include "data/table1.h"

#include "data/data_table.h"
#include "services/command_guard.h"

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
