#pragma once
// Passes over the rows of an analysis of variance: spread over the cores in fixed pieces of rows
// (so that the outcome depends on the number of rows only, never on the number of cores), with
// their progress counted in rows read and reported from the calling thread, so that the window
// stays responsive however long the table.
#include "numerics/parallel_chunks.h"
#include "numerics/progress.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace quorel::anova {

// Rows a pass reads between two reports of its progress.
constexpr std::size_t kLinhasPorPasso = std::size_t{1} << 16;
// Rows of one piece of a pass spread over the cores.
constexpr std::size_t kLinhasPorPeca = std::size_t{1} << 20;

// One scope for the whole run, in rows read.
class ProgressoLinhas {
public:
    ProgressoLinhas(const std::string& rotulo, std::int64_t total) : escopo_(rotulo, total) {}
    // Adds rows read; throws OperationCancelled when the user asked to stop.
    void soma(std::int64_t linhas) {
        feitas_ += linhas;
        escopo_.step(feitas_);
    }

private:
    ProgressScope escopo_;
    std::int64_t feitas_ = 0;
};

// Rows of one piece of a pass whose outcome does not depend on where the pieces end (finding the
// levels of a column): small pieces share the rows evenly among the cores.
constexpr std::size_t kLinhasPorPecaMenor = kLinhasPorPeca / 8;
static_assert(kLinhasPorPecaMenor % kLinhasPorPasso == 0);

// Number of pieces of a pass over n rows.
inline std::size_t Numero_Pecas(std::size_t n, std::size_t porPeca = kLinhasPorPeca) {
    return std::max<std::size_t>(1, (n + porPeca - 1) / porPeca);
}

// Calls peca(i, de, ate, avanca) for every piece i of rows [de, ate) of n (porPeca rows a piece),
// on up to as many threads as there are cores. A piece reads its rows in steps of kLinhasPorPasso
// and calls avanca(rows) after each: false means the user asked to stop, and the piece returns.
// Throws OperationCancelled after the pieces when the user asked to stop, or the first failure
// of a piece.
template <class Peca>
void Em_Pecas(std::size_t n, ProgressoLinhas* progresso, Peca peca, std::size_t porPeca = kLinhasPorPeca) {
    const std::thread::id dono = std::this_thread::get_id();
    std::atomic<std::int64_t> feitas{0};
    std::atomic<bool> parar{false};
    std::int64_t relatadas = 0;
    const auto relata = [&] {
        const std::int64_t agora = feitas.load();
        progresso->soma(agora - relatadas);
        relatadas = agora;
    };
    const auto avanca = [&](std::size_t linhas) {
        feitas += static_cast<std::int64_t>(linhas);
        if (parar) return false;
        if (progresso && std::this_thread::get_id() == dono) {
            try {
                relata();
            } catch (const OperationCancelled&) {
                parar = true;
                return false;
            }
        }
        return true;
    };
    forEachChunk(Numero_Pecas(n, porPeca), [&](std::size_t i) {
        if (parar) return;
        const std::size_t de = i * porPeca;
        try {
            peca(i, de, std::min(n, de + porPeca), avanca);
        } catch (...) {
            parar = true;   // the pieces under way stop at their next step
            throw;
        }
    });
    if (parar) throw OperationCancelled();
    if (progresso) relata();
}

} // namespace quorel::anova
