#pragma once
// Process-wide single instances. Each form module offers its own accessor in the same style
// (created on first use, kept for the whole run); these are the ones engines need.
namespace quorel {

class DataTable;

// The one data table (the data editor's Table1).
DataTable& table1();

} // namespace quorel
