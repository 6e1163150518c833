/*
 * Builds the plots of lattice designs and writes their field book. generateLattice chooses one of
 * three constructions. Square lattices use base-array rows, then columns, then rotated Latin
 * squares; large composite square sizes use a cyclic shift; designs with more blocks than plots
 * per block use shifted columns. It then checks the plan with pairMeetings and collects warnings.
 * Each plot is a four-value record (position, replicate, block, treatment) placed by put, and
 * Casualiza_Tratamentos later relabels the treatments in place. The number-theory helpers supply
 * the field elements from which the first Latin square is built.
 */
#include "designs/lattice_design.h"

#include "designs/field_book.h"
#include "numerics/progress.h"
#include "numerics/report_sink.h"
#include "shell/data_table.h"
#include "shell/random.h"

#include <utility>
#include <vector>

namespace quorel::designs {

// Trial division up to n/2: for n = 9 the divisor 3 is found, while for n = 7 no divisor from 2 to
// 3 exists.
bool E_Primo(int n) {
    for (int d = 2; d <= n / 2; ++d)
        if (n % d == 0) return false;
    return true;
}

// p and e are written even when the result is false.
bool Potencia_Primo(int n, int& p, int& e) {
    if (E_Primo(n)) {
        p = n;
        e = 1;
        return true;
    }
    // The smallest divisor of n, which is prime.
    p = 2;
    while (n % p != 0) ++p;
    e = 1;
    n /= p;
    // Divides out p while it divides; any larger divisor d ≠ p means a second prime factor. n = 8
    // gives p = 2 and e = 3. For n = 12, dividing by 2 twice leaves 3, so the result is false.
    for (int d = p; d <= n;) {
        if (n % d != 0) {
            ++d;
        } else if (d == p) {
            ++e;
            n /= p;
        } else {
            return false;
        }
    }
    return E_Primo(p);
}

int Potencia_Mod(int a, int b, int n) {
    // Computes a^b mod n with b − 1 multiplications; long long holds each product before
    // reduction. b ≤ 1 gives a mod n.
    long long r = a % n;
    for (int t = 1; t < b; ++t) r = r * a % n;
    return static_cast<int>(r);
}

int Soma_Mod(int a, int b, int n) { return (a + b) % n; }

// Returns the smallest g in 2..p−1 with g^(n−1) ≡ 1 and no smaller positive power equal to 1;
// called with n = p, that is a primitive root. p = 5 gives 2 (powers 2, 4, 3, 1). When no g
// qualifies, as for p = 2, the result is 1.
int Raiz_Primitiva(int p, int n) {
    for (int g = 2; g <= p - 1; ++g) {
        if (Potencia_Mod(g, n - 1, p) != 1) continue;
        bool primitive = true;
        long long x = 1;
        for (int t = 1; t <= n - 2 && primitive; ++t) {
            x = x * g % p;
            primitive = x != 1;
        }
        if (primitive) return g;
    }
    return 1;
}

namespace {

// The warnings on square lattices whose later replicates repeat pairs of treatments; %1 is the
// number of first replicates that keep every pair apart, counted on the plan itself.
const QString kAvisoPotencias = QStringLiteral(
    "Aviso: Devido às dificuldades dos Campos de Galois, os\n"
    "algoritmos para obter mais de %1 repetições ortogonais em potências de primo\n"
    "não foram ainda implementados. Assim, o plano experimental é ótimo com as %1\n"
    "primeiras repetições e sub-ótimo se forem consideradas as demais repetições!");
const QString kAvisoNaoPrimos = QStringLiteral(
    "Aviso: Devido às dificuldades dos Campos de Galois, os\n"
    "algoritmos para obter mais de %1 repetições ortogonais em números não primos-produtos de primos\n"
    "ou de potências de primos - não foram ainda implementados. Assim, o plano experimental é ótimo com as %1\n"
    "primeiras repetições e sub-ótimo se forem consideradas as demais repetições!");
const QString kAviso6x6 = QStringLiteral(
    "Aviso: Devido às propriedades dos Campos de Galois, a\n"
    "obtenção de mais de %1 repetições ortogonais em látice 6x6 é impossível\n"
    "Use as primeiras %1 repetições para plano ótimo e sub-ótimo se forem consideradas as demais repetições!");

// The warning for a block size k that is no prime power: the cyclic squares keep replicates apart
// only as far as the first `ortogonais`.
QString avisoCiclico(int k, int ortogonais) {
    return QStringLiteral("Aviso: %1 não é potência de primo, e a construção usada para este látice (quadrados\n"
                          "latinos cíclicos) mantém ortogonais só as %2 primeiras repetições; nas demais, alguns\n"
                          "pares de tratamentos se encontram em mais de um bloco.")
        .arg(k)
        .arg(ortogonais);
}

// Rows and columns from 1; index 0 unused.
using Square = std::vector<std::vector<int>>;

// The field elements of the prime p: 0, 1, g, g², ..., g^(p−2) for the primitive root g.
std::vector<int> fieldElements(int p) {
    // x[1..p] lists each residue 0..p−1 once. For p = 5 and g = 2 it holds 0, 1, 2, 4, 3; for p =
    // 2 (g = 1) it holds 0, 1.
    const int g = Raiz_Primitiva(p, p);
    std::vector<int> x(static_cast<std::size_t>(p) + 1, 0);
    if (p >= 2) x[2] = 1;
    for (int t = 3; t <= p; ++t) x[static_cast<std::size_t>(t)] = Potencia_Mod(g, t - 2, p);
    return x;
}

// The Latin square of replicate 3.
Square firstSquare(int k) {
    // Values run 0..k−1, and in each branch every row and every column holds each value once.
    Square Q(static_cast<std::size_t>(k) + 1, std::vector<int>(static_cast<std::size_t>(k) + 1, 0));
    int p = 0, e = 0;
    if (E_Primo(k)) {
        const std::vector<int> x = fieldElements(k);
        for (int i = 1; i <= k; ++i)
            for (int j = 1; j <= k; ++j) Q[i][j] = Soma_Mod(x[i], x[j], k);
    } else if (Potencia_Primo(k, p, e) && e >= 2) {
        const std::vector<int> y = fieldElements(p);
        const int q = k / p;
        auto u = [&](int t) { return (t - 1) / p; };
        auto w = [&](int t) { return y[static_cast<std::size_t>((t - 1) % p + 1)]; };
        for (int i = 1; i <= k; ++i)
            for (int j = 1; j <= k; ++j) Q[i][j] = Soma_Mod(w(i), w(j), p) + Soma_Mod(u(i), u(j), q) * p;
    } else {
        for (int i = 1; i <= k; ++i)
            for (int j = 1; j <= k; ++j) Q[i][j] = (i - 1 + j - 1) % k;
    }
    return Q;
}

// Rows 2 to k move up by one, row 2 becomes row k; row 1 stays.
void rotateSquare(Square& Q, int k) {
    // For k = 4, rows 1, 2, 3, 4 become 1, 3, 4, 2.
    if (k < 3) return;
    std::vector<int> second = std::move(Q[2]);
    for (int i = 2; i < k; ++i) Q[static_cast<std::size_t>(i)] = std::move(Q[static_cast<std::size_t>(i) + 1]);
    Q[static_cast<std::size_t>(k)] = std::move(second);
}

// Appends the record of replicate m, block b, plot j with its position as plot number.
void put(PlotRecords& plots, const LatticeDesign& d, int m, int b, int j, long double treatment) {
    // Records run replicate by replicate, then block by block. With 9 treatments in blocks of 3,
    // replicate 2, block 3, plot 1 is position 9 + 6 + 1 = 16.
    const long long pos = (static_cast<long long>(m) - 1) * d.Num_Trat() + (static_cast<long long>(b) - 1) * d.Tam_Bloco + j;
    double* rec = plots.at(pos);
    rec[0] = static_cast<double>(pos);
    rec[1] = m;
    rec[2] = b;
    rec[3] = static_cast<double>(treatment);
}

void squareLattice(LatticeLayout& out, const LatticeDesign& d) {
    const int k = d.Tam_Bloco;
    // Base array of treatments 1..k², numbered along rows: k = 3 gives rows 1 2 3, 4 5 6, 7 8 9.
    Matrizes Arranjo_Base(k + 1, k + 1);
    for (int b = 1; b <= k; ++b)
        for (int j = 1; j <= k; ++j) Arranjo_Base.M[b][j] = static_cast<long double>((b - 1) * k + j);
    const MatrixElements& A = Arranjo_Base.M;
    Square Quadrado_Latino;
    ProgressScope progress("Gerando o látice", d.Num_Rep_Lat);
    for (int m = 1; m <= d.Num_Rep_Lat; ++m) {
        progress.step(m - 1);
        // Replicate 3 starts from firstSquare and each later replicate rotates its rows;
        // replicates 1 and 2 never use the square.
        if (m == 3) {
            Quadrado_Latino = firstSquare(k);
        } else if (m >= 4) {
            rotateSquare(Quadrado_Latino, k);
        }
        for (int b = 1; b <= k; ++b)
            for (int i = 1; i <= k; ++i) {
                long double t = 0;
                if (m == 1) {
                    t = A[b][i];
                } else if (m == 2) {
                    t = A[i][b];
                } else {
                    // Row i of the square holds b − 1 in one column j, so block b takes one
                    // treatment from each row of the base array. Without a match, t stays 0.
                    for (int j = 1; j <= k; ++j)
                        if (Quadrado_Latino[i][j] == b - 1) t = A[i][j];
                }
                put(out.plots, d, m, b, i, t);
            }
    }
}

void rectangularArrangement(LatticeLayout& out, const LatticeDesign& d) {
    const int s = d.Num_Blocos, k = d.Tam_Bloco;
    Matrizes Arranjo_Base(s + 1, k + 1);
    for (int b = 1; b <= s; ++b)
        for (int j = 1; j <= k; ++j) Arranjo_Base.M[b][j] = static_cast<long double>((j - 1) * s + b);
    ProgressScope progress("Gerando o látice", d.Num_Rep_Lat);
    for (int m = 1; m <= d.Num_Rep_Lat; ++m)
        for (int b = 1; b <= s; ++b)
            for (int j = 1; j <= k; ++j) {
                if (b == 1 && j == 1) progress.step(m - 1);
                // Column j is shifted down by (m − 1)(j − 1) rows, so replicate 1 keeps the rows
                // as blocks. With s = 3 and k = 2, replicate 2, block 1 takes row 2 of column 2,
                // which is treatment 5.
                const long long row = ((b - 1) + static_cast<long long>(m - 1) * (j - 1)) % s + 1;
                put(out.plots, d, m, b, j, Arranjo_Base.M[static_cast<std::size_t>(row)][j]);
            }
}

LatticeLayout emptyLayout(const LatticeDesign& d) {
    LatticeLayout out;
    out.plots = PlotRecords(4, d.plots());
    return out;
}

} // namespace

LatticeLayout Gera_Latice(const LatticeDesign& d) {
    // More plots per block than blocks gives an empty layout with no plots and no warnings.
    if (d.Tam_Bloco > d.Num_Blocos) return LatticeLayout{};
    LatticeLayout out = emptyLayout(d);
    if (d.Tam_Bloco == d.Num_Blocos)
        squareLattice(out, d);
    else
        rectangularArrangement(out, d);
    return out;
}

LatticeLayout Gera_Latice_NaoPrimo(const LatticeDesign& d) {
    LatticeLayout out = emptyLayout(d);
    const int k = d.Tam_Bloco;
    ProgressScope progress("Gerando o látice", d.Num_Rep_Lat);
    for (int m = 1; m <= d.Num_Rep_Lat; ++m)
        for (int b = 1; b <= k; ++b)
            for (int i = 1; i <= k; ++i) {
                if (b == 1 && i == 1) progress.step(m - 1);
                // Replicate 1 has the rows of the base array as blocks; replicate m >= 2 takes in
                // row i the column c with c − 1 ≡ (i − 1)(m − 2) + (b − 1) (mod k).
                const long long c = m == 1 ? 0 : ((static_cast<long long>(i) - 1) * (m - 2) + (b - 1)) % k + 1;
                const long long row = m == 1 ? b : i;
                const long long col = m == 1 ? i : c;
                // For k = 8, replicate 3, block 1, row 2: c = 2, giving treatment 10.
                put(out.plots, d, m, b, i, static_cast<long double>((row - 1) * k + col));
            }
    return out;
}

LatticeLayout generateLattice(const LatticeDesign& d) {
    const int k = d.Tam_Bloco, r = d.Num_Rep_Lat;
    const bool square = k == d.Num_Blocos;
    // Square lattices of composite k from 8 up, prime powers included, use the cyclic
    // construction; all other lattices go through Gera_Latice.
    const bool cyclic = square && k >= 8 && !E_Primo(k);
    LatticeLayout out = cyclic ? Gera_Latice_NaoPrimo(d) : Gera_Latice(d);
    const PairMeetings meetings = pairMeetings(out.plots, d.Num_Trat(), k);
    // The first replicates that keep every pair of treatments apart, as many as the plan has.
    const int apart = meetings.firstReplicateRepeating > 0 ? meetings.firstReplicateRepeating - 1 : r;
    // A 6×6 lattice with four or more replicates gets two warnings, each carrying the count found
    // on the plan.
    if (square && k == 6 && r >= 4) out.warnings << kAvisoNaoPrimos.arg(apart) << kAviso6x6.arg(apart);
    int p = 0, e = 0;
    // Prime powers get the Galois-field wording and other composite sizes get the cyclic one; p
    // and e serve only as outputs here.
    if (cyclic && r > apart) out.warnings << (Potencia_Primo(k, p, e) ? kAvisoPotencias.arg(apart) : avisoCiclico(k, apart));
    if (meetings.repeatedPairs > 0) out.warnings << repeatedPairsWarning(meetings.repeatedPairs);
    return out;
}

long long pairsMeetingMoreThanOnce(const PlotRecords& plots, long long v, int blockSize) {
    return pairMeetings(plots, v, blockSize).repeatedPairs;
}

PairMeetings pairMeetings(const PlotRecords& plots, long long v, int blockSize) {
    PairMeetings result;
    if (blockSize < 2 || v < 2) return result;
    // Integer division, so a trailing partial block is not counted. Positions start at 1, hence
    // the + 1 below.
    const long long blocks = plots.count() / blockSize;
    auto treatmentAt = [&](long long block, int j) {
        return static_cast<long long>(plots.at(block * blockSize + j + 1)[3]);
    };
    // The blocks of every treatment.
    std::vector<std::vector<long long>> blocksOf(static_cast<std::size_t>(v) + 1);
    // Labels outside 1..v, such as a 0 left by an unmatched square cell, are skipped here and in
    // the count below.
    for (long long b = 0; b < blocks; ++b)
        for (int j = 0; j < blockSize; ++j) {
            const long long t = treatmentAt(b, j);
            if (t >= 1 && t <= v) blocksOf[static_cast<std::size_t>(t)].push_back(b);
        }
    // For each treatment, how often every other one shares a block with it; a pair is seen from
    // both of its treatments. Blocks come in table order, so a second meeting is met in the later
    // of the two blocks, whose replicate is where that pair first meets again.
    ProgressScope progress("Contando os encontros dos tratamentos", v);
    std::vector<int> met(static_cast<std::size_t>(v) + 1, 0);
    std::vector<long long> touched;
    long long twice = 0;
    for (long long t = 1; t <= v; ++t) {
        for (long long b : blocksOf[static_cast<std::size_t>(t)])
            for (int j = 0; j < blockSize; ++j) {
                const long long u = treatmentAt(b, j);
                if (u == t || u < 1 || u > v) continue;
                int& n = met[static_cast<std::size_t>(u)];
                // touched records which counters were set for this t, so only those are reset;
                // each pass then costs in proportion to t's neighbours rather than to v.
                if (n == 0) touched.push_back(u);
                // Only the second meeting counts, so a pair meeting three times is still one
                // repeated pair. For example, size-2 blocks {1,2}, {3,4}, {1,2} give twice = 2
                // (seen from 1 and from 2), which is one pair, first repeating in the third
                // block's replicate.
                if (++n != 2) continue;
                ++twice;
                // The replicate is read from the first record of block b.
                const int replicate = static_cast<int>(plots.at(b * blockSize + 1)[1]);
                if (result.firstReplicateRepeating == 0 || replicate < result.firstReplicateRepeating)
                    result.firstReplicateRepeating = replicate;
            }
        for (long long u : touched) met[static_cast<std::size_t>(u)] = 0;
        touched.clear();
        if (t % 256 == 0) progress.step(t);
    }
    result.repeatedPairs = twice / 2;
    return result;
}

QString repeatedPairsWarning(long long pairs) {
    const QString who = pairs == 1 ? QStringLiteral("1 par de tratamentos se encontra")
                                   : QStringLiteral("%1 pares de tratamentos se encontram").arg(pairs);
    return QStringLiteral("Aviso: %1 em mais de um bloco.\n"
                          "Num látice nenhum par de tratamentos se encontra mais de uma vez: este plano não é um\n"
                          "látice, e analisá-lo como látice estaria errado.")
        .arg(who);
}

void Casualiza_Tratamentos(PlotRecords& plots, long long v, Random& rng) {
    // Fisher-Yates over the treatment labels: label[t] is the number treatment t becomes.
    std::vector<long long> label(static_cast<std::size_t>(v) + 1);
    for (long long t = 1; t <= v; ++t) label[static_cast<std::size_t>(t)] = t;
    ProgressScope progress("Casualizando os tratamentos", v);
    for (long long c = 1; c < v; ++c) {
        // Swaps label c with the one at c plus rng.below(v − c + 1); v ≤ 1 makes no swap.
        const long long t = c + static_cast<long long>(rng.below(static_cast<std::uint32_t>(v - c + 1)));
        std::swap(label[static_cast<std::size_t>(c)], label[static_cast<std::size_t>(t)]);
        if (c % 4096 == 0) progress.step(c);
    }
    // Every record is relabelled through label; values outside 1..v stay as they are.
    for (long long pos = 1; pos <= plots.count(); ++pos) {
        double& t = plots.at(pos)[3];
        const long long old = static_cast<long long>(t);
        if (old >= 1 && old <= v) t = static_cast<double>(label[static_cast<std::size_t>(old)]);
    }
}

void createLatticeTable(DataTable& table) {
    // Four fields, named in the order in which put stores a record's values.
    createNumericTable(table, {QStringLiteral("Parcelas"), QStringLiteral("Repeticoes"), QStringLiteral("Blocos"),
                               QStringLiteral("Tratamentos")});
}

void Relatorio_LAT(const DataTable& table, const QString& fileName, ReportSink& report) {
    StringReportSink out;   // handed to the report in one piece, as the other field book
    out.append("\r\n\r\n\r\nArquivo: " + fileName.toStdString() + "\r\n");
    out.append("\r\n\r\n\r\nPlantio (implementação) em __/__/____  Colheita (resultados) em __/__/____\r\n");
    // Six observation cells per row; the row values below use widths 7, 5, 6 and 10, each followed
    // by one blank.
    const FieldBookPage page{std::string(38, ' ') + "Variáveis", "Parcela Repetição Blocos Tratamento ", 6};
    page.begin(out);
    page.rows(table, out, [](const DataTable& t, int row) {
        return fmtPlotValue(t, row, 0, 7) + fmtPlotValue(t, row, 1, 5) + fmtPlotValue(t, row, 2, 6) +
               fmtPlotValue(t, row, 3, 10);
    });
    report.append(out.text());
}

} // namespace quorel::designs
