#pragma once
// The program's one data table, created on first use and kept for the whole run. (Each form
// module offers its own accessor in the same style.)
namespace quorel {

class DataTable;

// The one data table (the data editor's Table1).
DataTable& table1();

} // namespace quorel
