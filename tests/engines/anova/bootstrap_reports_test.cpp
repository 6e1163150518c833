// Reports of the bootstrap comparisons, byte for byte. The analysis-of-variance numbers are
// R 4.2's (bootstrap_fixture.h); the other reports are fed with hand-made means and probabilities.
#include "bootstrap_fixture.h"
#include "support/golden_report.h"

#include "numerics/report_format.h"
#include "numerics/report_sink.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quorel;
using namespace quorel::anova::boot;
using quorel::test::reportMatches;

namespace {

// A rule of 79 dashes, the separator the reports print between sections; each expected text below
// is spliced from it, CRLF pairs and right-aligned numbers.
const std::string R79(79, '-');

// A number as R prints it, right-aligned in w characters.
std::string dir(const std::string& s, std::size_t w) { return std::string(w > s.size() ? w - s.size() : 0, ' ') + s; }
// A short name padded to 30 characters.
std::string n30(const std::string& s) { return s + std::string(30 - s.size(), ' '); }

// Builds a bare state for the report-only tests: level names go into Niveis from index 1, and each
// Medias_Obs entry gets the given mean with level code l + 1, in the order given, so levels are
// numbered 1 to n as the reports print them.
BootState estado(const std::vector<std::string>& nomes, const std::vector<long double>& medias) {
    BootState s;
    // One extra entry because index 0 is left as an empty Tr; level codes start at 1, and the
    // later tests index P_Valores the same way.
    s.Niveis.assign(nomes.size() + 1, Tr{});
    for (std::size_t l = 0; l < nomes.size(); ++l) {
        s.Niveis[l + 1].nome = nomes[l];
        s.Medias_Obs.push_back({medias[l], 0, static_cast<std::int32_t>(l + 1), 1});
    }
    return s;
}

} // namespace

// Worked check of the expected numbers: Q.M. 33.844667 / 2 = 16.92233333 and 2.732 / 9 =
// 0.30355556, total 36.576667 on 11 degrees of freedom; CV = 100 · √0.30355556 / 6.7166667 ≈
// 8.2029.
TEST(BootstrapReports, AnalysisOfVarianceWithBothProbabilitiesOfTheFTest) {
    test::loadTresNiveis();
    // With the default of 2000 resamples, the report's heading line reads 2000.
    BootState s = test::estadoDaTabela();
    Calc_Anava_Obs(s);
    // Set by hand with no resampling: the Pr>F column prints this bootstrap probability as 0.2500,
    // while the parametric one, about 8.5e-06, shows as 0.0000 on its own line at four decimals.
    s.Anava_Boot.Pr = 0.25L;
    StringReportSink r;
    Relat_Anava_Boot(s, r);
    // Every report line ends in CRLF, so the expected text is built with it throughout.
    const std::string E = "\r\n";
    const std::string esperado =
        E + R79 + E + E + "Número de reamostragem de bootstrap: 2000" + E + E + "Análise de variância via bootstrap" + E + R79 +
        E + E + E + "FV                   G.L.               S.Q.               Q.M.       F    Pr>F" + E + R79 + E + E +
        "Tratamento       " + " " + dir("2", 7) + " " + dir("33.844667", 18) + " " + dir("16.92233333", 18) + " " +
        dir("55.747", 7) + " " + dir("0.2500", 7) + E + E + "Erro             " + " " + dir("9", 7) + " " +
        dir("2.732000", 18) + " " + dir("0.30355556", 18) + E + R79 + E + E + "Total            " + " " + dir("11", 7) +
        " " + dir("36.576667", 18) + E + E + E + E +
        "Probabilidade paramétrica do teste F assumindo normalidade:  " + dir("0.0000", 7) + E + E + "Média geral:  " +
        dir("6.7166666667", 19) + "         CV: " + " " + dir("8.2029", 10) + E + R79 + E + E +
        "Resultado das comparações múltiplas via bootstrap" + E + E + R79 + E + E;
    EXPECT_TRUE(reportMatches(r.text(), esperado));

    // A long classification name is cut to 17 characters.
    s.nomeClasse = "TratamentoDeSementes";   // 20 characters
    // Seventeen characters keep "TratamentoDeSemen"; the next cell still starts one space later
    // with the degrees of freedom right-aligned in 7.
    StringReportSink longo;
    Relat_Anava_Boot(s, longo);
    EXPECT_NE(longo.text().find("\r\nTratamentoDeSemen       2 "), std::string::npos);
}

