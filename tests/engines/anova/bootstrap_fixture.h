#pragma once
// Shared data and an independent generator for the bootstrap comparison tests.
#include "data/table1.h"
#include "engines/anova/bootstrap_engine.h"
#include "services/random.h"
#include "support/dialog_driver.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quorel::test {

// The uniform whole number of the program's generator rule, (u32 * n) >> 32, drawn from a
// separate MT19937 seeded like the program's.
class Sorteio {
public:
    explicit Sorteio(std::uint32_t seed) : gen_(seed) {}
    std::uint32_t below(std::uint32_t n) {
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(gen_()) * n) >> 32);
    }

private:
    std::mt19937 gen_;
};

// The generators of the resamples of a run that starts with the process generator seeded with
// seed: resamples come in blocks of kReamostrasPorBloco, block i drawing from an MT19937 seeded
// with the process generator's (i+1)-th number. proxima() gives the generator of resample 1, 2,
// ... in turn.
class Reamostras {
public:
    explicit Reamostras(std::uint32_t seed) : processo_(seed), atual_(0) {}
    Sorteio& proxima() {
        if (b_++ % anova::boot::kReamostrasPorBloco == 0) atual_ = Sorteio(static_cast<std::uint32_t>(processo_()));
        return atual_;
    }

private:
    std::mt19937 processo_;
    Sorteio atual_;
    int b_ = 0;
};

// Three levels of unequal size (3, 5, 4) in the table's order A, B, C. R 4.2, anova(lm(y ~ g)):
// SQ 33.8446666666667 on 2, residual 2.732 on 9, F 55.74707, p 8.5064e-06; means 4.4, 6.44, 8.8;
// variances 0.39, 0.263, 0.3; general mean 6.71666666666667; harmonic mean 3.82978723404255.
inline void loadTresNiveis() {
    const std::vector<std::pair<const char*, double>> dados = {
        {"A", 4.2}, {"B", 6.0}, {"C", 9.0}, {"A", 5.1}, {"B", 6.8}, {"C", 8.1},
        {"A", 3.9}, {"B", 7.1}, {"C", 8.7}, {"B", 5.9}, {"C", 9.4}, {"B", 6.4},
    };
    std::vector<std::vector<Value>> rows;
    for (const auto& [g, y] : dados) rows.push_back({QString::fromLatin1(g), y});
    loadTable({{"Tratamento", KindText}, {"Y", KindNumber}}, rows);
}

// The state of a run over table1() with the classification in field 0 and the response in field 1.
inline anova::boot::BootState estadoDaTabela(std::int32_t nBoot = 2000, long double alpha = 0.05L) {
    anova::boot::BootState s;
    s.Indice_Classe = 0;
    s.Indice_Resposta = 1;
    s.N_Boot = nBoot;
    s.Alpha_Boot = alpha;
    s.nomeClasse = table1().field(0).name.toStdString();
    anova::boot::Le_Niveis(s, table1());
    anova::boot::Le_Observacoes(s, table1());
    return s;
}

// Level means and the pooled error mean square of level samples, by plain two-pass sums.
struct UmaVia {
    std::vector<long double> medias;
    long double qmErro = 0;
    long double fc = 0;
};
inline UmaVia umaVia(const std::vector<std::vector<long double>>& y) {
    UmaVia r;
    long double sqErro = 0, total = 0, geral = 0;
    long n = 0, gl = 0;
    for (const auto& nivel : y) {
        long double soma = 0;
        for (long double v : nivel) soma += v;
        const long double m = soma / nivel.size();
        r.medias.push_back(m);
        for (long double v : nivel) sqErro += (v - m) * (v - m);
        gl += static_cast<long>(nivel.size()) - 1;
        n += static_cast<long>(nivel.size());
        geral += soma;
    }
    geral /= n;
    for (const auto& nivel : y)
        for (long double v : nivel) total += (v - geral) * (v - geral);
    r.qmErro = sqErro / gl;
    const long double sqTrat = total - sqErro;
    r.fc = (sqTrat / (static_cast<long double>(y.size()) - 1)) / r.qmErro;
    return r;
}

// One resample under equal levels drawn from g: level then observation, slot by slot.
inline std::vector<std::vector<long double>> reamostra(Sorteio& g, const std::vector<std::vector<long double>>& y) {
    std::vector<std::vector<long double>> r(y.size());
    for (std::size_t l = 0; l < y.size(); ++l)
        for (std::size_t j = 0; j < y[l].size(); ++j) {
            const std::uint32_t a = g.below(static_cast<std::uint32_t>(y.size()));
            const std::uint32_t o = g.below(static_cast<std::uint32_t>(y[a].size()));
            r[l].push_back(y[a][o]);
        }
    return r;
}

} // namespace quorel::test
