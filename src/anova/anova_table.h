#pragma once
// The analysis-of-variance driver and table: for every response and every analysis of it (the
// response as it is, then each transformation chosen) the sums of squares, the table in the
// report, and the tests chosen for each model line.
namespace quorel {
class DataTable;
class ReportSink;
class Prompts;
}

namespace quorel::anova {

struct AnovaState;
struct AnovaRun;

// Writes the table of response v (from 1) under analysis t (1 = untransformed, t >= 2 the
// transformation Transf_Var[v][t - 1]) and stores Fc and Pr of every line and CV.
void Quadro_Anava(AnovaRun& run, int v, int t);

// Runs every response and analysis on the store of the run.
void Executa_Anava(AnovaRun& run);

// The whole engine: copies the table (refusing more than 60 fields), runs every response and
// analysis, and writes the tables to the report. Messages go to msg.
void Executa_Anava(AnovaState& st, const DataTable& table, ReportSink& out, Prompts& msg);

} // namespace quorel::anova