// Seven levels give one column block of codes 1 to 5 followed by one of 6 and 7. Each cell is 14
// wide plus a space and each row starts with a 5-character label, so one matrix line of the first
// block is 5 + 5·15 + 2 = 82 characters.
TEST(BootstrapReports, PairMatrixInBlocksOfFiveColumns) {
    BootState s = estado({"um", "dois", "tres", "quatro", "cinco", "seis",
                          "nome de nivel com trinta e cinco c"},
                         {1, 2, 4, 7, 11, 16, 22});
    // An 8 × 8 matrix so codes 1 to 7 index it directly. For row i and column j < i the report
    // shows mean i minus mean j, then P_Valores[j][i] on the P-c line and P_Valores[i][j] on the
    // P-a line: row 2, column 1 reads 1.0, 0.75 and 1.
    s.P_Valores.assign(8, std::vector<long double>(8, 0));
    s.P_Valores[6][7] = 0.125L;   // corrected, columns 6 row 7
    s.P_Valores[7][6] = 0.5L;     // adjusted
    s.P_Valores[1][2] = 0.75L;
    s.P_Valores[2][1] = 1;
    StringReportSink r;
    Relat_Prob_Pares(s, r);
    const std::string t = r.text();
    // D fills a 14-wide cell where a row has no comparison, on and above the diagonal.
    const std::string E = "\r\n", D = "             -";
    // The 34-character name is cut to 30 in the code table, and the mean 22 is right-aligned in 19
    // with six decimals.
    EXPECT_NE(t.find(dir("7", 10) + " nome de nivel com trinta e cin " + dir("22.000000", 19) + E), std::string::npos);
    const std::string bloco1 = "Cod. " + dir("1", 14) + " " + dir("2", 14) + " " + dir("3", 14) + " " + dir("4", 14) + " " +
                               dir("5", 14) + " " + E + R79 + E;
    const std::string bloco2 = "Cod. " + dir("6", 14) + " " + dir("7", 14) + " " + E + R79 + E;
    // Both block headers must appear, and the first block's must come before the second's.
    const std::size_t b1 = t.find(bloco1), b2 = t.find(bloco2);
    ASSERT_NE(b1, std::string::npos);
    ASSERT_NE(b2, std::string::npos);
    EXPECT_LT(b1, b2);
    // Row 1 has nothing below the diagonal; row 2 of block 1 compares with column 1.
    EXPECT_EQ(t.substr(b1 + bloco1.size(), 3 * (5 * 15 + 7)),
              "   1 " + D + " " + D + " " + D + " " + D + " " + D + " " + E + "P-c  " + D + " " + D + " " + D + " " + D + " " + D +
                  " " + E + "P-a  " + D + " " + D + " " + D + " " + D + " " + D + " " + E);
    // Searching from b1 ties row 2 to the first block; a blank line closes each group of three row
    // lines.
    EXPECT_NE(t.find("   2 " + dir("1.000000", 14) + " " + D + " " + D + " " + D + " " + D + " " + E + "P-c  " +
                     dir("0.750000", 14) + " " + D + " " + D + " " + D + " " + D + " " + E + "P-a  " + dir("1.000000", 14) +
                     " " + D + " " + D + " " + D + " " + D + " " + E + E, b1),
              std::string::npos);
    // Row 7 in the second block: 22 − 16 = 6 with 0.125 corrected and 0.5 adjusted; the matrix is
    // followed by a blank line and two closing rules.
    EXPECT_NE(t.find("   7 " + dir("6.000000", 14) + " " + D + " " + E + "P-c  " + dir("0.125000", 14) + " " + D + " " + E +
                     "P-a  " + dir("0.500000", 14) + " " + D + " " + E + E + R79 + E + E + R79 + E + E, b2),
              std::string::npos);
    // The last 2·(79 + 4) + 4 = 170 characters must be two CRLFs, then two rules each followed by
    // two CRLFs.
    EXPECT_EQ(t.substr(t.size() - 2 * (79 + 4) - 4), E + E + R79 + E + E + R79 + E + E);
}

