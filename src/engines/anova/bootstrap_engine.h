#pragma once
// Bootstrap multiple comparisons of the levels of one classification field on one numeric
// response: the one-way analysis of variance of the data and of resamples drawn under equal
// levels, comparisons with a control level, all-pairs comparisons grouped in the manner of Tukey
// or of SNK, and Scott-Knott-like partitions, each with its fixed-width report.
// The state of a run lives in BootState; it is independent of the analysis-of-variance state.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engines/anova/bootstrap_gerador.h"
#include "numerics/typed_decimal.h"

namespace quorel {
class DataTable;
class Prompts;
class ReportSink;
} // namespace quorel

namespace quorel::anova::boot {

// Observations per level: level l (from 1) at M[l-1][0..n-1].
struct Matt {
    bool erro = false;
    std::int32_t nl = 0;   // levels
    std::int32_t nc = 0;   // observations
    std::vector<std::vector<long double>> M;
};

// A level of the classification field.
struct Tr {
    std::string nome;          // text of a text field; the value in 16 characters for a number
    std::int32_t n = 0;        // records of the level
    std::int32_t indice = 0;   // level number (order of first appearance)
    std::int32_t n_obs = 0;    // observations stored
};

// Mean of a level; sorts move whole records.
struct tipotr {
    long double media_trat = 0;
    long double var_trat = 0;
    std::int32_t trat = 0;    // level number
    std::int32_t grupo = 0;   // group of the Scott-Knott-like procedure
};

struct tipo_anava {
    std::int32_t GL_Total = 0, GL_Erro = 0, GL_Trat = 0;
    long double SQ_Trat = 0, SQ_Erro = 0, SQ_Total = 0, QM_Trat = 0, QM_Erro = 0, Fc = 0, Pr = 0;
};

struct nome_cont {
    long double valor = 0;
    std::string nome;
    std::int32_t e_texto = 0;   // 1 when the classification field is a text field
    std::int32_t indice = 0;
};

// A split of the sorted means (positions from 0): lower group DI..DF, upper group EI..EF.
struct part {
    std::int32_t DI = 0, DF = 0, EI = 0, EF = 0;
    long double L0 = 0;   // observed range of the partition's means
    long double P = 0;    // bootstrap probability
    std::int64_t conta = 0;   // resamples whose range reached L0
    // The same range of the means the decisions take (in the reserve's units).
    long double L0Reserva = 0;
};

// A group of sorted means: first and last position (from 1).
struct gr {
    std::int32_t ini = 0, fim = 0;
};

enum class Procedimento { Controle, Tukey, SNK, ScottKnott };

// Largest number of resamples a run accepts.
constexpr std::int32_t kMaxReamostragens = 1000000;

// What the dialog hands to a run.
struct BootOptions {
    std::int32_t Casas_Dec = 6;
    std::int32_t N_Boot = 2000;
    long double Alpha_Boot = 0.05L;
    int Indice_Classe = 0;         // field of the classification
    int Indice_Resposta = -1;      // field of the response; -1 when none is selected
    Procedimento procedimento = Procedimento::Controle;
    std::string controle;          // the control's name or number as typed
    std::string arquivo;           // full name of the data file, for the report header
    int threads = 0;               // threads sharing the resamples; 0: one per core
};

// Why the options' response cannot be analysed (none chosen, or the classification itself), or
// empty when it can.
std::string motivoSemResposta(const BootOptions& o, const DataTable& t);
// The response proposed for a table: its first numeric field other than the classification; -1
// when there is none.
int respostaProposta(const DataTable& t, int classe);

// Texts typed into the dialog, read with the defaults and clamps of the dialog: decimals 6 when
// not an integer, below 0 -> 0, above 20 -> 6; resamples 2000 when not an integer or below 2;
// level 0.05 when it does not parse, above 0.9999 -> 0.9999, below 0.00001 -> 0.0001.
// Returns false when the resamples exceed kMaxReamostragens (the options are then unusable).
bool leOpcoes(const std::string& cd, const std::string& nsimboot, const std::string& ealpha, BootOptions& o);

struct BootState {
    // Options of the run.
    std::int32_t Casas_Dec = 6;
    std::int32_t Indice_Classe = 0, Indice_Resposta = 0;
    std::int32_t N_Boot = 2000;
    long double Alpha_Boot = 0.05L;
    std::string nomeClasse;   // name of the classification field
    // Threads that share the resamples; 0: one per core. The results do not depend on it.
    int threads = 0;

