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
    static constexpr std::uint32_t kN = 624, kM = 397;

    static std::uint32_t mistura(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const std::uint32_t y = (a & 0x80000000u) | (b & 0x7fffffffu);
        return c ^ (y >> 1) ^ ((0u - (y & 1u)) & 0x9908b0dfu);
    }

    // The next state, then its tempered numbers.
    void gera() {
        std::uint32_t* x = estado_.data();
        for (std::uint32_t i = 0; i < kN - kM; ++i) x[i] = mistura(x[i], x[i + 1], x[i + kM]);
        for (std::uint32_t i = kN - kM; i < kN - 1; ++i) x[i] = mistura(x[i], x[i + 1], x[i + kM - kN]);
        x[kN - 1] = mistura(x[kN - 1], x[0], x[kM - 1]);
        for (std::uint32_t i = 0; i < kN; ++i) {
            std::uint32_t y = x[i];
            y ^= y >> 11;
            y ^= (y << 7) & 0x9d2c5680u;
            y ^= (y << 15) & 0xefc60000u;
            y ^= y >> 18;
            prontos_[i] = y;
        }
        usados_ = 0;
    }

    std::array<std::uint32_t, kN> estado_{};
    std::array<std::uint32_t, kN> prontos_{};
    std::uint32_t usados_ = kN;
};

} // namespace quorel::anova::boot