// Means 1, 2, 3, 10, 11, 20 with DMS 1.5: the ranges within it are {1, 2}, {2, 3}, {10, 11} and
// {20}, four groups labelled a4 down to a1 from the smallest mean, each in its own two-character
// column so overlapping groups sit side by side.
TEST(BootstrapReports, TukeyLikeMarksCountDownFromTheFirstGroup) {
    BootState s = estado({"a", "b", "c", "d", "e", "f"}, {1, 2, 3, 10, 11, 20});
    // The printed DMS equals Q_Max · √(QM_Erro / Media_Harm) = 1.5 · √(4/4); the control test's
    // 1.5 fits the same rule.
    s.Anava_Obs.QM_Erro = 4;
    s.Media_Harm = 4;
    s.Q_Max = 1.5L;
    s.Alpha_Boot = 0.05L;
    StringReportSink r;
    Relat_Tukey_Boot(s, r);
    const std::string E = "\r\n";
    std::string esperado = E + R79 + E + E + "Bootstrap DMS:                  " + dir("1.500000", 19) + " " + E +
                           "Média harmônica:                " + dir("4.000000", 19) + " " + E +
                           "Nível nomimal de significância: " + dir("0.050000", 19) + " " + E + R79 + E +
                           "Obs. Cod.: indica codificação ou nome dos tratamentos veja tabela anterior" + E + E +
                           "      Cod.               média Grupo                         " + E + R79 + E;
    const char* marcas[] = {"a4      ", "a4a3    ", "  a3    ", "    a2  ", "    a2  ", "      a1"};
    const char* m[] = {"1.000000", "2.000000", "3.000000", "10.000000", "11.000000", "20.000000"};
    for (int i = 0; i < 6; ++i) esperado += dir(std::to_string(i + 1), 10) + " " + dir(m[i], 19) + " " + marcas[i] + E;
    esperado += R79 + E + E + E;
    EXPECT_TRUE(reportMatches(r.text(), esperado));
}

// Q_Passo[k − 1] is the critical difference for k means: 0.75 for two, 0.25 for three, and index 0
// is not printed. With means 1, 5, 5.5 the first mean is marked a2 alone and the other two share
// a1.
TEST(BootstrapReports, SnkLikeListsTheDifferencePerNumberOfMeans) {
    BootState s = estado({"a", "b", "c"}, {1, 5, 5.5});
    s.Anava_Obs.QM_Erro = 1;
    s.Media_Harm = 1;
    s.Q_Passo = {0, 0.75L, 0.25L};   // 0.5 + 0.25 joins 2 and 3 only
    s.Alpha_Boot = 0.01L;
    StringReportSink r;
    Relat_SNK_Boot(s, r);
    const std::string E = "\r\n";
    const std::string esperado =
        E + R79 + E + E + "Teste de bootstrap análogo ao processo de SNK" + E + R79 + E + "Bootstrap DMS:   " +
        dir("0.750000", 19) + " " + "Número de médias: " + dir("2", 8) + E + "Bootstrap DMS:   " + dir("0.250000", 19) + " " +
        "Número de médias: " + dir("3", 8) + E + "Média harmônica:                " + dir("1.000000", 19) + " " + E +
        "Nível nomimal de significância: " + dir("0.010000", 19) + " " + E + R79 + E +
        "Obs. Cod.: indica codificação ou nome dos tratamentos veja tabela anterior" + E + E +
        "      Cod.               média Grupo                         " + E + R79 + E + dir("1", 10) + " " +
        dir("1.000000", 19) + " " + "a2  " + E + dir("2", 10) + " " + dir("5.000000", 19) + " " + "  a1" + E + dir("3", 10) +
        " " + dir("5.500000", 19) + " " + "  a1" + E + R79 + E + E + E;
    EXPECT_TRUE(reportMatches(r.text(), esperado));
}