    std::int32_t N_Comp = 0;
    Matt Dados_Obs;
    std::vector<Tr> Niveis;   // element 0 unused, levels at 1..k
    std::unordered_map<std::string, std::int32_t> numeroDoNivel;   // level number by name
    // Levels of the classification whose every response is missing, left out of the analysis,
    // in order of first appearance.
    std::vector<std::string> niveisSemResposta;
    std::vector<tipotr> Medias_Obs;
    tipo_anava Anava_Obs, Anava_Boot;   // Pr of Anava_Boot: bootstrap probability of the F test
    std::vector<long double> Max_Boot;                // [0..B], element 0 stays 0
    std::vector<std::vector<long double>> Max_Passo;  // [0..k-1][0..B]
    long double Media_Geral_Obs = 0, Media_Harm = 0, EP2_Obs = 0;
    // The general mean as the first observation plus the mean of the differences from it, so that
    // the report prints every decimal of it however far from zero the data lie.
    long double Origem_Obs = 0, Desvio_Media_Geral_Obs = 0;
    long double Q_Max = 0;
    std::vector<long double> Q_Passo;                 // [0..k-1]
    std::vector<std::vector<long double>> P_Valores;
    nome_cont Controle;
    std::vector<part> Particoes;                      // [1..k-1]
    std::int32_t N_Part = 0, Prox_Grupo = 0;
    // Resamples counted into Pr of Anava_Boot (their F at least the data's F).
    std::int64_t contaF = 0;

    // What the resamples draw from, prepared by Calc_Anava_Obs: every observation, level after
    // level (level l from inicio[l-1], tamanho[l-1] of them); a reference observation the
    // resamples' means are taken from; the largest size of an observation, how far from its
    // exact value (that of the decimals typed) a mean may come out (erroMedia), and the relative
    // rounding a sum of squared deviations of these data may carry (ruido; infinite when the data
    // have none within levels).
    //
    // The decisions (a resample's statistic reaching the data's) follow the decimals typed. When
    // the observations have a common decimal grid the reserve holds each as whole units of it less
    // the reference's (unidade = 10^-casas, referenciaReserva 0): a resample's sums are then exact
    // and its statistics round only at their own scale. Otherwise it holds the observations
    // themselves (unidade 1, referenciaReserva the reference), and erroMedia and ruido count the
    // observations' distance from their decimals too.
    std::vector<long double> reserva;
    // The same values as doubles when every one of them is one (as the data table's numbers
    // are), which the resamples read faster; empty otherwise.
    std::vector<double> reservaDupla;
    std::vector<std::uint32_t> inicio, tamanho;
    long double referencia = 0, escala = 0, erroMedia = 0, ruido = 0;
    long double unidade = 1, referenciaReserva = 0;
    // The data's statistics computed from the reserve as a resample's are, which the resamples'
    // are compared with: level means less the reference (in the reserve's units, level order),
    // the analysis (sums of squares in those units) and its squared standard error of a mean.
    std::vector<long double> relativasObs;
    tipo_anava anavaReserva;
    long double EP2Reserva = 0;
    // Whether the reserve is on a common decimal grid, and the data's exact side (ladoExato),
    // formed when a comparison first needs it.
    bool naGrade = false;
    std::shared_ptr<struct ExatoPendente> exato;
    // On a grid: each level's sum of the reserve's whole units (level order), exactly; the
    // observed means of relativasObs are then those sums over the sizes, rounded once, so that
    // means equal as typed are equal numbers.
    std::vector<__int128> somasReserva;

