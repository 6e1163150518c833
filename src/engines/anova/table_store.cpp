#include "engines/anova/table_store.h"

#include "data/data_table.h"
#include "engines/anova/anova_state.h"
#include "engines/anova/progress_rows.h"
#include "engines/anova/sums_of_squares.h"
#include "numerics/report_format.h"
#include "services/prompts.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>
#include <unordered_map>

#include <QHash>

#include <emmintrin.h>

namespace quorel::anova {

namespace {

// Numbers as keys: -0 equals 0, every NaN is one key that sorts after all numbers.
std::uint64_t numberKeyBits(double v) {
    if (std::isnan(v)) return 0x7FF8000000000000ull;
    if (v == 0) v = 0.0;
    return std::bit_cast<std::uint64_t>(v);
}

bool numberKeyLess(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

} // namespace

void TableStore::clear() {
    cols_.clear();
    rows_ = 0;
}

void TableStore::reset(const DataTable& table) {
    clear();
    rows_ = table.recordCount();
    cols_.resize(static_cast<std::size_t>(table.fieldCount()));
    for (int f = 0; f < table.fieldCount(); ++f) {
        Column& c = cols_[static_cast<std::size_t>(f)];
        c.name = table.field(f).name.toStdString();
        c.tipo = table.field(f).kind == KindText ? CellText : CellNumber;
    }
}

int TableStore::fieldIndex(const std::string& name) const {
    for (std::size_t f = 0; f < cols_.size(); ++f)
        if (cols_[f].name == name) return static_cast<int>(f);
    return -1;
}

bool TableStore::loaded(int f) const {
    const Column& c = cols_.at(static_cast<std::size_t>(f));
    return c.isKey || c.isValue;
}

void TableStore::loadColumn(const DataTable& table, int field, bool asFactor, ProgressoLinhas* progresso) {
    if (field < 0 || field >= fieldCount()) return;
    Column& c = cols_[static_cast<std::size_t>(field)];
    // A text field is only ever a key.
    if (asFactor || c.tipo == CellText) {
        if (!c.isKey) loadLevels(table, c, field, progresso);
    } else if (!c.isValue) {
        loadValues(table, c, field);
    }
}

const DecimaisColuna& TableStore::decimais(int f) const {
    const Column& c = cols_.at(static_cast<std::size_t>(f));
    if (!c.decimais) {
        DecimaisColuna d;
        bool primeiro = true;
        // The extremes serve only a valid grid: the pass ends once the grid is invalid.
        for (int r = 0; r < rows_ && c.valores && d.grade.valida(); ++r) {
            if (c.faltas && c.faltas[r]) continue;
            const double y = c.valores[r];
            d.grade.inclui(y);
            if (primeiro || y < d.menor) d.menor = y;
            if (primeiro || y > d.maior) d.maior = y;
            primeiro = false;
        }
        c.decimais = d;
    }
    return *c.decimais;
}

void TableStore::loadValues(const DataTable& table, Column& c, int field) {
    const auto n = static_cast<std::size_t>(rows_);
    c.isValue = true;
    if (table.field(field).kind == KindNumber) {
        // The table's own numbers: a missing one reads as 0 there, and no number is NaN (they
        // are missing values).
        const DataTable::Column& col = table.column(field);
        c.valores = col.num.data();
        c.faltas = std::memchr(col.null.data(), 1, col.null.size()) ? col.null.data() : nullptr;
        if (c.faltas)
            for (std::size_t r = 0; r < n; ++r)
                if (col.null[r] && col.num[r] != 0) {
                    // Not the table's usual form: keep a copy with 0 where missing.
                    c.num.assign(col.num.begin(), col.num.end());
                    c.missing.assign(col.null.begin(), col.null.end());
                    for (std::size_t q = 0; q < n; ++q)
                        if (c.missing[q]) c.num[q] = 0;
                    c.valores = c.num.data();
                    c.faltas = c.missing.data();
                    break;
                }
        return;
    }
    c.num.assign(n, 0.0);
    bool anyMissing = false;
    for (std::size_t r = 0; r < n; ++r) {
        const int row = static_cast<int>(r);
        if (table.isNullAt(row, field)) {
            if (!anyMissing) { c.missing.assign(n, 0); anyMissing = true; }
            c.missing[r] = 1;
        } else {
            c.num[r] = table.numberAt(row, field);
        }
    }
    c.valores = c.num.data();
    c.faltas = anyMissing ? c.missing.data() : nullptr;
}

namespace {

// Small whole numbers are told apart through a table indexed by them, others by their bits.
constexpr int kMenorDireto = -1024, kMaiorDireto = 4096;

bool direto(double v, int& i) {
    // The processor's truncation gives 0x80000000 for a value beyond int (or not a number).
    i = _mm_cvttsd_si32(_mm_set_sd(v));
    return (static_cast<unsigned>(i - kMenorDireto) < static_cast<unsigned>(kMaiorDireto - kMenorDireto)) & (static_cast<double>(i) == v);
}

// Level codes of a number column in order of first appearance: small whole numbers through a
// direct table, others through a hash of their bits.
class CodigosNumeros {
public:
    explicit CodigosNumeros(std::vector<double>& niveis) : niveis_(niveis), direto_(kMaiorDireto - kMenorDireto, kNoLevel) {}

