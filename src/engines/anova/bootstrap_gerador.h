#pragma once
// The generator of one block of bootstrap resamples: MT19937 (the same numbers as std::mt19937
// from the same seed), producing its numbers a whole state at a time so that the loops that
// make them are vectorised. Resampling draws millions of numbers; this keeps their cost below
// that of the arithmetic they feed.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace quorel::anova::boot {

// Advances the 624 words of an MT19937 state and writes the 624 tempered numbers of the new
// state into prontos; the processor's widest vector unit does the work.
void proximoEstadoMT(std::uint32_t* estado, std::uint32_t* prontos);

// The places of vagas values drawn under equal levels among n levels, level l (from 0) having
// tamanho[l] values from place inicio[l]: slot i takes the level (u[2i] * n) >> 32 and within it
// the value (u[2i + 1] * tamanho[level]) >> 32, the generator's rule for a whole number below a
// count.
void lugaresSorteados(const std::uint32_t* u, std::size_t vagas, std::uint32_t n, const std::uint32_t* inicio,
                      const std::uint32_t* tamanho, std::uint32_t* lugares);

class GeradorMT {
public:
    GeradorMT() { seed(5489u); }

    void seed(std::uint32_t s) {
        estado_[0] = s;
        for (std::uint32_t i = 1; i < kN; ++i) estado_[i] = 1812433253u * (estado_[i - 1] ^ (estado_[i - 1] >> 30)) + i;
        usados_ = kN;
    }

    // The next n numbers, in order.
    void preenche(std::uint32_t* saida, std::size_t n) {
        while (n > 0) {
            // Whole states go straight to the output.
            while (usados_ == kN && n >= kN) {
                proximoEstadoMT(estado_.data(), saida);
                saida += kN;
                n -= kN;
            }
            if (n == 0) break;
            if (usados_ == kN) gera();
            const std::size_t m = std::min<std::size_t>(n, kN - usados_);
            std::copy_n(prontos_.data() + usados_, m, saida);
            usados_ += static_cast<std::uint32_t>(m);
            saida += m;
            n -= m;
        }
    }

    std::uint32_t next32() {
        std::uint32_t u;
        preenche(&u, 1);
        return u;
    }

private:
    static constexpr std::uint32_t kN = 624;

    // The next state, then its tempered numbers.
    void gera() {
        proximoEstadoMT(estado_.data(), prontos_.data());
        usados_ = 0;
    }

    std::array<std::uint32_t, kN> estado_{};
    std::array<std::uint32_t, kN> prontos_{};
    std::uint32_t usados_ = kN;
};

} // namespace quorel::anova::boot
