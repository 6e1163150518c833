#pragma once
// The run state of one analysis of variance. It is owned by the model form and lives for the
// whole run: the dialogs write it, the engine reads and writes it, and nothing is reset between
// analyses except what each step sets. Arrays are indexed from 1 as the model lines are.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quorel::anova {

constexpr int kMaxLines = 200;   // model lines (and responses)
constexpr int kMaxTests = 7;     // tests per line
constexpr int kMaxTransf = 5;    // transformations per response

// One row of the analysis-of-variance table.
struct Var_Q_Anava {
    std::int32_t GL = 0;
    long double SQ = 0, QM = 0, Fc = 0, Pr = 0;
};

// Complex error term of one test: VC = (QMEa + b QMEb) / k.
struct Var_Complexa {
    long double Ordem_a = 0, Ordem_b = 0, Coef_b = 0, Div_k = 0;
    bool Usa_VC = false;
};

// One regression model on factor levels: [0] = number of terms (1..10), [1..] term codes ascending.
using modelo = std::array<std::uint8_t, 11>;

// Test codes of a line.
enum TestCode : std::uint8_t {
    TestNone = 0, TestTukey = 1, TestSNK = 2, TestBonferroni = 3, TestLSD = 4, TestScottKnott = 5,
    TestContrasts = 6, TestRegression = 7
};

// Kinds of model line.
enum LineKind : std::uint8_t { KindMain = 1, KindInteraction = 2, KindNested = 3, KindError = 4 };

template <typename T, int N> using Arr1 = std::array<T, N + 1>;       // indexed 1..N (0 unused)
template <typename T, int N, int M> using Arr2 = std::array<std::array<T, M + 1>, N + 1>;

struct AnovaState {
    // The model lines as typed (line i is lines[i-1]); the last of a closed model is "Fim".
    std::vector<std::string> lines;

    std::int32_t Num_FV = 0;
    std::int32_t Num_Erros = 0;
    std::int32_t Num_Var = 0;
    std::int32_t Cod_Erro = 0;
    bool Abandona = false;
    bool Finalizado = false;
    Arr2<std::uint8_t, kMaxLines, kMaxTests> Opcao_FV{};       // [i][0] = count; [i][k] = code
    Arr2<std::uint8_t, kMaxLines, kMaxTests> Fator_Desdob{};
    Arr1<std::uint8_t, kMaxLines> Tipo_FV{};
    Arr2<Var_Complexa, kMaxLines, kMaxTests> V_Complexa{};
    Arr2<long double, kMaxLines, kMaxTests> Alpha_FV{};
    Arr2<std::uint8_t, kMaxLines, kMaxTransf> Transf_Var{};    // [v][0] = count; [v][1..] = codes
    Arr1<Var_Q_Anava, kMaxLines> Q_Anava{};
    std::int32_t GL_Total = 0;
    long double SQ_Total = 0;
    // SQ_Total's parts: within the cells (rows equal on every factor of the model) and among them.
    long double SQ_Dentro = 0, SQ_Celulas = 0;
    Arr1<std::int32_t, kMaxLines> Comb_FV{};
    long double CV = 0;
    long double Media_Geral = 0;
    long double N_Obs = 0;
    long double Alpha = 0;
    Arr2<modelo, kMaxLines, kMaxTests> Mod_Reg{};

    // The responses chosen (response v is responses[v-1]), as field names of the data table.
    std::vector<std::string> responses;

    // The data table's field names as the model dialog lists them, in field order (position p
    // is field p - 1); factor and response names are looked up here.
    std::vector<std::string> fieldNames;
};

} // namespace quorel::anova
