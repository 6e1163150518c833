/*
 * Finds the error term for test k of line i. Without a complex variance it is the next error line
 * at or below the tested line. With one, it combines two error strata: each order is mapped to the
 * line of that error stratum, and the inputs and result are checked in turn. The first failed
 * check fills falha and ends the call. The Prompts overload shows that text and returns nothing.
 */
#include "engines/anova/complex_error.h"

#include "engines/anova/means_tests.h"
#include "numerics/report_format.h"
#include "services/prompts.h"

#include <QString>
#include <cmath>
#include <limits>

namespace quorel::anova {

namespace {

// Line of error stratum `ordem` (the first error line from the top is stratum 1); 0 when there is
// no such stratum.
int linhaDoErro(const AnovaState& st, int ordem) {
    // Error lines are counted from the top, so the nth KindError line met is stratum n; the loop
    // stops at Num_FV as well as kMaxLines.
    int estrato = 0;
    for (int j = 1; j <= st.Num_FV && j <= kMaxLines; ++j)
        if (st.Tipo_FV[static_cast<std::size_t>(j)] == KindError && ++estrato == ordem) return j;
    return 0;
}

// The stratum an order names, or 0 when it names none: a whole number from 1 to Num_Erros
// (after rounding, as the dialog stores it) that some error line carries.
int estratoDe(const AnovaState& st, long double ordem) {
    if (!std::isfinite(ordem)) return 0;
    // Rounded half to even, as the dialog stores orders: 2.5 gives stratum 2 and 3.5 gives 4.
    const long double o = roundHalfEven(ordem);
    if (o < 1 || o > st.Num_Erros) return 0;
    return linhaDoErro(st, static_cast<int>(o));
}

std::string nomeLinha(const AnovaState& st, int i) {
    // A line without a stored name is shown by its number.
    return i >= 1 && i <= static_cast<int>(st.lines.size()) ? st.lines[static_cast<std::size_t>(i - 1)] : std::to_string(i);
}

} // namespace

ErroTeste Erro_Teste(const AnovaState& st, int i, int k) {
    ErroTeste r;
    // Lines and tests are numbered from 1; this bound keeps the V_Complexa lookup inside its
    // table.
    if (i < 1 || i > kMaxLines || k < 1 || k > kMaxTests) {
        r.falha = "Teste inexistente na linha " + std::to_string(i) + "!";
        return r;
    }
    const Var_Complexa& vc = st.V_Complexa[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
    if (!vc.Usa_VC) {
        r.erro = Erro_Proximo(st, i);
        return r;
    }
    const std::string origem = "Variância complexa da FV " + nomeLinha(st, i) + ", teste " + std::to_string(k) + ":\n";
    const int la = estratoDe(st, vc.Ordem_a), lb = estratoDe(st, vc.Ordem_b);
    const auto semErro = [&](const char* qual, long double ordem) {
        return origem + "a ordem do " + qual + " (" + fmtGeneral(ordem) + ") não corresponde a nenhum erro da ANAVA (1 a " +
               std::to_string(st.Num_Erros) + ")!";
    };
    if (la == 0) {
        r.falha = semErro("QMEa", vc.Ordem_a);
        return r;
    }
    if (lb == 0) {
        r.falha = semErro("QMEb", vc.Ordem_b);
        return r;
    }
    if (la == lb) {
        r.falha = origem + "QMEa e QMEb são o mesmo erro da ANAVA!";
        return r;
    }
    if (vc.Div_k == 0 || !std::isfinite(vc.Div_k)) {
        r.falha = origem + "o divisor k deve ser um número diferente de 0!";
        return r;
    }
    const Var_Q_Anava& a = st.Q_Anava[static_cast<std::size_t>(la)];
    const Var_Q_Anava& b = st.Q_Anava[static_cast<std::size_t>(lb)];
    const auto semGL = [&](const Var_Q_Anava& e, long double ordem) {
        return e.GL < 1 ? origem + "o erro " + fmtGeneral(roundHalfEven(ordem)) + " não tem graus de liberdade!" : std::string();
    };
    r.falha = semGL(a, vc.Ordem_a);
    // QMEb's degrees of freedom matter only when its coefficient is nonzero; with Coef_b 0 it adds
    // nothing to soma or to d.
    if (r.falha.empty() && vc.Coef_b != 0) r.falha = semGL(b, vc.Ordem_b);
    if (!r.falha.empty()) return r;

    const long double bq = vc.Coef_b * b.QM;
    const long double soma = a.QM + bq;
    // Satterthwaite: gl = (QMa + b QMb)² / (QMa²/GLa + (b QMb)²/GLb). For QMa 4 on 10, b 1, QMb 2
    // on 5 and k 2: soma 6, d 1.6 + 0.8 = 2.4, gl 15, qm 3.
    long double d = a.QM * a.QM / a.GL;
    if (vc.Coef_b != 0) d += bq * bq / b.GL;
    const long double qm = soma / vc.Div_k;
    const long double gl = soma * soma / d;
    if (!std::isfinite(qm) || !(qm > 0)) {
        r.falha = origem + "a variância complexa resultante (" + fmtGeneral(qm) + ") não é um número positivo!";
        return r;
    }
    // The degrees of freedom must round to at least 1 and fit an int32 before the cast below.
    if (!std::isfinite(gl) || !(roundHalfEven(gl) >= 1) || gl > std::numeric_limits<std::int32_t>::max()) {
        r.falha = origem + "os graus de liberdade resultantes (" + fmtGeneral(gl) + ") não são válidos!";
        return r;
    }
    r.erro.QM = qm;
    r.erro.GL = static_cast<std::int32_t>(roundHalfEven(gl));
    // SQ is built so that SQ / GL gives QM back.
    r.erro.SQ = qm * r.erro.GL;
    r.erro.Fc = gl;
    return r;
}

std::optional<Var_Q_Anava> Erro_Teste(const AnovaState& st, int i, int k, Prompts& msg) {
    ErroTeste r = Erro_Teste(st, i, k);
    if (!r) {
        // The refusal is followed by a line saying the test was not done.
        msg.showMessage(QString::fromStdString(r.falha + "\nO teste não foi feito."));
        return std::nullopt;
    }
    return r.erro;
}

} // namespace quorel::anova
