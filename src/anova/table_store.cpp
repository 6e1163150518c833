/*
 * Keeps the table's columns in the form the analysis reads. reset takes the names and kinds from
 * the DataTable. loadColumn then loads a column either as values (doubles with optional missing
 * flags) or as a key (one uint32 level code per row plus a list of levels). Levels are found piece
 * by piece, possibly on several threads, and joined so that codes follow the sorted order of the
 * levels. Grava_Tab1 loads the factors of the model lines and the responses. isMissing, number,
 * cell and level read a column only after it has been loaded.
 */
#include "anova/table_store.h"

#include "anova/anova_state.h"
#include "anova/progress_rows.h"
#include "anova/sums_of_squares.h"
#include "numerics/report_format.h"
#include "shell/data_table.h"
#include "shell/prompts.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>
#include <unordered_map>

#include <QHash>

namespace quorel::anova {

namespace {

// Numbers as keys: -0 equals 0, every NaN is one key that sorts after all numbers.
std::uint64_t numberKeyBits(double v) {
    // Every NaN maps to one bit pattern, and -0 becomes +0, so each pair shares one key.
    if (std::isnan(v)) return 0x7FF8000000000000ull;
    if (v == 0) v = 0.0;
    return std::bit_cast<std::uint64_t>(v);
}

// NaN sorts after every number, and two NaNs are neither less than the other, so a sort treats
// them as equal.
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

// Columns get only a name and a type here; nothing is marked loaded until loadColumn.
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

// Linear search by exact name. It returns -1 when absent, which loadColumn ignores.
int TableStore::fieldIndex(const std::string& name) const {
    for (std::size_t f = 0; f < cols_.size(); ++f)
        if (cols_[f].name == name) return static_cast<int>(f);
    return -1;
}

bool TableStore::loaded(int f) const {
    const Column& c = cols_.at(static_cast<std::size_t>(f));
    return c.isKey || c.isValue;
}

// An out-of-range field, including -1, does nothing. A column already loaded in the requested form
// is not loaded again, and one number field can be both a key and a value if it is asked for both
// ways.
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

// Computed on the first call and cached in the column; missing rows are skipped. A key-only column
// has no valores, so the loop reads nothing, and with no value read menor and maior keep their
// defaults.
const DecimaisColuna& TableStore::decimais(int f) const {
    const Column& c = cols_.at(static_cast<std::size_t>(f));
    if (!c.decimais) {
        DecimaisColuna d;
        bool primeiro = true;
        for (int r = 0; r < rows_ && c.valores; ++r) {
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
        // The table's number storage is used in place, so valores points into table1 and is only
        // valid while that table is unchanged.
        c.valores = col.num.data();
        // faltas stays null when no row is null, and the readers then skip the per-row check.
        c.faltas = std::find(col.null.begin(), col.null.end(), std::uint8_t{1}) == col.null.end() ? nullptr : col.null.data();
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
    // Other kinds are converted row by row through numberAt. The missing array is allocated only
    // at the first null, so a column with no nulls has none.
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

// Level codes of a number column in order of first appearance: the value of the row before kept
// at hand, small whole numbers through a direct table, others through a hash of their bits.
class CodigosNumeros {
public:
    // The direct table has one entry for each whole number from kMin to kMax - 1, and all start as
    // kNoLevel.
    explicit CodigosNumeros(std::vector<double>& niveis) : niveis_(niveis), direto_(kMax - kMin, kNoLevel) {}

    // Codes of n values v (missing where nulo is set, when given) into code.
    void codifica(const double* v, const std::uint8_t* nulo, std::size_t n, std::uint32_t* code) {
        // A run of equal values reuses the last code: for 3, 3, 3 only the first 3 is looked up.
        // NaN never equals itself, so each NaN goes through codigo and its single hash key.
        for (std::size_t r = 0; r < n; ++r) {
            if (nulo && nulo[r]) {
                code[r] = kNoLevel;
                continue;
            }
            const double x = v[r];
            if (x == ultimo_ && temUltimo_) {
                code[r] = ultimoCodigo_;
                continue;
            }
            ultimoCodigo_ = codigo(x);
            ultimo_ = x;
            temUltimo_ = true;
            code[r] = ultimoCodigo_;
        }
    }

    std::uint32_t codigo(double v) {
        // Whole numbers in range use the direct table: 7.0 uses index 7 - kMin = 1031, and -0 uses
        // index 1024 and stores the level as 0.0. Values such as 2.5 or 5000, and NaN (which fails
        // both comparisons), go through the hash on numberKeyBits.
        if (v >= kMin && v < kMax) {
            const int i = static_cast<int>(v);
            if (i == v) {
                std::uint32_t& d = direto_[static_cast<std::size_t>(i - kMin)];
                if (d == kNoLevel) d = novo(v == 0 ? 0.0 : v);
                return d;
            }
        }
        auto [it, fresh] = vistos_.try_emplace(numberKeyBits(v), 0);
        if (fresh) it->second = novo(v);
        return it->second;
    }

private:
    static constexpr int kMin = -1024, kMax = 4096;
    // Codes are dense from 0 in this piece's order of first appearance.
    std::uint32_t novo(double v) {
        niveis_.push_back(v);
        return static_cast<std::uint32_t>(niveis_.size() - 1);
    }
    std::vector<double>& niveis_;
    std::vector<std::uint32_t> direto_;
    std::unordered_map<std::uint64_t, std::uint32_t> vistos_;
    bool temUltimo_ = false;
    double ultimo_ = 0;
    std::uint32_t ultimoCodigo_ = 0;
};

} // namespace

namespace {

// The levels a piece of rows met, in the order it met them, its rows coded by them, joined into
// the column's levels: in order of first appearance (the pieces in order), then in key order.
// mapKey(level) is what tells levels apart.
template <class Key, class MapKey, class Less>
void juntaPecas(std::vector<std::vector<Key>>& locais, std::vector<Key>& niveis, std::uint32_t* code, std::size_t n, MapKey mapKey,
                Less less, bool paralelo) {
    using K = decltype(mapKey(std::declval<const Key&>()));
    // Pieces are merged in order, so a level takes the global code of the first piece that met it,
    // and mapa[p][local] is that code. For example, piece 0 meeting {5, 2} and piece 1 meeting {2,
    // 9} gives 5→0, 2→1, 9→2 and mapa[1] = {1, 2}. Levels are moved out of locais.
    std::unordered_map<K, std::uint32_t> indice;
    std::vector<std::vector<std::uint32_t>> mapa(locais.size());
    for (std::size_t p = 0; p < locais.size(); ++p)
        for (Key& l : locais[p]) {
            auto [it, fresh] = indice.try_emplace(mapKey(l), static_cast<std::uint32_t>(niveis.size()));
            if (fresh) niveis.push_back(std::move(l));
            mapa[p].push_back(it->second);
        }
    // Unsorted levels are sorted and posto maps each old code to its rank. In the example, [2, 5,
    // 9] makes mapa[0] = {1, 0} and mapa[1] = {0, 2}. First-appearance codes survive only when
    // they were already in key order.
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
    // A piece whose map is the identity is left untouched. The row range uses kLinhasPorPeca, the
    // same piece size loadLevels passes to Em_Pecas, and missing rows keep kNoLevel.
    const auto recodifica = [&](std::size_t p) {
        const auto& m = mapa[p];
        bool identidade = true;
        for (std::uint32_t l = 0; l < m.size() && identidade; ++l) identidade = m[l] == l;
        if (identidade) return;
        const std::size_t de = p * kLinhasPorPeca, ate = std::min(n, de + kLinhasPorPeca);
        for (std::size_t r = de; r < ate; ++r)
            if (code[r] != kNoLevel) code[r] = m[code[r]];
    };
    // Each piece rewrites only its own rows, so the pieces can run on separate threads.
    if (paralelo) forEachChunk(mapa.size(), recodifica);
    else
        for (std::size_t p = 0; p < mapa.size(); ++p) recodifica(p);
}

// Codes of texts in order of first appearance.
struct CodigosTextos {
    std::vector<std::string>& niveis;
    std::unordered_map<std::string, std::uint32_t> vistos;
    // The level list gets a copy of the new key, and later duplicates return the stored code.
    std::uint32_t codigo(std::string text) {
        auto [it, fresh] = vistos.try_emplace(std::move(text), static_cast<std::uint32_t>(niveis.size()));
        if (fresh) niveis.push_back(it->first);
        return it->second;
    }
};

} // namespace

void TableStore::loadLevels(const DataTable& table, Column& c, int field, ProgressoLinhas* progresso) {
    const auto n = static_cast<std::size_t>(rows_);
    // Every row's code is written below.
    c.code.reset(new std::uint32_t[std::max<std::size_t>(n, 1)]);
    std::uint32_t* code = c.code.get();
    const int kind = table.field(field).kind;
    // Number and text fields are read straight from the table's columns on several threads. Other
    // kinds go through isNullAt, textAt and numberAt, one piece at a time.
    const bool paralelo = kind == KindNumber || kind == KindText;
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
                // On a stop request the piece returns with the rest of its rows unwritten;
                // Em_Pecas then throws, so isKey is never set.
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
                if (kind == KindNumber) {
                    const DataTable::Column& col = table.column(field);
                    // The null slice is passed as the missing flags, so null rows get kNoLevel
                    // without a lookup.
                    codigos.codifica(col.num.data() + de, col.null.data() + de, ate - de, code + de);
                } else {
                    for (std::size_t r = de; r < ate; ++r) {
                        const int row = static_cast<int>(r);
                        code[r] = table.isNullAt(row, field) ? kNoLevel : codigos.codigo(table.numberAt(row, field));
                    }
                }
                if (!avanca(ate - de)) return;
            }
        });
        juntaPecas(locais, c.levelNum, code, n, [](double v) { return numberKeyBits(v); }, numberKeyLess, paralelo);
    }
    // Set only after every code is final, so a cancelled or failed load leaves the column not
    // loaded as a key.
    c.isKey = true;
}

