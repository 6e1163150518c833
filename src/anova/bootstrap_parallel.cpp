// Sharing the resamples of a bootstrap run among threads.
#include "anova/bootstrap_parallel.h"

#include "numerics/parallel_chunks.h"
#include "numerics/progress.h"
#include "numerics/worker_pool.h"
#include "shell/random.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

namespace quorel::anova::boot {

namespace {

std::int32_t blocos(std::int32_t B) { return B <= 0 ? 0 : (B - 1) / kReamostrasPorBloco + 1; }

// The threads of one run, taken from the pool; whatever ends the run (its end, an error, the
// user's Cancelar) stops them and waits for them.
class Equipe {
public:
    explicit Equipe(std::int32_t B) : B_(B) {}
    ~Equipe() {
        parar_ = true;
        if (threads_) threads_->join();
    }

    void inicia(int n, const std::vector<std::uint32_t>& sementes,
                const std::function<void(int, std::int32_t, Reamostra_t&)>& trabalho) {
        threads_.emplace([this, &sementes, &trabalho](unsigned t) { executa(static_cast<int>(t), sementes, trabalho); },
                         static_cast<unsigned>(n));
    }

    // Waits at most a moment for the end; true when every thread has ended.
    bool espera() { return threads_->waitFor(std::chrono::milliseconds(50)); }
    std::int64_t feitas() const { return feitas_.load(std::memory_order_relaxed); }
    std::exception_ptr erro() const {
        std::lock_guard<std::mutex> trava(mutex_);
        return erro_;
    }

private:
    void executa(int thread, const std::vector<std::uint32_t>& sementes,
                 const std::function<void(int, std::int32_t, Reamostra_t&)>& trabalho) {
        try {
            Reamostra_t r;
            for (std::int32_t i = proximo_++; i < static_cast<std::int32_t>(sementes.size()) && !parar_; i = proximo_++) {
                r.gerador.seed(sementes[static_cast<std::size_t>(i)]);
                const std::int32_t primeira = i * kReamostrasPorBloco + 1;
                const std::int32_t ultima = std::min(B_, primeira + kReamostrasPorBloco - 1);
                std::int32_t b = primeira;
                for (; b <= ultima && !parar_; ++b) trabalho(thread, b, r);
                // Counted a block at a time: the threads do not contend for the count.
                feitas_.fetch_add(b - primeira, std::memory_order_relaxed);
            }
        } catch (...) {
            std::lock_guard<std::mutex> trava(mutex_);
            if (!erro_) erro_ = std::current_exception();
            parar_ = true;
        }
    }

    const std::int32_t B_;
    // The flag every resample reads on a cache line of its own, apart from the counts the blocks
    // write.
    alignas(64) std::atomic<bool> parar_{false};
    alignas(64) std::atomic<std::int32_t> proximo_{0};
    std::atomic<std::int64_t> feitas_{0};
    mutable std::mutex mutex_;
    std::exception_ptr erro_;
    std::optional<PoolWork> threads_;   // last: joined before what its threads use ends
};

} // namespace

int threadsUsadas(const BootState& s) {
    std::int64_t n = s.threads;
    if (n <= 0) {
        const auto valores = static_cast<std::int64_t>(std::max<std::int32_t>(s.N_Boot, 0)) * static_cast<std::int64_t>(s.reserva.size());
        n = std::min<std::int64_t>(availableCores(), valores / static_cast<std::int64_t>(kValoresPorThread));
    }
    return static_cast<int>(std::clamp<std::int64_t>(n, 1, std::max<std::int32_t>(blocos(s.N_Boot), 1)));
}

void reamostraEmParalelo(const BootState& s, const std::function<void(int, std::int32_t, Reamostra_t&)>& trabalho) {
    const std::int32_t B = s.N_Boot;
    std::vector<std::uint32_t> sementes(static_cast<std::size_t>(blocos(B)));
    for (std::uint32_t& semente : sementes) semente = globalRandom().next32();
    ProgressScope progresso("Reamostragens de bootstrap", B);
    progresso.step(0);
    {
        Equipe equipe(B);
        equipe.inicia(threadsUsadas(s), sementes, trabalho);
        while (!equipe.espera()) progresso.step(equipe.feitas());
        if (equipe.erro()) std::rethrow_exception(equipe.erro());
    }
    progresso.step(B);
}

} // namespace quorel::anova::boot
