#include "anova/anova_table.h"

#include "anova/anova_state.h"
#include "anova/line_tests.h"
#include "anova/sums_of_squares.h"
#include "anova/table_store.h"
#include "numerics/chi2_f.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"
#include "shell/prompts.h"

#include <cmath>
#include <exception>

namespace quorel::anova {

namespace {

const char* const kCRLF = "\r\n";
const std::string kRule(80, '-');

const char* const kTransfLabels[] = {
    "Variável sem transformação ( Y )",
    "Raiz quadrada - SQRT ( Y )",
    "Raiz quadrada de Y + 0.5 - SQRT ( Y + 0.5 )",
    "Raiz quadrada de Y + 1.0 - SQRT ( Y + 1.0 )",
    "Logarítmo base 10 de Y  - Log10 ( Y )",
    "Logarítmo neperiano de Y  - Ln( Y )",
};

// The first n characters of a UTF-8 text; sets cut when the text was longer.
std::string firstChars(const std::string& s, std::size_t n, bool& cut) {
    std::size_t chars = 0;
    for (std::size_t b = 0; b < s.size(); ++b) {
        if ((static_cast<unsigned char>(s[b]) & 0xC0) == 0x80) continue;
        if (chars == n) {
            cut = true;
            return s.substr(0, b);
        }
        ++chars;
    }
    return s;
}

// Sums of squares and mean squares: scientific above 1e9 or below 1e-6, else 6 decimals.
std::string fmtSQ(long double v, int w) { return v > 1e9L || v < 1e-6L ? fmtSci(v, w) : fmtFixed(v, w, 6); }

const std::string& lineOf(const AnovaState& st, int i) { return st.lines.at(static_cast<std::size_t>(i - 1)); }

void messageOnFailure(AnovaRun& run, const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception&) {
        run.msg.showMessage(QString::fromUtf8("Arquivo com prováveis campos em branco!"));
    }
}

} // namespace