    std::uint32_t codigo(double v) {
        if (int i = 0; direto(v, i)) {
            std::uint32_t& d = direto_[static_cast<std::size_t>(i - kMenorDireto)];
            if (d == kNoLevel) d = novo(v == 0 ? 0.0 : v);
            return d;
        }
        auto [it, fresh] = vistos_.try_emplace(numberKeyBits(v), 0);
        if (fresh) it->second = novo(v);
        return it->second;
    }

private:
    std::uint32_t novo(double v) {
        niveis_.push_back(v);
        return static_cast<std::uint32_t>(niveis_.size() - 1);
    }
    std::vector<double>& niveis_;
    std::vector<std::uint32_t> direto_;
    std::unordered_map<std::uint64_t, std::uint32_t> vistos_;
};

// The levels a piece of a number column meets: the value of the row before kept at hand, small
// whole numbers marked in a table indexed by them, others kept by their bits.
class NiveisNumeros {
public:
    NiveisNumeros() : marcado_(kMaiorDireto - kMenorDireto, 0) {}

    // n values v, missing where nulo is set.
    void percorre(const double* v, const std::uint8_t* nulo, std::size_t n) {
        if (std::memchr(nulo, 1, n)) {
            faltou_ = true;
            percorre<true>(v, nulo, n);
        } else {
            percorre<false>(v, nulo, n);
        }
    }

    // The levels met: the small whole numbers in ascending order, then the others.
    std::vector<double> niveis() const {
        std::vector<double> v;
        for (std::size_t i = 0; i < marcado_.size(); ++i)
            if (marcado_[i]) v.push_back(static_cast<double>(static_cast<int>(i) + kMenorDireto));
        for (const auto& [bits, x] : outros_) v.push_back(x);
        return v;
    }
    // Whether a missing value was met.
    bool faltou() const { return faltou_; }

private:
    template <bool comFaltas>
    void percorre(const double* v, const std::uint8_t* nulo, std::size_t n) {
        for (std::size_t r = 0; r < n; ++r) {
            if (comFaltas && nulo[r]) continue;
            const double x = v[r];
            if (x == ultimo_ && temUltimo_) continue;
            ultimo_ = x;
            temUltimo_ = true;
            if (int i = 0; direto(x, i)) marcado_[static_cast<std::size_t>(i - kMenorDireto)] = 1;
            else outros_.try_emplace(numberKeyBits(x), x);
        }
    }

