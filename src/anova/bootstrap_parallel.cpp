// Sharing the resamples of a bootstrap run among threads.
#include "anova/bootstrap_parallel.h"

#include "numerics/progress.h"
#include "shell/random.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace quorel::anova::boot {

namespace {

std::int32_t blocos(std::int32_t B) { return B <= 0 ? 0 : (B - 1) / kReamostrasPorBloco + 1; }

// The threads of one run; whatever ends the run (its end, an error, the user's Cancelar) stops
// them and waits for them.
class Equipe {
public:
    explicit Equipe(std::int32_t B) : B_(B) {}
    ~Equipe() {
        parar_ = true;
        for (std::thread& t : threads_) t.join();
    }

    void inicia(int n, const std::vector<std::uint32_t>& sementes,
                const std::function<void(int, std::int32_t, Reamostra_t&)>& trabalho) {
        restantes_ = n;
        for (int t = 0; t < n; ++t)
            threads_.emplace_back([this, t, &sementes, &trabalho] { executa(t, sementes, trabalho); });
    }

    // Waits at most a moment for the end; true when every thread has ended.
    bool espera() {
        std::unique_lock<std::mutex> trava(mutex_);
        return fim_.wait_for(trava, std::chrono::milliseconds(50), [this] { return restantes_ == 0; });
    }
    std::int64_t feitas() const { return feitas_.load(std::memory_order_relaxed); }
    std::exception_ptr erro() const { return erro_; }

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
        std::lock_guard<std::mutex> trava(mutex_);
        --restantes_;
        fim_.notify_all();
    }

    const std::int32_t B_;
    std::vector<std::thread> threads_;
    std::atomic<std::int32_t> proximo_{0};
    std::atomic<std::int64_t> feitas_{0};
    std::atomic<bool> parar_{false};
    std::mutex mutex_;
    std::condition_variable fim_;
    int restantes_ = 0;
    std::exception_ptr erro_;
};

} // namespace

int threadsUsadas(std::int32_t B, int threads) {
    int n = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
    n = std::max(n, 1);
    return static_cast<int>(std::min<std::int64_t>(n, std::max<std::int32_t>(blocos(B), 1)));
}

void reamostraEmParalelo(std::int32_t B, int threads,
                         const std::function<void(int, std::int32_t, Reamostra_t&)>& trabalho) {
    std::vector<std::uint32_t> sementes(static_cast<std::size_t>(blocos(B)));
    for (std::uint32_t& s : sementes) s = globalRandom().next32();
    ProgressScope progresso("Reamostragens de bootstrap", B);
    progresso.step(0);
    {
        Equipe equipe(B);
        equipe.inicia(threadsUsadas(B, threads), sementes, trabalho);
        while (!equipe.espera()) progresso.step(equipe.feitas());
        if (equipe.erro()) std::rethrow_exception(equipe.erro());
    }
    progresso.step(B);
}

} // namespace quorel::anova::boot
