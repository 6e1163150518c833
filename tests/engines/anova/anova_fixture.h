#pragma once
// A small analysis-of-variance setup for tests: a data table, a model, responses, and the
// engine run into a string report with scripted messages.
#include "data/data_table.h"
#include "engines/anova/anova_state.h"
#include "engines/anova/anova_table.h"
#include "numerics/report_sink.h"
#include "support/scripted_prompts.h"

#include <string>
#include <vector>

namespace quorel::anova::test {

// Kind of a model line as the options dialog classifies it.
inline std::uint8_t lineKind(const std::string& line) {
    if (line.find("erro=") != std::string::npos) return KindError;
    if (line.find('(') != std::string::npos) return KindNested;
    if (line.find('*') != std::string::npos) return KindInteraction;
    return KindMain;
}

// Sets the model lines (the closing "Fim" is added) with their kinds and the error count.
inline void setModel(AnovaState& st, const std::vector<std::string>& lines) {
    st.lines = lines;
    st.lines.push_back("Fim");
    st.Num_FV = static_cast<std::int32_t>(st.lines.size());
    st.Num_Erros = 1;
    for (int i = 1; i <= st.Num_FV; ++i) {
        const std::string& l = st.lines[static_cast<std::size_t>(i - 1)];
        st.Tipo_FV[static_cast<std::size_t>(i)] = i == st.Num_FV ? static_cast<std::uint8_t>(KindError) : lineKind(l);
        if (l.find("erro=") != std::string::npos) ++st.Num_Erros;
    }
}

// Sets the responses with their transformation codes.
inline void setResponses(AnovaState& st, const std::vector<std::pair<std::string, std::vector<int>>>& responses) {
    st.responses.clear();
    st.Num_Var = 0;
    for (const auto& [name, codes] : responses) {
        st.responses.push_back(name);
        ++st.Num_Var;
        auto& tv = st.Transf_Var[static_cast<std::size_t>(st.Num_Var)];
        tv[0] = static_cast<std::uint8_t>(codes.size());
        for (std::size_t k = 0; k < codes.size(); ++k) tv[k + 1] = static_cast<std::uint8_t>(codes[k]);
    }
}

using Fields = std::vector<std::pair<QString, int>>;

// Numeric fields of the given names.
inline Fields numbers(std::initializer_list<const char*> names) {
    Fields f;
    for (const char* n : names) f.emplace_back(QString::fromUtf8(n), KindNumber);
    return f;
}

// Replaces the table by the given fields and rows.
inline void fillTable(DataTable& t, const std::vector<std::pair<QString, int>>& fields,
                      const std::vector<std::vector<Value>>& rows) {
    std::vector<FieldDef> defs;
    for (const auto& [name, kind] : fields) {
        FieldDef d;
        d.name = name;
        d.label = name;
        d.kind = kind;
        d.size = kind == KindText ? 40 : 0;
        defs.push_back(d);
    }
    std::vector<DataTable::LoadedRow> loaded;
    for (const auto& r : rows) {
        DataTable::LoadedRow lr;
        lr.values = r;
        loaded.push_back(std::move(lr));
    }
    t.load(defs, std::move(loaded), {}, 1);
}

// All level combinations of factors with the given numbers of levels (1-based, the last factor
// varying fastest), each followed by one response value, rows taken in the order r*step mod n
// so the table is not already sorted.
inline std::vector<std::vector<Value>> design(const std::vector<int>& levels, const std::vector<double>& y,
                                              std::size_t step = 7) {
    std::vector<std::vector<Value>> rows;
    std::vector<int> cur(levels.size(), 1);
    for (double v : y) {
        std::vector<Value> row;
        for (int c : cur) row.emplace_back(static_cast<double>(c));
        row.emplace_back(v);
        rows.push_back(std::move(row));
        for (std::size_t k = levels.size(); k-- > 0;) {
            if (++cur[k] <= levels[k]) break;
            cur[k] = 1;
        }
    }
    std::vector<std::vector<Value>> mixed;
    for (std::size_t r = 0; r < rows.size(); ++r) mixed.push_back(rows[(r * step) % rows.size()]);
    return mixed;
}

// Joins report lines, each ended by CR LF.
template <std::size_t N> std::string joinLines(const char* const (&lines)[N]) {
    std::string s;
    for (const char* l : lines) s += std::string(l) + "\r\n";
    return s;
}

// Data of the golden fixtures (the same values were given to R).
inline const std::vector<double> kYOneWay = {10.2, 11.5, 9.8, 14.1, 13.7, 15.2, 14.4, 8.9, 9.6};
inline const std::vector<double> kYBlocks = {27.7, 23.9, 25.7, 26.3, 25.8, 24.8, 28.0, 24.8, 29.0, 24.9, 27.6, 29.6};
inline const std::vector<double> kYFactorial = {34.4, 38.9, 39.5, 42.5, 38.9, 29.4, 30.2, 45.3, 38.8, 32.9, 39.3, 44.9};
inline const std::vector<double> kYThreeWay = {59.5, 47.8, 48.7, 41.2, 52.3, 46.8, 52.3, 53.5, 55.2, 47.0, 52.5, 41.4,
                                        46.1, 45.7, 37.9, 50.2, 51.0, 48.2, 53.8, 46.4, 43.2, 52.2, 45.9, 57.2};
inline const std::vector<double> kYNested = {28.7, 32.0, 31.0, 27.6, 34.7, 31.9, 30.3, 30.8, 32.0, 30.3, 21.0, 30.9,
                                      28.9, 30.6, 31.7, 34.2, 27.8, 33.9, 31.0, 33.1, 32.8, 32.2, 26.9, 29.7};
inline const std::vector<double> kYSplit = {63.7, 54.3, 56.7, 63.5, 64.6, 62.8, 54.7, 53.4, 69.1, 61.5, 60.5, 59.3,
                                     52.8, 63.7, 58.7, 58.9, 65.6, 64.9, 68.4, 57.1, 63.9, 68.3, 53.3, 54.8};

struct AnovaFixture {
    DataTable table;
    AnovaState st;
    StringReportSink out;
    quorel::test::ScriptedPrompts msg;

    std::string run() {
        Executa_Anava(st, table, out, msg);
        return out.text();
    }

    // A one-way analysis of y by trat on rows {trat, y}.
    std::string runOneWay(const std::vector<std::vector<Value>>& rows) {
        fillTable(table, numbers({"trat", "y"}), rows);
        setModel(st, {"trat"});
        setResponses(st, {{"y", {}}});
        return run();
    }
};

} // namespace quorel::anova::test