// Level 1 is the control; each other level is listed in code order with its mean minus the
// control's, 12.5 − 10 = 2.5 and 9 − 10 = −1, and its corrected and adjusted probabilities from
// P_Valores[i][1] and P_Valores[i][2].
TEST(BootstrapReports, ControlTableInLevelOrder) {
    BootState s = estado({"Testemunha", "Adubo", "Calcario"}, {10, 12.5, 9});
    s.Controle.indice = 1;
    s.P_Valores = {{0, 0, 0}, {0, 0, 0}, {0, 0.02L, 0.04L}, {0, 0.3L, 0.45L}};
    s.Anava_Obs.QM_Erro = 2.25L;
    s.Media_Harm = 4;
    // Adjusted DMS = 2 · √(2.25 / 4) = 1.5, as the last lines expect.
    s.Q_Max = 2;
    s.Alpha_Boot = 0.05L;
    StringReportSink r;
    Relat_Controle(s, r);
    const std::string E = "\r\n";
    const std::string esperado =
        "Comparações múltiplas com probabilidades ajustadas e corrigidas" + E + R79 + E + E +
        "Codificações usadas para os tratamentos e médias observadas" + E + R79 + E + E +
        "  Codific. Nome  ou  número no arquivo                  média" + E + R79 + E + dir("1", 10) + " " +
        n30("Testemunha") + " " + dir("10.000000", 19) + E + dir("2", 10) + " " + n30("Adubo") +
        " " + dir("12.500000", 19) + E + dir("3", 10) + " " + n30("Calcario") + " " + dir("9.000000", 19) + E +
        R79 + E + dir("1", 10) + " Testemunha:  Testemunha - Controle" + E + R79 + E + E + E + "Valores observados de:" + E +
        "[X(i)-X(testemunha)]   Pr|[X(i)-X(test)]|>0 corr.  e   Pr|[X(i)-X(test)]|>0 aj." + E + R79 + E + E +
        "  Cod.         [X(i)-X(k)]            P|X(i)-X(k)|>0           P|X(i)-X(k)|>0  " + E +
        "              k:testemunha              Corrigido                 Ajustado     " + E + R79 + E + dir("2", 6) + " " +
        dir("2.500000", 19) + " " + dir("0.020000", 23) + " " + dir("0.040000", 23) + E + dir("3", 6) + " " +
        dir("-1.000000", 19) + " " + dir("0.300000", 23) + " " + dir("0.450000", 23) + E + R79 + E + E +
        "Média harmônica:                " + dir("4.000000", 19) + " " + E + "Nível nomimal de significância: " +
        dir("0.050000", 19) + " " + E + "DMS ajustada:                   " + dir("1.500000", 19) + " " + E + R79 + E + E;
    EXPECT_TRUE(reportMatches(r.text(), esperado));
}

// Means must sit sorted ascending in Medias_Obs, each with a grupo that the report prints as a1,
// a2. The first column numbers rows 1 to 3 in that order while the name follows each entry's own
// level, so medio, level 3, prints as row 2.
TEST(BootstrapReports, ScottKnottLikeGroupsAndPartitionSummary) {
    BootState s = estado({"baixo", "alto", "medio"}, {1, 9, 2});
    std::swap(s.Medias_Obs[1], s.Medias_Obs[2]);   // sorted: baixo, medio, alto
    s.Medias_Obs[0].grupo = 1;
    s.Medias_Obs[1].grupo = 1;
    s.Medias_Obs[2].grupo = 2;
    // Particoes[0] is unused; the four position fields are stored from zero and printed plus one,
    // so 0, 1, 2, 2 appear as DI 1, DF 2, EI 3, EF 3, followed by L0 and the P-value.
    s.Particoes = {part{}, part{0, 1, 2, 2, 8, 0.01L}, part{0, 0, 1, 1, 1, 0.625L}};
    s.Media_Harm = 3;
    s.Alpha_Boot = 0.05L;
    StringReportSink r;
    Relat_SK_Boot(s, r);
    const std::string E = "\r\n";
    const std::string esperado =
        "Teste de bootstrap análogo ao processo de Scott-Knott" + E + R79 + E + "Média harmônica do número de repetiçõe: " +
        dir("3.000000", 19) + " " + E + "Nível nomimal de significância:         " + dir("0.050000", 19) + " " + E + R79 + E +
        "Obs. Codific.: indica codificação ou nome dos tratamentos no arquivo" + E + E +
        "  Codific. Nome  ou  número no arquivo                  média Grupos             " + E + R79 + E + dir("1", 10) +
        " " + n30("baixo") + " " + dir("1.000000", 19) + " a1" + E + dir("2", 10) + " " + n30("medio") + " " +
        dir("2.000000", 19) + " a1" + E + dir("3", 10) + " " + n30("alto") + " " + dir("9.000000", 19) + " a2" + E +
        R79 + E + "Sumário das partições e estatísticas de bootstrap do proc. de SK" + E +
        "obs. DI, DF, EI e EF indicam os tratamentos do grupo da direita e esquerda," + E +
        "     primeira letra, e tratamentos (codificação) incial e final, segunda letra!" + E +
        "     Estatística lambda 0 (veja Scott e Knott, 1974) simbolizada por L0." + E + R79 + E +
        "Partição #    DI    DF    EI    EF      Estatística L0             P-valor" + E + R79 + E + dir("1", 10) + " " +
        dir("1", 5) + " " + dir("2", 5) + " " + dir("3", 5) + " " + dir("3", 5) + " " + dir("8.000000", 19) + " " +
        dir("0.010000", 19) + E + dir("2", 10) + " " + dir("1", 5) + " " + dir("1", 5) + " " + dir("2", 5) + " " + dir("2", 5) +
        " " + dir("1.000000", 19) + " " + dir("0.625000", 19) + E + R79 + E;
    EXPECT_TRUE(reportMatches(r.text(), esperado));
}

