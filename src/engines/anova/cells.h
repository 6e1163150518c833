#pragma once
// The cells of an analysis of variance: the combinations of the levels of the model's factors
// met in the rows a response uses, each with its number of rows, the mean of its responses and
// their sum of squares about that mean. One pass over the rows gathers them; every sum of
// squares, mean and test after that works on the cells, whatever the number of rows.
//
// Digits: data may sit far from zero (1e12 + x, grams of 1e6, instrument readings). Each cell
// sums its responses as differences from its own first response, and the means of the cells are
// held as differences from the first response of the data (`referencia`), so that no sum of
// squares is ever formed from the raw values and every difference keeps its digits.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorel::anova {

class TableStore;
class ProgressoLinhas;

struct Celulas {
    std::vector<int> fatores;              // field index of every factor of the model, in order of first appearance
    std::vector<std::uint32_t> nivel;      // level code (the store's) of factor f in cell c: nivel[c * fatores.size() + f]
    std::vector<long double> n;            // rows of each cell
    std::vector<long double> media;        // mean response of each cell, less referencia
    std::vector<long double> dentro;       // sum of squares of each cell's responses about its mean
    std::vector<std::uint32_t> niveis;     // levels of each factor met in the cells
    long double referencia = 0;            // the first response of the rows used
    long double N = 0;                     // rows used
    long double mediaGeral = 0;            // mean of every response, less referencia

    std::size_t size() const { return n.size(); }
    std::uint32_t nivelDe(std::size_t c, std::size_t f) const { return nivel[c * fatores.size() + f]; }
    // Position of a field among the factors; -1 when it is not one.
    int posicao(int campo) const;
    // Sum of squares of the responses about their general mean, among the cells and within them.
    long double sqEntre() const;
    long double sqDentro() const;
};

// Value of y under transformation code `codigo` (0 none, 1 square root, 2 square root of y + 0.5,
// 3 square root of y + 1, 4 decimal logarithm, 5 natural logarithm); false outside its domain.
bool Transforma_Codigo(int codigo, long double y, long double& out);

// The cells of the factors `fatores` (field indices of the store, read as keys) for the response
// at field `resposta` under transformation code `transformacao`, cells in the order of their
// levels. A row missing the response or any factor is left out. Returns false when a response
// lies outside the transformation's domain (the cells are then of no use). Rows read are
// reported to progresso when it is given.
bool Soma_Celulas(const TableStore& tab, const std::vector<int>& fatores, int resposta, int transformacao, Celulas& cel,
                  ProgressoLinhas* progresso = nullptr);

// The cells gathered by the levels of the factors at positions `pos` (in that order): the group
// of each cell and, for each group in the order of its levels, those levels, its rows and its
// mean (less the cells' referencia).
struct GruposCelulas {
    std::size_t fatores = 0;               // factors in a group's key
    std::vector<std::uint32_t> deCelula;   // group of each cell
    std::vector<std::uint32_t> nivel;      // levels of group g: nivel[g * fatores + j]
    std::vector<long double> n, media;

    std::size_t size() const { return n.size(); }
    std::uint32_t nivelDe(std::size_t g, std::size_t j) const { return nivel[g * fatores + j]; }
    // Sum of squares of the group means about m, each weighted by its rows.
    long double sqEntre(long double m) const;
};

GruposCelulas Agrupa_Celulas(const Celulas& cel, const std::vector<int>& pos);

} // namespace quorel::anova
