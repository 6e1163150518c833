// Fixed-width reports of the bootstrap comparisons.
#include "engines/anova/bootstrap_engine.h"

#include "numerics/report_format.h"
#include "numerics/report_sink.h"

#include <cmath>

namespace quorel::anova::boot {

namespace {

const std::string kRule(79, '-');
const std::string kCrLf = "\r\n";
// Thirteen blanks and a dash fill the 14 characters of a number cell in Relat_Prob_Pares, so pairs
// not shown still keep their columns.
const std::string kTraco = "             -";

std::size_t at(std::int32_t i) { return static_cast<std::size_t>(i); }

// A text in exactly w bytes: cut at a character boundary, padded with blanks.
std::string exato(const std::string& s, std::size_t w) {
    // The blanks added count on t holding at most w bytes. A character cut at the boundary leaves
    // fewer bytes, and the padding brings the text back to exactly w.
    std::string t = cutUtf8(s, w);
    t.append(w - t.size(), ' ');
    return t;
}

// A number in w characters with d decimals; an infinite one as the sign of infinity, one that is
// not a number as a dash (the report says why beside it).
std::string celula(long double v, int w, int d) {
    // Finite values go first, then NaN, so only an infinite value reaches the last line, where its
    // sign picks the mark.
    if (std::isfinite(v)) return fmtFixed(v, w, d);
    if (std::isnan(v)) return padLeft("-", w);
    return padLeft(v > 0 ? "∞" : "-∞", w);
}

// Niveis is indexed from 1, as Calc_Anava_Obs reads it with Niveis[l], so a level number indexes
// it unchanged.
const std::string& nomeNivel(const BootState& s, std::int32_t trat) { return s.Niveis[at(trat)].nome; }

// Position i counts from 1 and is read from Medias_Obs[i - 1]. After Ordena_Medias_Obs this is the
// level sorted into that place, not level i.
const tipotr& naPosicao(const BootState& s, std::int32_t i) { return s.Medias_Obs[at(i - 1)]; }

// Why a least significant difference is infinite, when it is: its critical value is, because at
// least the share alpha of the resamples have no variation within their levels while their means
// differ (their statistics are infinite).
std::string motivoDms(const BootState& s, long double dms) {
    // An empty text when dms is finite lets callers append the note without testing.
    if (std::isfinite(dms)) return {};
    return "DMS infinita: em pelo menos " + fmtGeneral(100 * s.Alpha_Boot, '.') +
           "% das reamostragens não há variação dentro dos níveis (Q.M. do erro nulo) e as médias diferem, e o valor "
           "crítico do bootstrap é infinito." + kCrLf;
}

std::string cabecalhoCodificacao() {
    return "  Codific. Nome  ou  número no arquivo                  média" + kCrLf + kRule + kCrLf;
}

// Marks of the Tukey-like and SNK-like groups, then the closing rule.
std::string mediasAgrupadas(const BootState& s, const std::vector<gr>& grupos) {
    std::string t = "Média harmônica:                " + fmtFixed(s.Media_Harm, 19, 6) + " " + kCrLf;
    t += "Nível nomimal de significância: " + fmtFixed(s.Alpha_Boot, 19, 6) + " " + kCrLf + kRule + kCrLf;
    t += "Obs. Cod.: indica codificação ou nome dos tratamentos veja tabela anterior" + kCrLf + kCrLf;
    t += "      Cod.               média Grupo                         " + kCrLf + kRule + kCrLf;
    // There is one column of marks per group, each as wide as its number plus the letter.
    const auto G = static_cast<std::int32_t>(grupos.size());
    for (std::int32_t i = 1; i <= s.k(); ++i) {
        t += fmtInt(i, 10) + " " + fmtFixed(naPosicao(s, i).media_trat, 19, 6) + " ";
        for (std::int32_t g = 1; g <= G; ++g) {
            // Groups are marked from the highest number down. With G = 3, the groups 1, 2 and 3
            // show 3, 2 and 1.
            const std::string marca = std::to_string(G - g + 1);
            const gr& q = grupos[at(g - 1)];
            // A position between q.ini and q.fim takes "a" and its mark. Any other position takes
            // blanks of the same width, so with G = 12 a missing "a12" becomes three blanks.
            t += (q.ini <= i && i <= q.fim) ? "a" + marca : std::string(marca.size() + 1, ' ');
        }
        t += kCrLf;
    }
    return t + kRule + kCrLf + kCrLf + kCrLf;
}

} // namespace

void Relat_Anava_Boot(const BootState& s, ReportSink& r) {
    const tipo_anava& a = s.Anava_Obs;
    std::string t = kCrLf + kRule + kCrLf + kCrLf + "Número de reamostragem de bootstrap: " + std::to_string(s.N_Boot) + kCrLf +
                    kCrLf + "Análise de variância via bootstrap" + kCrLf + kRule + kCrLf + kCrLf;
    t += kCrLf + "FV                   G.L.               S.Q.               Q.M.       F    Pr>F" + kCrLf + kRule + kCrLf;
    // F passes through celula because fechaAnava makes it infinite when the error has no variation
    // and the levels differ. Pr>F is the bootstrap probability, while the parametric one is
    // printed below.
    t += kCrLf + exato(s.nomeClasse, 17) + " " + fmtInt(a.GL_Trat, 7) + " " + fmtFixed(a.SQ_Trat, 18, 6) + " " +
         fmtFixed(a.QM_Trat, 18, 8) + " " + celula(a.Fc, 7, 3) + " " + fmtFixed(s.Anava_Boot.Pr, 7, 4) + kCrLf;
    t += kCrLf + "Erro             " + " " + fmtInt(a.GL_Erro, 7) + " " + fmtFixed(a.SQ_Erro, 18, 6) + " " +
         fmtFixed(a.QM_Erro, 18, 8) + kCrLf + kRule + kCrLf;
    t += kCrLf + "Total            " + " " + fmtInt(a.GL_Total, 7) + " " + fmtFixed(a.SQ_Total, 18, 6) + kCrLf + kCrLf + kCrLf;
    t += kCrLf + "Probabilidade paramétrica do teste F assumindo normalidade:  " + fmtFixed(a.Pr, 7, 4) + kCrLf;
    if (std::isinf(a.Fc))
        t += "F infinito: não há variação dentro dos níveis (Q.M. do erro nulo) e as médias diferem." + kCrLf;
    const long double cv = 100 * std::sqrt(a.QM_Erro) / s.Media_Geral_Obs;
    // The general mean is passed as the origin and its deviation, the two parts Calc_Anava_Obs
    // keeps, rather than as their sum.
    t += kCrLf + "Média geral:  " + fmtFixedSum(s.Origem_Obs, s.Desvio_Media_Geral_Obs, 19, 10) + "         CV: " + " " + celula(cv, 10, 4) + kCrLf;
    if (!std::isfinite(cv)) t += "CV não calculado: a média geral é zero." + kCrLf;
    t += kRule + kCrLf + kCrLf + "Resultado das comparações múltiplas via bootstrap" + kCrLf + kCrLf + kRule + kCrLf + kCrLf;
    r.append(t);
}

void Relat_Prob_Pares(const BootState& s, ReportSink& r) {
    const std::int32_t k = s.k();
    std::string t = "Comparações múltiplas com probabilidades ajustadas e corrigidas" + kCrLf + kRule + kCrLf + kCrLf +
                    "Codificações usadas para os tratamentos e médias observadas" + kCrLf + kRule + kCrLf + kCrLf;
    t += cabecalhoCodificacao();
    for (std::int32_t i = 1; i <= k; ++i)
        t += fmtInt(i, 10) + " " + exato(nomeNivel(s, naPosicao(s, i).trat), 30) + " " +
             fmtFixed(naPosicao(s, i).media_trat, 19, 6) + kCrLf;
    t += kRule + kCrLf + kCrLf + kCrLf + "Valores observados de:" + kCrLf +
         "[X(i)-X(j)]    Pr|[X(i)-X(j)]|>0 corr.  e   Pr|[X(i)-X(j)]|>0 aj." + kCrLf + kRule + kCrLf + kCrLf;
    // Columns come in blocks of five. With k = 12 the blocks are 1 to 5, 6 to 10 and 11 to 12,
    // each block listing every row.
    for (std::int32_t primeira = 1; primeira <= k; primeira += 5) {
        const std::int32_t ultima = std::min(primeira + 4, k);
        t += "Cod. ";
        for (std::int32_t c = primeira; c <= ultima; ++c) t += fmtInt(c, 14) + " ";
        t += kCrLf + kRule + kCrLf;
        for (std::int32_t i = 1; i <= k; ++i) {
            std::string dif = fmtInt(i, 4) + " ", pc = "P-c  ", pa = "P-a  ";
            for (std::int32_t c = primeira; c <= ultima; ++c) {
                // Only pairs with column below row are filled, so each pair appears once, as row
                // mean less column mean.
                if (c < i) {
                    dif += fmtFixed(naPosicao(s, i).media_trat - naPosicao(s, c).media_trat, 14, 6) + " ";
                    // P_Valores holds both probabilities of a pair on either side of its diagonal:
                    // the corrected one at [c][i] and the adjusted one at [i][c], both indexed
                    // from 1.
                    pc += fmtFixed(s.P_Valores[at(c)][at(i)], 14, 6) + " ";
                    pa += fmtFixed(s.P_Valores[at(i)][at(c)], 14, 6) + " ";
                } else {
                    dif += kTraco + " ";
                    pc += kTraco + " ";
                    pa += kTraco + " ";
                }
            }
            t += dif + kCrLf + pc + kCrLf + pa + kCrLf + kCrLf;
        }
        t += kRule + kCrLf + kCrLf;
    }
    t += kRule + kCrLf + kCrLf;
    r.append(t);
}

void Relat_Tukey_Boot(const BootState& s, ReportSink& r) {
    long double dms = 0;
    // Grupos_Tukey_Boot returns the groups and writes the least significant difference into dms.
    const std::vector<gr> grupos = Grupos_Tukey_Boot(s, dms);
    std::string t = kCrLf + kRule + kCrLf + kCrLf;
    t += "Bootstrap DMS:                  " + celula(dms, 19, 6) + " " + kCrLf + motivoDms(s, dms);
    r.append(t + mediasAgrupadas(s, grupos));
}

void Relat_SNK_Boot(const BootState& s, ReportSink& r) {
    std::vector<long double> dms;
    const std::vector<gr> grupos = Grupos_SNK_Boot(s, dms);
    std::string t = kCrLf + kRule + kCrLf + kCrLf + "Teste de bootstrap análogo ao processo de SNK" + kCrLf + kRule + kCrLf;
    long double maior = 0;
    // dms[d] is printed for d from 1 to k - 1 and labelled as covering d + 1 means, so entry 0 is
    // never read.
    for (std::int32_t d = 1; d < s.k(); ++d) {
        t += "Bootstrap DMS:   " + celula(dms[at(d)], 19, 6) + " " + "Número de médias: " + fmtInt(d + 1, 8) + kCrLf;
        // The largest DMS decides the note. If any DMS is infinite, maior is infinite, and
        // motivoDms writes its explanation once for all of them.
        maior = std::fmax(maior, dms[at(d)]);
    }
    r.append(t + motivoDms(s, maior) + mediasAgrupadas(s, grupos));
}

void Relat_Controle(const BootState& s, ReportSink& r) {
    const std::int32_t k = s.k();
    const std::int32_t c = s.Controle.indice;
    const long double mc = s.Medias_Obs[at(c - 1)].media_trat;
    std::string t = "Comparações múltiplas com probabilidades ajustadas e corrigidas" + kCrLf + kRule + kCrLf + kCrLf +
                    "Codificações usadas para os tratamentos e médias observadas" + kCrLf + kRule + kCrLf + kCrLf;
    t += cabecalhoCodificacao();
    // The listing goes by level number l and pairs level l's name with Medias_Obs[l - 1].
    for (std::int32_t l = 1; l <= k; ++l)
        t += fmtInt(l, 10) + " " + exato(nomeNivel(s, l), 30) + " " + fmtFixed(s.Medias_Obs[at(l - 1)].media_trat, 19, 6) + kCrLf;
    t += kRule + kCrLf + fmtInt(c, 10) + " " + nomeNivel(s, c) + ": " + " " + "Testemunha - Controle" + kCrLf;
    t += kRule + kCrLf + kCrLf + kCrLf + "Valores observados de:" + kCrLf +
         "[X(i)-X(testemunha)]   Pr|[X(i)-X(test)]|>0 corr.  e   Pr|[X(i)-X(test)]|>0 aj." + kCrLf + kRule + kCrLf + kCrLf;
    t += "  Cod.         [X(i)-X(k)]            P|X(i)-X(k)|>0           P|X(i)-X(k)|>0  " + kCrLf;
    t += "              k:testemunha              Corrigido                 Ajustado     " + kCrLf + kRule + kCrLf;
    for (std::int32_t l = 1; l <= k; ++l) {
        // The control is skipped: its difference with itself would be zero.
        if (l == c) continue;
        // Column 1 of the control's row in P_Valores is printed as the corrected probability and
        // column 2 as the adjusted one.
        t += fmtInt(l, 6) + " " + fmtFixed(s.Medias_Obs[at(l - 1)].media_trat - mc, 19, 6) + " " +
             fmtFixed(s.P_Valores[at(l)][1], 23, 6) + " " + fmtFixed(s.P_Valores[at(l)][2], 23, 6) + kCrLf;
    }
    t += kRule + kCrLf + kCrLf + "Média harmônica:                " + fmtFixed(s.Media_Harm, 19, 6) + " " + kCrLf;
    t += "Nível nomimal de significância: " + fmtFixed(s.Alpha_Boot, 19, 6) + " " + kCrLf;
    // The adjusted DMS scales the critical value Q_Max by the standard error of a mean,
    // sqrt(QM_Erro / Media_Harm), using the harmonic mean of the replications. An infinite Q_Max
    // makes it infinite, and the note follows it.
    const long double dms = diferencaMinima(s.Q_Max, std::sqrt(s.Anava_Obs.QM_Erro / s.Media_Harm));
    t += "DMS ajustada:                   " + celula(dms, 19, 6) + " " + kCrLf + motivoDms(s, dms) + kRule + kCrLf + kCrLf;
    r.append(t);
}

void Relat_SK_Boot(const BootState& s, ReportSink& r) {
    std::string t = "Teste de bootstrap análogo ao processo de Scott-Knott" + kCrLf + kRule + kCrLf;
    t += "Média harmônica do número de repetiçõe: " + fmtFixed(s.Media_Harm, 19, 6) + " " + kCrLf;
    t += "Nível nomimal de significância:         " + fmtFixed(s.Alpha_Boot, 19, 6) + " " + kCrLf + kRule + kCrLf;
    t += "Obs. Codific.: indica codificação ou nome dos tratamentos no arquivo" + kCrLf + kCrLf;
    t += "  Codific. Nome  ou  número no arquivo                  média Grupos             " + kCrLf + kRule + kCrLf;
    for (std::int32_t i = 1; i <= s.k(); ++i) {
        const tipotr& m = naPosicao(s, i);
        t += fmtInt(i, 10) + " " + exato(nomeNivel(s, m.trat), 30) + " " + fmtFixed(m.media_trat, 19, 6) + " " + "a" +
             std::to_string(m.grupo) + kCrLf;
    }
    t += kRule + kCrLf + "Sumário das partições e estatísticas de bootstrap do proc. de SK" + kCrLf;
    t += "obs. DI, DF, EI e EF indicam os tratamentos do grupo da direita e esquerda," + kCrLf;
    t += "     primeira letra, e tratamentos (codificação) incial e final, segunda letra!" + kCrLf;
    t += "     Estatística lambda 0 (veja Scott e Knott, 1974) simbolizada por L0." + kCrLf + kRule + kCrLf;
    t += "Partição #    DI    DF    EI    EF      Estatística L0             P-valor" + kCrLf + kRule + kCrLf;
    // Partitions are printed from index 1, so entry 0 of Particoes never appears.
    for (std::size_t p = 1; p < s.Particoes.size(); ++p) {
        const part& q = s.Particoes[p];
        // DI, DF, EI and EF are stored from 0 and printed from 1, matching the codes in the table
        // above.
        t += fmtInt(static_cast<long long>(p), 10) + " " + fmtInt(q.DI + 1, 5) + " " + fmtInt(q.DF + 1, 5) + " " +
             fmtInt(q.EI + 1, 5) + " " + fmtInt(q.EF + 1, 5) + " " + fmtFixed(q.L0, 19, 6) + " " + fmtFixed(q.P, 19, 6) + kCrLf;
    }
    r.append(t + kRule + kCrLf);
}

} // namespace quorel::anova::boot
