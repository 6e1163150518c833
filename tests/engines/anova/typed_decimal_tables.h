#pragma once
// Whole-number data written as the decimals a user types: each y as sinal * (deslocamento +
// y * passo), the step a decimal (0.1, 0.01, 0.3, 1e-9, ...), held as the double nearest that
// decimal, as the data table holds what is typed. Decisions on such data must follow the decimals,
// whose arithmetic is that of the whole numbers scaled and moved.
#include <cstdlib>
#include <string>
#include <vector>

namespace quorel::test {

struct Escrita {
    std::string nome;
    long long passo = 1;         // the step, in units of 10^-casas
    int casas = 0;
    long long deslocamento = 0;  // the offset, a whole number
    int sinal = 1;

    // The decimal typed for y, and the double the data table holds for it.
    std::string texto(long long y) const {
        long long w = deslocamento;
        for (int i = 0; i < casas; ++i) w *= 10;
        w += y * passo;
        std::string s = std::to_string(w < 0 ? -w : w);
        if (casas > 0) {
            if (static_cast<int>(s.size()) <= casas) s.insert(0, static_cast<std::size_t>(casas + 1) - s.size(), '0');
            s.insert(s.size() - static_cast<std::size_t>(casas), ".");
        }
        return ((w < 0) != (sinal < 0) && w != 0 ? "-" : "") + s;
    }
    double de(long long y) const { return std::strtod(texto(y).c_str(), nullptr); }
};

// Whole numbers, tenths, hundredths and steps of 0.3 at offsets 0, 1e2, 1e4, 1e6, 1e8, 1e10, 1e11
// and 1e12, and steps of 1e-9, 1e-10 and 3e-10 from 0; each as it is and negated (negados).
inline std::vector<Escrita> escritas(bool negados) {
    std::vector<Escrita> e;
    const std::pair<long long, int> passos[] = {{1, 0}, {1, 1}, {1, 2}, {3, 1}};
    const long long deslocamentos[] = {0, 100, 10000, 1000000, 100000000, 10000000000LL, 100000000000LL, 1000000000000LL};
    const int sinal = negados ? -1 : 1;
    for (const auto& [passo, casas] : passos)
        for (long long d : deslocamentos)
            e.push_back({(sinal < 0 ? "-(" : "(") + std::to_string(d) + " + y * " + std::to_string(passo) + "e-" + std::to_string(casas) + ")",
                         passo, casas, d, sinal});
    const std::pair<long long, int> minusculos[] = {{1, 9}, {1, 10}, {3, 10}};
    for (const auto& [passo, casas] : minusculos)
        e.push_back({(sinal < 0 ? "-y * " : "y * ") + std::to_string(passo) + "e-" + std::to_string(casas), passo, casas, 0, sinal});
    return e;
}

} // namespace quorel::test
