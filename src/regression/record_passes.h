#pragma once
// Passes over the records of a fit: each record with no missing field read, its terms evaluated
// (in long double, with bounds on their errors, or also in doubled precision) and visited, chunk
// by chunk, several chunks at a time on every core for a long table. The chunks' results are
// combined in their order, so a pass gives the same sums on any number of cores.
#include "numerics/parallel_chunks.h"
#include "regression/regression_fit.h"
#include "shell/data_table.h"

#include <algorithm>
#include <array>
#include <optional>
#include <thread>
#include <vector>

namespace quorel::regression {

// Records a worker takes at a time: every sum is made of these chunks, combined in their order,
// so a fit is the same on any number of cores.
constexpr int kChunkRecords = 16384;
// How a pass evaluates the terms of a record: their long double values, with the bounds on their
// errors, or also in doubled precision.
enum class Evaluation { Plain, WithErrors, Doubled };

// Work space of the records of one chunk.
struct RowSpace {
    std::array<long double, kValueSlots + 1> values{};
    std::vector<long double> z, errors;
    std::vector<DoubledExtended> zd;
};

// Visits the records of the source with no missing field, evaluated into the row space:
// visit(state, space) for each, on a state made by make() for each chunk of kChunkRecords
// records; finish(state) ends a chunk and merge(state) takes the chunks in order. A long table
// goes several chunks at a time on every core, with done() told the records finished after each
// wave, unless a term assigns to the row value array: then the value it leaves carries from
// record to record, in order.
template <class Make, class Visit, class Finish, class Merge>
inline void overRecords(const RowSource& src, Evaluation how, const RecordsDone& done, Make make, Visit visit, Finish finish,
                 Merge merge) {
    const int rows = src.table.recordCount();
    const int chunks = (rows + kChunkRecords - 1) / kChunkRecords;
    const bool carried = std::any_of(src.terms.compiled.begin(), src.terms.compiled.end(),
                                     [](const CompiledTerm& t) { return t.assigns(); });
    const bool parallel = rows > kLongRegressionTable && !carried;
    const int wave = parallel ? static_cast<int>(2 * std::max(1u, std::thread::hardware_concurrency())) : 1;
    RowSpace shared;
    using State = decltype(make());
    std::vector<std::optional<State>> states(static_cast<std::size_t>(wave));
    if (done) done(0);
    for (int first = 0; first < chunks; first += wave) {
        const int count = std::min(wave, chunks - first);
        auto chunk = [&](std::size_t i) {
            RowSpace own;
            RowSpace& space = parallel ? own : shared;
            std::optional<State>& state = states[i];
            state.emplace(make());
            const int begin = (first + static_cast<int>(i)) * kChunkRecords;
            const int end = std::min(rows, begin + kChunkRecords);
            const auto& terms = src.terms.compiled;
            for (int r = begin; r < end; ++r) {
                if (!readRecord(src.table, r, src.fields, space.values.data())) continue;
                long double* values = space.values.data();
                switch (how) {
                case Evaluation::Plain: evaluateRow(terms, values, src.responseField, space.z); break;
                case Evaluation::WithErrors: evaluateRow(terms, values, src.responseField, space.z, space.errors); break;
                case Evaluation::Doubled:
                    evaluateRow(terms, values, src.responseField, space.z, space.zd, space.errors);
                    break;
                }
                visit(*state, space);
            }
            finish(*state);
        };
        if (parallel) forEachChunk(static_cast<std::size_t>(count), chunk);
        else
            for (int i = 0; i < count; ++i) chunk(static_cast<std::size_t>(i));
        for (int i = 0; i < count; ++i) {
            merge(std::move(*states[static_cast<std::size_t>(i)]));
            states[static_cast<std::size_t>(i)].reset();
        }
        if (done) done(std::min(rows, (first + count) * kChunkRecords));
    }
}

} // namespace quorel::regression