void Quadro_Anava(AnovaRun& run, int v, int t) {
    AnovaState& st = run.st;
    const int L = st.Num_FV;
    const auto kind = [&](int i) { return st.Tipo_FV[static_cast<std::size_t>(i)]; };
    auto& Q = st.Q_Anava;
    const int code = t <= 1 ? 0 : st.Transf_Var[static_cast<std::size_t>(v)][static_cast<std::size_t>(t - 1)];

    std::string s;
    s += kRule + kCRLF + kCRLF;
    s += " Variável analisada: " + st.responses.at(static_cast<std::size_t>(v - 1)) + kCRLF + kCRLF;
    s += std::string(" Opção de transformação: ") + (code >= 0 && code <= 5 ? kTransfLabels[code] : "") + kCRLF + kCRLF;
    s += kRule + kCRLF + kCRLF + kCRLF;
    s += std::string(21, ' ') + "TABELA DE ANÁLISE DE VARIÂNCIA" + kCRLF + kCRLF + kCRLF;
    s += kRule + kCRLF;
    s += padRight("FV", 20) + " " + "  GL" + " " + padLeft("SQ", 18) + " " + padLeft("QM", 17) + " " +
         padLeft("Fc", 10) + " " + " Pr>Fc" + kCRLF;
    s += kRule + kCRLF;
    run.out.append(s);

    bool cut = false;
    int stratum = 0;
    for (int i = 1; i <= L; ++i) {
        Var_Q_Anava& q = Q[static_cast<std::size_t>(i)];
        const bool error = kind(i) == KindError;
        std::string name;
        if (error) {
            ++stratum;
            name = st.Num_Erros < 2 ? "erro  " : "erro " + std::to_string(stratum);
        } else {
            name = firstChars(i < L ? lineOf(st, i) : std::string("Fim"), 20, cut);
        }
        std::string row = padRight(name, 20) + " " + fmtInt(q.GL, 4) + " " + fmtSQ(q.SQ, 18) + " " + fmtSQ(q.QM, 17);
        int j = i;
        if (!error) {
            while (j < L && kind(j) != KindError) ++j;
            const Var_Q_Anava& d = Q[static_cast<std::size_t>(j)];
            q.Fc = d.QM <= 0 ? 999999999.0L : q.QM / d.QM;
            row += " " + (q.Fc <= 1e7L ? fmtFixed(q.Fc, 10, 3) : fmtSci(q.Fc, 10));
        }
        if (q.Fc <= 0) q.Fc = 1e-11L;
        if (!error) {
            const Var_Q_Anava& d = Q[static_cast<std::size_t>(j)];
            if (d.GL < 1 || q.GL < 1) q.Pr = 1e-6L;
            else if (q.Fc >= 100) q.Pr = 1 - apf_pp(q.Fc, q.GL, d.GL);
            else q.Pr = 1 - apf(q.Fc, q.GL, d.GL);
        }
        if (q.Pr < 0) q.Pr = 1e-6L;
        if (!error) row += " " + fmtFixed(q.Pr, 5, 4);
        run.out.append(row + kCRLF);
    }

    s = kRule + kCRLF;
    s += padRight("Total corrigido", 20) + " " + fmtInt(st.GL_Total, 4) + " " +
         (st.SQ_Total > 1e9L ? fmtSci(st.SQ_Total, 18) : fmtFixed(st.SQ_Total, 18, 6)) + kCRLF;
    s += kRule + kCRLF;
    stratum = 0;
    for (int e = 1; e <= L && stratum < st.Num_Erros; ++e) {
        if (kind(e) != KindError) continue;
        ++stratum;
        const long double qm = Q[static_cast<std::size_t>(e)].QM;
        st.CV = (qm <= 0 || st.Media_Geral == 0) ? 0.0L : 100 * std::sqrt(qm) / st.Media_Geral;
        s += (st.Num_Erros < 2 ? std::string("CV  (%) = ") : "CV " + std::to_string(stratum) + " (%) = ") +
             fmtFixed(st.CV, 18, 2) + kCRLF;
    }
    s += "Média geral: " + fmtFixed(st.Media_Geral, 18, 7) + "      Número de observações: " + fmtFixed(st.N_Obs, 12, 0) + kCRLF;
    s += kRule + kCRLF + kCRLF;
    if (cut) {
        s += std::string("Obs. Codificações usadas para as FV do quadro de ANAVA") + kCRLF + kRule + kCRLF;
        for (int i = 1; i <= L; ++i) s += std::to_string(i) + ": " + (i < L ? lineOf(st, i) : std::string("Fim")) + kCRLF;
        s += kRule + kCRLF + kCRLF + kCRLF + kCRLF;
    }
    s += std::string(kCRLF) + kCRLF + kCRLF;
    run.out.append(s);
}

void Executa_Anava(AnovaRun& run) {
    AnovaState& st = run.st;
    Confere_FV(run);
    if (st.Abandona) {
        run.msg.showMessage(QString::fromUtf8("Fontes de variação com digitação errada, \nou faltando * ou parenteses!"));
        return;
    }
    for (int v = 1; v <= st.Num_Var; ++v) {
        const int analyses = st.Transf_Var[static_cast<std::size_t>(v)][0] + 1;
        for (int t = 1; t <= analyses; ++t) {
            Totais_Resposta(run, v, t);
            if (st.Abandona) continue;
            SQ_Modelo(run, v, t);
            SQ_Residuo(st);
            messageOnFailure(run, [&] { Quadro_Anava(run, v, t); });
            for (int i = 1; i <= st.Num_FV; ++i)
                if (st.Tipo_FV[static_cast<std::size_t>(i)] != KindError)
                    messageOnFailure(run, [&] { Executa_Opcoes(run, v, t, i); });
        }
        st.Abandona = false;
    }
}

void Executa_Anava(AnovaState& st, const DataTable& table, ReportSink& out, Prompts& msg) {
    TableStore store;
    if (!Grava_Tab1(st, table, msg, store) || st.Abandona) return;
    AnovaRun run(st, store, out, msg);
    Executa_Anava(run);
}

} // namespace quorel::anova
