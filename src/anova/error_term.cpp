/*
 * Combines error lines into the error term that a test of a model line is run against.
 */
#include "anova/error_term.h"

#include "anova/means_tests.h"
#include "numerics/report_format.h"

#include <cmath>
#include <limits>

namespace quorel::anova {

Var_Q_Anava Erro_Teste(const AnovaState& s, int i, int k) {
    // A line or test number out of range gives a default-constructed term.
    if (i < 1 || i > kMaxLines || k < 1 || k > kMaxTests) return {};
    const Var_Complexa& vc = s.V_Complexa[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
    if (!vc.Usa_VC) return Erro_Proximo(s, i);

    const long double ordemA = roundHalfEven(vc.Ordem_a), ordemB = roundHalfEven(vc.Ordem_b);
    long double qm = 0, d = 0;
    int ordem = 0;
    for (int j = 1; j <= s.Num_FV && j <= kMaxLines; ++j) {
        const auto uj = static_cast<std::size_t>(j);
        if (s.Tipo_FV[uj] != KindError) continue;
        ++ordem;
        const Var_Q_Anava& e = s.Q_Anava[uj];
        // When both orders name the same error line, it contributes twice: once unweighted and
        // once times b.
        if (ordem == ordemA) {
            qm += e.QM;
            // d builds the Satterthwaite denominator. For example, QMa = 4 on 10 df, b = 1, QMb =
            // 2 on 20 df and k = 1 give qm = 6, d = 1.6 + 0.2 = 1.8 and df = 36 / 1.8 = 20.
            d += e.QM * e.QM / e.GL;
        }
        if (ordem == ordemB) {
            const long double bq = vc.Coef_b * e.QM;
            qm += bq;
            d += bq * bq / e.GL;
        }
    }
    Var_Q_Anava erro;
    erro.QM = qm / vc.Div_k;
    // Div_k times QM gives back qm, so k cancels out of the degrees of freedom.
    const long double gl = (vc.Div_k * erro.QM) * (vc.Div_k * erro.QM) / d;
    const long double arredondado = roundHalfEven(gl);
    erro.GL = std::isfinite(arredondado) && arredondado >= 0 && arredondado <= std::numeric_limits<std::int32_t>::max()
                  ? static_cast<std::int32_t>(arredondado)
                  : 0;
    erro.SQ = erro.QM * erro.GL;
    erro.Fc = gl;
    return erro;
}

} // namespace quorel::anova