    std::vector<std::uint8_t> marcado_;
    std::unordered_map<std::uint64_t, double> outros_;
    bool temUltimo_ = false, faltou_ = false;
    double ultimo_ = 0;
};

} // namespace

// The code of every level of a number column (its levels known, in order): small whole numbers
// through a table indexed by them, others through an open-addressing table of their bits.
class TableStore::NumberCodes {
public:
    explicit NumberCodes(const std::vector<double>& niveis) : direto_(kMaiorDireto - kMenorDireto, kNoLevel) {
        std::size_t espalhados = 0;
        for (double v : niveis)
            if (int i = 0; !direto(v, i)) ++espalhados;
        std::size_t tamanho = 16;
        while (tamanho < 2 * espalhados) tamanho *= 2;
        bits_.assign(tamanho, 0);
        codigos_.assign(tamanho, kNoLevel);
        mascara_ = tamanho - 1;
        for (std::uint32_t k = 0; k < niveis.size(); ++k) {
            const double v = niveis[k];
            if (int i = 0; direto(v, i)) {
                direto_[static_cast<std::size_t>(i - kMenorDireto)] = k;
                continue;
            }
            const std::uint64_t b = numberKeyBits(v);
            std::size_t j = espalha(b);
            while (codigos_[j] != kNoLevel) j = (j + 1) & mascara_;
            bits_[j] = b;
            codigos_[j] = k;
        }
    }

    // The code of a level of the column.
    std::uint32_t codigo(double v) const {
        if (int i = 0; direto(v, i)) return direto_[static_cast<std::size_t>(i - kMenorDireto)];
        return espalhado(v);
    }

    // Codes of n values v (missing where nulo is set, when given) into code.
    void codifica(const double* v, const std::uint8_t* nulo, std::size_t n, std::uint32_t* code) const {
        percorre(v, nulo, n, [code](std::size_t r, std::uint32_t c) { code[r] = c; });
    }

    // Adds the code of each of n values v times peso to chave; clears valida where nulo is set.
    void somaChaves(const double* v, const std::uint8_t* nulo, std::size_t n, std::uint64_t peso, std::uint64_t* chave,
                    std::uint8_t* valida) const {
        percorre(v, nulo, n, [=](std::size_t r, std::uint32_t c) {
            if (c == kNoLevel) valida[r] = 0;
            else chave[r] += peso * c;
        });
    }

private:
    // onde(r, code) for each of n values v, kNoLevel where nulo is set (when given); the row
    // before's kept at hand.
    template <class Onde>
    void percorre(const double* v, const std::uint8_t* nulo, std::size_t n, Onde onde) const {
        if (nulo && std::memchr(nulo, 1, n)) percorre<true>(v, nulo, n, onde);
        else percorre<false>(v, nulo, n, onde);
    }
    template <bool comFaltas, class Onde>
    void percorre(const double* v, const std::uint8_t* nulo, std::size_t n, Onde onde) const {
        double ultimo = 0;
        std::uint32_t ultimoCodigo = kNoLevel;
        for (std::size_t r = 0; r < n; ++r) {
            if (comFaltas && nulo[r]) {
                onde(r, kNoLevel);
                continue;
            }
            const double x = v[r];
            if (x != ultimo || ultimoCodigo == kNoLevel) {
                ultimoCodigo = codigo(x);
                ultimo = x;
            }
            onde(r, ultimoCodigo);
        }
    }

    std::uint32_t espalhado(double v) const {
        const std::uint64_t b = numberKeyBits(v);
        for (std::size_t j = espalha(b);; j = (j + 1) & mascara_)
            if (codigos_[j] == kNoLevel || bits_[j] == b) return codigos_[j];
    }

    std::size_t espalha(std::uint64_t b) const { return static_cast<std::size_t>((b * 0x9E3779B97F4A7C15ull) >> 32) & mascara_; }