// An infinite F or least significant difference is shown as the sign of infinity, a coefficient
// of variation over a general mean of zero as a dash, each with the reason beside it.
TEST(BootstrapReports, ValuesThatAreNotFiniteAreShownAndExplained) {
    // Two levels with an infinite Fc, QM_Erro left unset and a general mean of zero, to check the
    // printed signs and the sentences that explain them.
    BootState s = estado({"a", "b"}, {-1, 1});
    s.nomeClasse = "G";
    s.N_Boot = 10;
    tipo_anava& a = s.Anava_Obs;
    a.GL_Trat = 1;
    a.GL_Erro = 2;
    a.GL_Total = 3;
    a.SQ_Trat = a.SQ_Total = 4;
    a.QM_Trat = 4;
    a.Fc = std::numeric_limits<long double>::infinity();
    a.Pr = 0;
    s.Anava_Boot.Pr = 0.1L;
    s.Media_Geral_Obs = 0;
    StringReportSink r;
    Relat_Anava_Boot(s, r);
    const std::string E = "\r\n";
    // The name G is padded to 17 as Tratamento was, and the bootstrap probability 0.1 prints as
    // 0.1000 beside the ∞.
    EXPECT_NE(r.text().find(E + "G                       1           4.000000         4.00000000       ∞  0.1000" + E), std::string::npos);
    EXPECT_NE(r.text().find("normalidade:   0.0000" + E +
                            "F infinito: não há variação dentro dos níveis (Q.M. do erro nulo) e as médias diferem." + E),
              std::string::npos);
    EXPECT_NE(r.text().find("Média geral:         0.0000000000         CV:           -" + E +
                            "CV não calculado: a média geral é zero." + E),
              std::string::npos);

    // The control's least significant difference on an error without variation.
    s.Controle.indice = 1;
    // Rows by level code: level 2's corrected and adjusted probabilities against the control are
    // both 0.5.
    s.P_Valores = {{0, 0, 0}, {0, 0, 0}, {0, 0.5L, 0.5L}};
    s.Media_Harm = 2;
    // An infinite one has its sentence, in the control's report and in the SNK-like one (at the
    // level 0.05 the critical value is infinite when at least 5% of the resamples' maxima are).
    s.Alpha_Boot = 0.05L;
    const std::string motivo = "DMS infinita: em pelo menos 5% das reamostragens não há variação dentro dos níveis (Q.M. do "
                               "erro nulo) e as médias diferem, e o valor crítico do bootstrap é infinito." + E;
    // A finite Q_Max of 2.5 still prints 0.000000 because QM_Erro is zero here, and then no reason
    // sentence appears; only the infinite case adds it before the rule.
    const std::pair<long double, const char*> casos[] = {
        {std::numeric_limits<long double>::infinity(), "                  ∞ "},
        {2.5L, "           0.000000 "},
    };
    for (const auto& [q, dms] : casos) {
        s.Q_Max = q;
        StringReportSink c;
        Relat_Controle(s, c);
        const std::string depois = std::isinf(q) ? motivo + R79 + E : R79 + E;
        EXPECT_NE(c.text().find("DMS ajustada:                   " + std::string(dms) + E + depois), std::string::npos) << dms;
        // With two levels Q_Passo needs only the two-means entry at index 1, so the SNK-like
        // report has a single DMS line.
        s.Q_Passo = {0, q};
        StringReportSink snk;
        Relat_SNK_Boot(s, snk);
        EXPECT_NE(snk.text().find("Número de médias:        2" + E + (std::isinf(q) ? motivo : "") + "Média harmônica:"),
                  std::string::npos)
            << dms;
    }
}

