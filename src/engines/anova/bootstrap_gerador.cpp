// The loops of resampling that run over every number drawn, in a form the compiler vectorises and
// built for the widest vector unit the processor has: the state update and tempering of MT19937
// (the state is updated in three stretches whose words depend only on words already final), and
// the mapping of the numbers to the places of the values drawn.
#include "engines/anova/bootstrap_gerador.h"

#include <immintrin.h>

#include <algorithm>

namespace quorel::anova::boot {

// Built for each vector unit and chosen by the processor at run time; g++ vectorises loops whose
// counts leave a remainder only when optimising fully.
#if defined(__clang__)
#define QUOREL_VETORIZADO __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define QUOREL_VETORIZADO __attribute__((target_clones("avx512f", "avx2", "default"), optimize("O3")))
#endif

namespace {

constexpr std::uint32_t kN = 624, kM = 397;

inline std::uint32_t mistura(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const std::uint32_t y = (a & 0x80000000u) | (b & 0x7fffffffu);
    return c ^ (y >> 1) ^ ((0u - (y & 1u)) & 0x9908b0dfu);
}

} // namespace

QUOREL_VETORIZADO void proximoEstadoMT(std::uint32_t* estado, std::uint32_t* prontos) {
    std::uint32_t* x = estado;
    // Words 0..226 take word i + 397 of the old state; words 227..453 and 454..622 take word
    // i - 227 of the new one, written by the stretch before.
    for (std::uint32_t i = 0; i < kN - kM; ++i) x[i] = mistura(x[i], x[i + 1], x[i + kM]);
    for (std::uint32_t i = kN - kM; i < 2 * (kN - kM); ++i) x[i] = mistura(x[i], x[i + 1], x[i + kM - kN]);
    for (std::uint32_t i = 2 * (kN - kM); i < kN - 1; ++i) x[i] = mistura(x[i], x[i + 1], x[i + kM - kN]);
    x[kN - 1] = mistura(x[kN - 1], x[0], x[kM - 1]);
    for (std::uint32_t i = 0; i < kN; ++i) {
        std::uint32_t y = x[i];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= y >> 18;
        prontos[i] = y;
    }
}

namespace {

// The high 32 bits of the products of the 32-bit lanes of x and y.
// (The zero-masked forms, with every lane kept, say what the lanes not written would hold.)
__attribute__((target("avx512f"))) inline __m512i altos(__m512i x, __m512i y) {
    constexpr __mmask8 todas = 0xFF;
    const __m512i pares = _mm512_maskz_mul_epu32(todas, x, y);
    const __m512i impares =
        _mm512_maskz_mul_epu32(todas, _mm512_maskz_srli_epi64(todas, x, 32), _mm512_maskz_srli_epi64(todas, y, 32));
    return _mm512_mask_blend_epi32(0xAAAA, _mm512_maskz_srli_epi64(todas, pares, 32), impares);
}

// Sixteen slots at a time, the levels' places and sizes looked up in two registers each (so at
// most 32 levels).
__attribute__((target("avx512f"))) std::size_t lugaresAvx512(const std::uint32_t* u, std::size_t vagas, std::uint32_t n,
                                                             const std::uint32_t* inicio, const std::uint32_t* tamanho,
                                                             std::uint32_t* lugares) {
    alignas(64) std::uint32_t ini[32] = {}, tam[32] = {};
    std::copy_n(inicio, n, ini);
    std::copy_n(tamanho, n, tam);
    const __m512i ini0 = _mm512_load_si512(ini), ini1 = _mm512_load_si512(ini + 16);
    const __m512i tam0 = _mm512_load_si512(tam), tam1 = _mm512_load_si512(tam + 16);
    const __m512i pares = _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i impares = _mm512_add_epi32(pares, _mm512_set1_epi32(1));
    const __m512i niveis = _mm512_set1_epi32(static_cast<int>(n));
    std::size_t i = 0;
    for (; i + 16 <= vagas; i += 16) {
        const __m512i v0 = _mm512_loadu_si512(u + 2 * i), v1 = _mm512_loadu_si512(u + 2 * i + 16);
        const __m512i a = altos(_mm512_permutex2var_epi32(v0, pares, v1), niveis);
        const __m512i o = altos(_mm512_permutex2var_epi32(v0, impares, v1), _mm512_permutex2var_epi32(tam0, a, tam1));
        _mm512_storeu_si512(lugares + i, _mm512_add_epi32(_mm512_permutex2var_epi32(ini0, a, ini1), o));
    }
    return i;
}

} // namespace

void lugaresSorteados(const std::uint32_t* u, std::size_t vagas, std::uint32_t n, const std::uint32_t* inicio,
                      const std::uint32_t* tamanho, std::uint32_t* lugares) {
    static const bool avx512 = __builtin_cpu_supports("avx512f");
    std::size_t i = avx512 && n <= 32 ? lugaresAvx512(u, vagas, n, inicio, tamanho, lugares) : 0;
    for (; i < vagas; ++i) {
        const auto a = static_cast<std::uint32_t>((static_cast<std::uint64_t>(u[2 * i]) * n) >> 32);
        const auto o = static_cast<std::uint32_t>((static_cast<std::uint64_t>(u[2 * i + 1]) * tamanho[a]) >> 32);
        lugares[i] = inicio[a] + o;
    }
}

} // namespace quorel::anova::boot