    std::vector<std::uint32_t> direto_;
    std::vector<std::uint64_t> bits_;
    std::vector<std::uint32_t> codigos_;
    std::size_t mascara_ = 0;
};

namespace {

// The levels a piece of rows met, in the order it met them, joined into the column's levels: in
// order of first appearance (the pieces in order), then in key order; the piece's rows, coded by
// the levels it met, recoded by the column's when code is given. mapKey(level) is what tells
// levels apart.
template <class Key, class MapKey, class Less>
void juntaPecas(std::vector<std::vector<Key>>& locais, std::vector<Key>& niveis, std::uint32_t* code, std::size_t n, MapKey mapKey,
                Less less, bool paralelo) {
    using K = decltype(mapKey(std::declval<const Key&>()));
    std::unordered_map<K, std::uint32_t> indice;
    std::vector<std::vector<std::uint32_t>> mapa(locais.size());
    for (std::size_t p = 0; p < locais.size(); ++p)
        for (Key& l : locais[p]) {
            auto [it, fresh] = indice.try_emplace(mapKey(l), static_cast<std::uint32_t>(niveis.size()));
            if (fresh) niveis.push_back(std::move(l));
            mapa[p].push_back(it->second);
        }
    if (!std::is_sorted(niveis.begin(), niveis.end(), less)) {
        std::vector<std::uint32_t> ordem(niveis.size());
        for (std::uint32_t i = 0; i < ordem.size(); ++i) ordem[i] = i;
        std::sort(ordem.begin(), ordem.end(), [&](std::uint32_t x, std::uint32_t y) { return less(niveis[x], niveis[y]); });
        std::vector<std::uint32_t> posto(niveis.size());
        std::vector<Key> ordenados;
        ordenados.reserve(niveis.size());
        for (std::uint32_t i = 0; i < ordem.size(); ++i) {
            posto[ordem[i]] = i;
            ordenados.push_back(std::move(niveis[ordem[i]]));
        }
        niveis = std::move(ordenados);
        for (auto& m : mapa)
            for (auto& g : m) g = posto[g];
    }
    if (!code) return;
    const auto recodifica = [&](std::size_t p) {
        const auto& m = mapa[p];
        bool identidade = true;
        for (std::uint32_t l = 0; l < m.size() && identidade; ++l) identidade = m[l] == l;
        if (identidade) return;
        const std::size_t de = p * kLinhasPorPeca, ate = std::min(n, de + kLinhasPorPeca);
        for (std::size_t r = de; r < ate; ++r)
            if (code[r] != kNoLevel) code[r] = m[code[r]];
    };
    if (paralelo) forEachChunk(mapa.size(), recodifica);
    else
        for (std::size_t p = 0; p < mapa.size(); ++p) recodifica(p);
}

// Codes of texts in order of first appearance.
struct CodigosTextos {
    std::vector<std::string>& niveis;
    std::unordered_map<std::string, std::uint32_t> vistos;
    std::uint32_t codigo(std::string text) {
        auto [it, fresh] = vistos.try_emplace(std::move(text), static_cast<std::uint32_t>(niveis.size()));
        if (fresh) niveis.push_back(it->first);
        return it->second;
    }
};

} // namespace

void TableStore::loadLevels(const DataTable& table, Column& c, int field, ProgressoLinhas* progresso) {
    const auto n = static_cast<std::size_t>(rows_);
    const int kind = table.field(field).kind;
    if (kind == KindNumber) {
        // The levels only: the rows are coded as passes read them.
        const DataTable::Column& col = table.column(field);
        const std::size_t pecas = Numero_Pecas(n, kLinhasPorPecaMenor);
        std::vector<std::vector<double>> locais(pecas);
        std::vector<std::uint8_t> faltou(pecas, 0);
        Em_Pecas(
            n, progresso,
            [&](std::size_t i, std::size_t de0, std::size_t ate0, auto& avanca) {
                NiveisNumeros niveis;
                for (std::size_t de = de0; de < ate0; de += kLinhasPorPasso) {
                    const std::size_t ate = std::min(ate0, de + kLinhasPorPasso);
                    niveis.percorre(col.num.data() + de, col.null.data() + de, ate - de);
                    if (!avanca(ate - de)) return;
                }
                locais[i] = niveis.niveis();
                faltou[i] = niveis.faltou();
            },
            kLinhasPorPecaMenor);
        juntaPecas(locais, c.levelNum, nullptr, n, [](double v) { return numberKeyBits(v); }, numberKeyLess, true);
        c.keyNum = col.num.data();
        c.keyMissing = std::find(faltou.begin(), faltou.end(), 1) == faltou.end() ? nullptr : col.null.data();
        c.numberCodes = std::make_shared<const NumberCodes>(c.levelNum);
        c.isKey = true;
        return;
    }
    // Other fields keep a code per row, every one of them written below.
    const bool paralelo = kind == KindText;
    c.code.reset(new std::uint32_t[std::max<std::size_t>(n, 1)]);
    std::uint32_t* code = c.code.get();
    // Each piece of rows codes its rows by the levels it meets.
    const auto porPecas = [&](auto&& peca) {
        if (paralelo) {
            Em_Pecas(n, progresso, peca);
            return;
        }
        // Other kinds go through the table's conversions, one piece after another.
        const auto avanca = [&](std::size_t k) {
            if (progresso) progresso->soma(static_cast<std::int64_t>(k));
            return true;
        };
        for (std::size_t i = 0; i < Numero_Pecas(n); ++i) {
            const std::size_t de = i * kLinhasPorPeca;
            peca(i, de, std::min(n, de + kLinhasPorPeca), avanca);
        }
    };
    const std::size_t pecas = Numero_Pecas(n);
    if (c.tipo == CellText) {
        std::vector<std::vector<std::string>> locais(pecas);
        porPecas([&](std::size_t i, std::size_t de0, std::size_t ate0, auto& avanca) {
            CodigosTextos codigos{locais[i], {}};
            // Texts compared as the table holds them; each new one once as UTF-8.
            QHash<QString, std::uint32_t> porTexto;
            for (std::size_t de = de0; de < ate0; de += kLinhasPorPasso) {
                const std::size_t ate = std::min(ate0, de + kLinhasPorPasso);
                if (kind == KindText) {
                    const DataTable::Column& col = table.column(field);
                    for (std::size_t r = de; r < ate; ++r) {
                        if (col.null[r]) {
                            code[r] = kNoLevel;
                            continue;
                        }
                        const QString& t = col.text[r];
                        auto it = porTexto.constFind(t);
                        if (it == porTexto.constEnd()) it = porTexto.insert(t, codigos.codigo(t.toStdString()));
                        code[r] = it.value();
                    }
                } else {
                    for (std::size_t r = de; r < ate; ++r) {
                        const int row = static_cast<int>(r);
                        code[r] = table.isNullAt(row, field) ? kNoLevel : codigos.codigo(table.textAt(row, field).toStdString());
                    }
                }
                if (!avanca(ate - de)) return;
            }
        });
        juntaPecas(locais, c.levelText, code, n, [](const std::string& t) { return t; },
                   [](const std::string& a, const std::string& b) { return a < b; }, paralelo);
    } else {
        std::vector<std::vector<double>> locais(pecas);
        porPecas([&](std::size_t i, std::size_t de0, std::size_t ate0, auto& avanca) {
            CodigosNumeros codigos(locais[i]);
            for (std::size_t de = de0; de < ate0; de += kLinhasPorPasso) {
                const std::size_t ate = std::min(ate0, de + kLinhasPorPasso);
                for (std::size_t r = de; r < ate; ++r) {
                    const int row = static_cast<int>(r);
                    code[r] = table.isNullAt(row, field) ? kNoLevel : codigos.codigo(table.numberAt(row, field));
                }
                if (!avanca(ate - de)) return;
            }
        });
        juntaPecas(locais, c.levelNum, code, n, [](double v) { return numberKeyBits(v); }, numberKeyLess, paralelo);
    }
    c.isKey = true;
}

const std::uint32_t* TableStore::levelCodes(int f, std::size_t from, std::size_t count, std::uint32_t* buffer) const {
    const Column& c = cols_.at(static_cast<std::size_t>(f));
    if (c.code) return c.code.get() + from;
    c.numberCodes->codifica(c.keyNum + from, c.keyMissing ? c.keyMissing + from : nullptr, count, buffer);
    return buffer;
}

void TableStore::addLevelKeys(int f, std::size_t from, std::size_t count, std::uint64_t weight, std::uint64_t* key,
                              std::uint8_t* valid) const {
    const Column& c = cols_.at(static_cast<std::size_t>(f));
    if (c.code) {
        const std::uint32_t* code = c.code.get() + from;
        for (std::size_t r = 0; r < count; ++r) {
            valid[r] &= code[r] != kNoLevel;
            key[r] += weight * code[r];
        }
        return;
    }
    c.numberCodes->somaChaves(c.keyNum + from, c.keyMissing ? c.keyMissing + from : nullptr, count, weight, key, valid);
}

std::uint32_t TableStore::levelCode(int f, std::size_t row) const {
    const Column& c = cols_.at(static_cast<std::size_t>(f));
    if (c.code) return c.code[row];
    return c.keyMissing && c.keyMissing[row] ? kNoLevel : c.numberCodes->codigo(c.keyNum[row]);
}

bool TableStore::isMissing(int row, int f) const {
    const Column& c = cols_.at(static_cast<std::size_t>(f));
    const auto r = static_cast<std::size_t>(row);
    if (row < 0 || row >= rows_) throw std::out_of_range("TableStore::isMissing");
    if (c.isKey) return levelCode(f, r) == kNoLevel;
    return c.faltas && c.faltas[r] != 0;
}

long double TableStore::number(int row, int f) const {
    const Column& c = cols_.at(static_cast<std::size_t>(f));
    const auto r = static_cast<std::size_t>(row);
    if (c.isValue) {
        if (row < 0 || row >= rows_) throw std::out_of_range("TableStore::number");
        return (c.faltas && c.faltas[r]) ? 0.0L : static_cast<long double>(c.valores[r]);
    }
    if (c.isKey && c.tipo == CellNumber) {
        if (row < 0 || row >= rows_) throw std::out_of_range("TableStore::number");
        const std::uint32_t k = levelCode(f, r);
        return k == kNoLevel ? 0.0L : static_cast<long double>(c.levelNum[k]);
    }
    return 0.0L;
}

Var_arq_ord TableStore::cell(int row, int f) const {
    const Column& c = cols_.at(static_cast<std::size_t>(f));
    if (isMissing(row, f)) return {};
    if (c.isKey) return level(f, levelCode(f, static_cast<std::size_t>(row)));
    Var_arq_ord out;
    out.tipo = CellNumber;
    out.valor = number(row, f);
    return out;
}

std::uint32_t TableStore::levelCount(int f) const {
    const Column& c = cols_.at(static_cast<std::size_t>(f));
    return static_cast<std::uint32_t>(c.tipo == CellText ? c.levelText.size() : c.levelNum.size());
}

Var_arq_ord TableStore::level(int f, std::uint32_t k) const {
    const Column& c = cols_.at(static_cast<std::size_t>(f));
    Var_arq_ord out;
    out.tipo = c.tipo;
    if (c.tipo == CellText) out.texto = c.levelText.at(k);
    else out.valor = c.levelNum.at(k);
    return out;
}

std::size_t TableStore::bytesUsed() const {
    std::size_t b = 0;
    for (const Column& c : cols_) {
        b += c.num.capacity() * sizeof(double) + c.missing.capacity() + (c.code ? static_cast<std::size_t>(rows_) * sizeof(std::uint32_t) : 0);
        b += c.levelNum.capacity() * sizeof(double);
        for (const auto& t : c.levelText) b += sizeof(std::string) + t.capacity();
    }
    return b;
}

bool Grava_Tab1(AnovaState& st, const DataTable& table, Prompts& msg, TableStore& store, ProgressoLinhas* progresso) {
    store.clear();
    if (table.fieldCount() > kMaxStoreFields) {
        st.Abandona = true;
        msg.showMessage(QString::fromUtf8("QuoRel não suporta arquivos com mais de 60 colunas\n"
                                          "Para fins de análise de variância!\n"
                                          "Quebre seu arquivo em dois, ou mais arquivos com parte das variáveis!"));
        return false;
    }
    store.reset(table);
    // Every name of every line but the closing one is a factor; names that are not fields are
    // left for the model check.
    const int lines = std::min<int>(st.Num_FV, static_cast<int>(st.lines.size()));
    for (int i = 0; i + 1 < lines; ++i)
        for (const std::string& name : Nomes_Termo(st.lines[static_cast<std::size_t>(i)]))
            store.loadColumn(table, store.fieldIndex(name), true, progresso);
    for (const std::string& name : st.responses) store.loadColumn(table, store.fieldIndex(name), false);
    return true;
}

} // namespace quorel::anova