// Data far from zero (1e12 + small values, three levels of 21): every printed sum of squares,
// mean square and F is the exact analysis of the stored doubles rounded to its decimals
// (data/bootstrap_far_from_zero.py, rational arithmetic).
TEST(BootstrapReports, DataFarFromZeroKeepTheirDigits) {
    // Level means in decimal: (0.4 + 10·0.3 + 10·0.5) / 21 = 0.4, plus 0.1 per level. Near 1e12
    // adjacent doubles are 2^-13 ≈ 0.000122 apart, so the stored values are not these decimals,
    // and the expected figures come from the stored doubles.
    const double a[] = {0.4, 0.3, 0.5, 0.3, 0.5, 0.3, 0.5, 0.3, 0.5, 0.3, 0.5, 0.3, 0.5, 0.3, 0.5, 0.3, 0.5, 0.3, 0.5, 0.3, 0.5};
    std::vector<std::vector<Value>> rows;
    for (int l = 0; l < 3; ++l)
        for (double x : a) rows.push_back({QString("g%1").arg(l), 1000000000000.0 + x + 0.1 * l});
    test::loadTable({{"G", KindText}, {"Y", KindNumber}}, rows);
    // Loading replaces the table, and estadoDaTabela reads levels and observations afresh from
    // fields 0 and 1.
    BootState s = test::estadoDaTabela();
    Calc_Anava_Obs(s);
    StringReportSink r;
    Relat_Anava_Boot(s, r);
    const std::string E = "\r\n";
    // F 21.000 is 0.20989747 / 0.00999512, and the CV prints 0.0000 because √0.01 is tiny next to
    // a mean of 1e12.
    for (const std::string& linha :
         {"G" + std::string(16, ' ') + " " + dir("2", 7) + " " + dir("0.419795", 18) + " " + dir("0.20989747", 18) + " " +
              dir("21.000", 7) + " ",
          "Erro             " + std::string(" ") + dir("60", 7) + " " + dir("0.599707", 18) + " " + dir("0.00999512", 18) + E,
          "Total            " + std::string(" ") + dir("62", 7) + " " + dir("1.019502", 18) + E,
          "Média geral:  " + dir("1000000000000.5000000000", 19) + "         CV: " + " " + dir("0.0000", 10) + E})
        EXPECT_NE(r.text().find(linha), std::string::npos) << linha;
    // 0.4 / 2^-13 = 3276.8, so 1e12 + 0.4 is stored as 1e12 + 3277 · 2^-13 ≈ 1e12 + 0.400024; the
    // level mean keeps that offset, and the third level likewise prints .599976.
    const char* medias[] = {"1000000000000.400024", "1000000000000.500000", "1000000000000.599976"};
    for (int l = 0; l < 3; ++l) EXPECT_EQ(fmtFixed(s.Medias_Obs[l].media_trat, 19, 6), dir(medias[l], 19)) << l;

    // Without the last value of the third level the general mean has more decimals than a long
    // double near 1e12 holds; the report still prints each of them right.
    rows.pop_back();
    // With 62 values the third level has 20, and the general mean is (8.4 + 10.5 + 11.9) / 62 ≈
    // 0.4967749811 above 1e12.
    test::loadTable({{"G", KindText}, {"Y", KindNumber}}, rows);
    BootState u = test::estadoDaTabela();
    Calc_Anava_Obs(u);
    StringReportSink ru;
    Relat_Anava_Boot(u, ru);
    EXPECT_NE(ru.text().find("Média geral:  " + dir("1000000000000.4967749811", 19)), std::string::npos) << ru.text();
}