    std::int32_t k() const { return static_cast<std::int32_t>(Niveis.empty() ? 0 : Niveis.size() - 1); }
};

// One thread's resample: its own generator and what the analysis of a resample leaves.
struct Reamostra_t {
    GeradorMT gerador;   // seeded per block of resamples
    std::vector<tipotr> Medias_Boot;   // level order (of the partition's levels for a partition)
    // The same means less the reference observation, which keeps their differences exact
    // however far the data lie from zero.
    // (In the reserve's units; the decisions are taken on them.)
    std::vector<long double> relativas;
    tipo_anava Anava_Boot;           // sums of squares in the reserve's units
    long double EP2_Boot = 0;        // in the data's units
    long double EP2Reserva = 0;      // in the reserve's
    // Where the levels drawn from lie in the reserve, and their sizes; the generator's numbers of
    // a resample and where the values they draw lie.
    std::vector<std::uint32_t> inicio, tamanho;
    std::vector<std::uint32_t> sorteios;
    std::vector<std::uint32_t> escolhidos;
    // The resample's exact side, formed by exatoDe when a comparison needs it, and which level
    // lies at each position of its ascending means.
    bool exatoPronto = false;
    struct ResumoExato {
        std::vector<Inteiro> somas;             // level order, in units of the data's exact side
        std::vector<std::uint32_t> tamanhos;
        Racional sqTrat, sqErro;                // among and within levels
        Racional media(std::size_t l) const { return Racional(somas[l], Inteiro(tamanhos[l])); }
    } exato;
    std::vector<std::int32_t> nivelNaPosicao;
};

// The data's exact side: every observation's decimal typed as a whole number of units
// 10^-casas less the reference observation's (reserve order), and the level means and sums of
// squares of those decimals. The same numbers in 128 bits (pequenos) when any sum of squares of
// the data's size fits there; empty otherwise.
struct LadoExato {
    std::vector<Inteiro> valores;
    std::vector<__int128> pequenos;
    int casas = 0;
    Reamostra_t::ResumoExato resumo;
};
// Formed once (by whichever thread asks first) from the reserve Calc_Anava_Obs prepared.
const LadoExato& ladoExato(const BootState& s);

// Resamples are drawn in blocks of this many; block i (from 0) draws from its own generator,
// seeded with the (i+1)-th number the process generator gives when the run starts. A seed thus
// gives the same resamples whatever the number of threads.
constexpr std::int32_t kReamostrasPorBloco = 16;

// Levels and observations. The classification value of a record names its level (a text as it
// is, a number in 16 characters with Casas_Dec decimals); levels are numbered in order of first
// appearance. Records whose classification or response is missing are left out of both; a level
// whose responses are all missing is no level, and its name goes to niveisSemResposta.
void Le_Niveis(BootState& s, const DataTable& t);
void Le_Observacoes(BootState& s, const DataTable& t);
// The name a numeric classification value takes.
std::string nomeNumerico(long double x, std::int32_t casasDec);
// Level number of a name; 0 when no level has it.
std::int32_t Acha_Nivel(const BootState& s, const std::string& nome);

// One-way analysis of variance of the data (means in level order), and the reserve the
// resamples draw from.
void Calc_Anava_Obs(BootState& s);
// Draws one resample of all levels under equal levels from r's generator and analyses it into
// r (means in level order, F, EP2_Boot with the data's error degrees of freedom and harmonic
// mean); returns whether its F reaches the data's as the decimals typed do, ties included
// (Calc_Anava_Obs first).
bool Reamostra(const BootState& s, Reamostra_t& r);
// One resample of the levels at sorted positions a..b (from 0) of Medias_Obs; their means in
// r.Medias_Boot[0..b-a], with trat the level, and less the reference in r.relativas.
void Reamostra_Particao(const BootState& s, Reamostra_t& r, std::int32_t a, std::int32_t b);
// How far apart a resample's statistic and an observed one may lie and still be equal for the
// decimals typed: the rounding both may carry (and, off a decimal grid, the observations'
// distance from their decimals). Within it the decimals decide (Calc_Anava_Obs first). For the F
// test, for a pair's studentized difference t, and for the range L0 of a Scott-Knott-like
// partition, in the reserve's units.
long double toleranciaF(const BootState& s);
long double toleranciaPar(const BootState& s, long double t);
// The exact side of the resample r (the one Reamostra or Reamostra_Particao drew last), formed
// once per resample.
void exatoDe(const BootState& s, Reamostra_t& r);
// Sign of F(resample) - F(data), of the decimals typed.
int comparaFExato(const BootState& s, Reamostra_t& r);
// Sorts positions 1..k of the observed means by the means the decisions take (relativasObs).
void Ordena_Medias_Obs(BootState& s);
long double toleranciaAmplitude(const BootState& s, long double L0);
// Why the levels cannot be compared (one level, all observations equal, no error degrees of
// freedom), or empty when they can. Calc_Anava_Obs first.
std::string semComparacoes(const BootState& s);
// Sorts elements a..b (from 1) of the means by mean, ascending.
void Ordena_Medias(std::vector<tipotr>& m, std::int32_t a, std::int32_t b);
// Sorts elements a..b of v ascending.
void Ordena_Valores(std::vector<long double>& v, std::int32_t a, std::int32_t b);
// Interpolated upper quantile of level alpha of M sorted in 1..B (element 0 is 0).
long double Quantil(const std::vector<long double>& M, std::int32_t B, long double alpha);
void Quantis_Passo(BootState& s);
void Quantil_Max(BootState& s);

// The procedures, each writing its reports.
void ZBT_Boot(BootState& s, int kind, ReportSink& report);
void ZBT_Boot_Controle(BootState& s, ReportSink& report);
void SK_Boot(BootState& s, ReportSink& report);

// A critical value times the standard error ep of a mean: the least significant difference.
// Without error variation (ep 0) it is 0 for a finite critical value and infinite for an
// infinite one.
long double diferencaMinima(long double q, long double ep);
// Groups of the sorted observed means with the least significant differences they use.
std::vector<gr> Grupos_Tukey_Boot(const BootState& s, long double& dms);
std::vector<gr> Grupos_SNK_Boot(const BootState& s, std::vector<long double>& dms);

// Scott-Knott-like steps.
void Particiona_Obs(BootState& s, std::int32_t a, std::int32_t b);
// The partitions' statistics for one more resample of r: conta[p] counts the resamples whose
// range of means within partition p reached its observed range.
void Particiona_Boot(const BootState& s, Reamostra_t& r, std::vector<std::int64_t>& conta);
void Decide_SK_Boot(BootState& s, std::int32_t a, std::int32_t b);
void Numera_Grupos_SK(BootState& s);

// Reports.
void Relat_Anava_Boot(const BootState& s, ReportSink& r);
void Relat_Prob_Pares(const BootState& s, ReportSink& r);
void Relat_Tukey_Boot(const BootState& s, ReportSink& r);
void Relat_SNK_Boot(const BootState& s, ReportSink& r);
void Relat_Controle(const BootState& s, ReportSink& r);
void Relat_SK_Boot(const BootState& s, ReportSink& r);

// A whole run of the dialog's "Analisar": the report is replaced by the run header, then the
// chosen procedure runs on the chosen response. Messages go through prompts.
void Analisar(const BootOptions& o, const DataTable& t, ReportSink& report, Prompts& prompts);

} // namespace quorel::anova::boot
