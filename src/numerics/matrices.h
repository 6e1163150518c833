#pragma once
// The matrix and vector records of the program and the routines on them.
//
// A Matrizes is a small record (element storage, row and column counts, error flag). Copying the
// record does not copy the elements: every copy refers to the same reference-counted storage, so a
// write through any copy is seen by all of them. CopiaMat makes an independent copy.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quorel {

class ReportSink;

// Shared, dense, row-major element storage. M[i][j] reads and writes row i, column j.
class MatrixElements {
public:
    MatrixElements() = default;
    MatrixElements(std::int32_t rows, std::int32_t cols);

    long double* operator[](std::size_t row) const { return block_->values.data() + row * block_->cols; }

    bool allocated() const { return block_ != nullptr; }
    std::int32_t rows() const { return block_ ? block_->rows : 0; }
    std::int32_t cols() const { return block_ ? block_->cols : 0; }
    // True when both refer to the same storage.
    bool sameStorage(const MatrixElements& other) const { return block_ == other.block_; }

private:
    friend struct Matrizes;
    struct Block {
        std::int32_t rows = 0, cols = 0;
        std::vector<long double> values;
    };
    std::shared_ptr<Block> block_;
};

struct Matrizes {
    MatrixElements M;
    std::int32_t nl = 0;   // rows
    std::int32_t nc = 0;   // columns
    bool erro = false;     // the routine that produced the record could not do its work

    Matrizes() = default;
    // New storage of rows x cols, every element 0.
    Matrizes(std::int32_t rows, std::int32_t cols);

    // Gives the record rows x cols elements and sets nl and nc. Elements inside both the old and the
    // new shape keep their values, new ones are 0. Storage shared with other records is left to them:
    // this record gets storage of its own.
    void resize(std::int32_t rows, std::int32_t cols);

    // True when nl and nc fit inside the storage, so that every M[i][j] with i < nl, j < nc exists.
    bool shapeFits() const;
};

// Shared vector storage: V[i].
class VectorElements {
public:
    VectorElements() = default;
    explicit VectorElements(std::int32_t n) : values_(std::make_shared<std::vector<long double>>(n, 0.0L)) {}
    long double& operator[](std::size_t i) const { return (*values_)[i]; }
    bool allocated() const { return values_ != nullptr; }
    std::int32_t size() const { return values_ ? static_cast<std::int32_t>(values_->size()) : 0; }
    bool sameStorage(const VectorElements& other) const { return values_ == other.values_; }

private:
    std::shared_ptr<std::vector<long double>> values_;
};

struct Vetores {
    VectorElements V;
    std::int32_t n = 0;
    bool erro = false;

    Vetores() = default;
    explicit Vetores(std::int32_t count) : V(count), n(count) {}
};

// Classic in-place heap sort of positions 1..n into ascending order. get(p) returns the value at
// position p, set(p, value) stores one, less(a, b) is the ordering. The exchanges are those of the
// textbook routine, so equal keys end up in a fixed, reproducible order.
template <class Get, class Set, class Less>
void heapSortOneBased(std::int64_t n, Get get, Set set, Less less) {
    if (n < 2) return;
    std::int64_t l = n / 2 + 1;
    std::int64_t ir = n;
    for (;;) {
        auto v = get(l > 1 ? l - 1 : ir);
        if (l > 1) {
            --l;
        } else {
            set(ir, get(1));
            --ir;
            if (ir == 1) {
                set(1, std::move(v));
                return;
            }
        }
        std::int64_t i = l;
        std::int64_t j = l + l;
        while (j <= ir) {
            if (j < ir && less(get(j), get(j + 1))) ++j;
            auto xj = get(j);
            if (!less(v, xj)) break;   // x[j] <= v
            set(i, std::move(xj));
            i = j;
            j += j;
        }
        set(i, std::move(v));
    }
}

// heapSortOneBased over a random-access range.
template <class RandomIt, class Less>
void heapSortRange(RandomIt first, RandomIt last, Less less) {
    heapSortOneBased(
        static_cast<std::int64_t>(last - first),
        [&](std::int64_t p) { return first[p - 1]; },
        [&](std::int64_t p, auto&& value) { first[p - 1] = std::forward<decltype(value)>(value); },
        less);
}

// Appends A to the report: a blank line and the name, then each row with every element in fixed
// notation of width 15 (wider when needed) with the given decimals and a blank, and two line ends.
// A record with erro set prints only an error line.
void PrintMatrix(ReportSink& sink, const std::string& name, std::int32_t decimals, const Matrizes& A);

// Sorts column k of A ascending in A's own storage (heap sort) and returns a record with A's storage.
// Fewer than two rows or k outside 0..nc-1 leave A untouched.
Matrizes OrdenaColuna(Matrizes A, std::int32_t k);

Matrizes Transposta(const Matrizes& A);
// Element-by-element sum, difference and product; erro when the shapes differ.
Matrizes SomaMat(const Matrizes& A, const Matrizes& B);
Matrizes SubMat(const Matrizes& A, const Matrizes& B);
Matrizes ProdElem(const Matrizes& A, const Matrizes& B);
// A copy of A in new storage.
Matrizes CopiaMat(const Matrizes& A);
// The matrix product A B; erro when A.nc != B.nl.
Matrizes ProdMat(const Matrizes& A, const Matrizes& B);
Matrizes MatConst(std::int32_t rows, std::int32_t columns, long double value);
Matrizes Identidade(std::int32_t n);
// A row or column vector gives the diagonal matrix; a square matrix gives its diagonal part.
Matrizes Diag(const Matrizes& A);
// The n x 1 column of the diagonal of a square A.
Matrizes VecDiag(const Matrizes& A);
// Sum of the diagonal of a square A, 0 for any other shape.
long double Traco(const Matrizes& A);
std::int32_t NLin(const Matrizes& A);
std::int32_t NCol(const Matrizes& A);
// True when every element is 0. (Any other matrix has a scale of its own, against which the
// routines below judge what is zero.)
bool MatNula(const Matrizes& A);
// Generalised inverse of a symmetric A by sweeping every pivot; det is the product of the pivots
// (0 when a pivot is singular). A pivot is singular when it is no larger than 16 n times double
// rounding of the largest element of its column of A, so scaling A never changes which pivots
// are swept.
Matrizes Sweep(const Matrizes& A, long double& det);
// Upper-triangular R with A = R'R; det = (product of R's diagonal)^2. What is left of a diagonal
// element within 16 n times double rounding of it counts as 0; a negative remainder beyond that
// sets erro.
Matrizes Cholesky(const Matrizes& A, long double& det);
// Inverse of an upper-triangular R; a diagonal element within 16 n times double rounding of the
// largest element of its column gives a zero row and column.
Matrizes InvTriang(const Matrizes& R);
// Inverse of a symmetric positive definite A through its Cholesky factor.
Matrizes InvChol(const Matrizes& A);
// Symmetric eigen decomposition, eigenvalues in descending order. Option 'A' returns the diagonal
// matrix of the eigenvalues, any other character the matrix of eigenvectors (in columns).
// det = product of the eigenvalues, trace = their sum, rank = how many exceed 16 n times double
// rounding of the largest eigenvalue in absolute value.
Matrizes AutoSistema(const Matrizes& A, char option, long double& det, long double& rank, long double& trace);

} // namespace quorel