bool TableStore::isMissing(int row, int f) const {
    const Column& c = cols_.at(static_cast<std::size_t>(f));
    const auto r = static_cast<std::size_t>(row);
    if (row < 0 || row >= rows_) throw std::out_of_range("TableStore::isMissing");
    // A key column answers from its codes, even when the column is also loaded as values.
    if (c.isKey) return c.code[r] == kNoLevel;
    return c.faltas && c.faltas[r] != 0;
}

// A missing row, a text key or an unloaded column all read as 0. Row bounds are checked only on
// the paths that index into the arrays.
long double TableStore::number(int row, int f) const {
    const Column& c = cols_.at(static_cast<std::size_t>(f));
    const auto r = static_cast<std::size_t>(row);
    if (c.isValue) {
        if (row < 0 || row >= rows_) throw std::out_of_range("TableStore::number");
        return (c.faltas && c.faltas[r]) ? 0.0L : static_cast<long double>(c.valores[r]);
    }
    if (c.isKey && c.tipo == CellNumber) {
        if (row < 0 || row >= rows_) throw std::out_of_range("TableStore::number");
        const std::uint32_t k = c.code[r];
        return k == kNoLevel ? 0.0L : static_cast<long double>(c.levelNum[k]);
    }
    return 0.0L;
}

// A missing cell gives a default Var_arq_ord, a key gives its level, and anything else gives the
// number.
Var_arq_ord TableStore::cell(int row, int f) const {
    const Column& c = cols_.at(static_cast<std::size_t>(f));
    if (isMissing(row, f)) return {};
    if (c.isKey) return level(f, c.code[static_cast<std::size_t>(row)]);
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

// Counts vectors by capacity and the code array by rows; number storage borrowed from the table is
// not counted.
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
    // Too many fields sets Abandona, shows the message and loads nothing; the store stays cleared.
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
    // Responses load as values and report no progress; a text field named as a response still
    // loads as a key.
    for (const std::string& name : st.responses) store.loadColumn(table, store.fieldIndex(name), false);
    return true;
}

} // namespace quorel::anova
