/*
 * Exercises the Matrizes record and its free functions: copies that share element storage and
 * CopiaMat copies that do not, the text PrintMatrix appends to a StringReportSink, the tie order
 * of heapSortRange and OrdenaColuna, products and shape errors, and the Cholesky, Sweep, InvChol,
 * InvTriang and AutoSistema routines against reference values. Three helpers build matrices from
 * nested row lists, compare a result with a row-major list of values, and make symmetric 3 x 3
 * matrices with chosen eigenvalues. Shape and definiteness errors are checked through the erro
 * flag of the returned record. Routines that also yield det, rank or trace write them through
 * reference arguments.
 */
#include "numerics/matrices.h"
#include "numerics/report_sink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

using namespace quorel;

namespace {

// The column count comes from the first row alone, so every row list passed here must have the
// first row's length, and the list must not be empty.
Matrizes fromRows(std::initializer_list<std::initializer_list<long double>> rows) {
    Matrizes A(static_cast<std::int32_t>(rows.size()), static_cast<std::int32_t>(rows.begin()->size()));
    std::int32_t i = 0;
    for (const auto& row : rows) {
        std::int32_t j = 0;
        // The post-increment fills the columns of row i from left to right.
        for (long double v : row) A.M[i][j++] = v;
        ++i;
    }
    return A;
}

// Stops the test on an erro flag or a count mismatch, then compares each element as a double with
// rowMajor[i * nc + j]. For a 2 x 3 result, element (1, 2) meets rowMajor[5]. A tol of 0 asks for
// equality after the conversion to double.
void expectNear(const Matrizes& got, const std::vector<double>& rowMajor, double tol) {
    ASSERT_FALSE(got.erro);
    // The cast makes the product of the counts unsigned before it is compared with the vector's
    // size.
    ASSERT_EQ(static_cast<std::size_t>(got.nl) * got.nc, rowMajor.size());
    for (std::int32_t i = 0; i < got.nl; ++i)
        for (std::int32_t j = 0; j < got.nc; ++j)
            EXPECT_NEAR(static_cast<double>(got.M[i][j]), rowMajor[i * got.nc + j], tol) << i << "," << j;
}

// Symmetric positive definite matrix used with the R reference values below
// (R 4.2: chol(A), det(A), solve(A), eigen(A, symmetric = TRUE)).
Matrizes spd4() {
    // Both triangles hold each off-diagonal value. The trace is 4 + 5 + 3 + 6 = 18, which the
    // AutoSistema test checks.
    return fromRows({{4, 2, 0.6, 1}, {2, 5, 1.5, -1}, {0.6, 1.5, 3, 0.5}, {1, -1, 0.5, 6}});
}

} // namespace

// Copy construction shares the element storage, so a write through shared is read back through a.
TEST(Matrices, CopiesShareElementsButCopiaMatDoesNot) {
    Matrizes a(2, 2);
    Matrizes shared = a;
    shared.M[1][0] = 7;
    EXPECT_EQ(a.M[1][0], 7);

    // CopiaMat gives the copy storage of its own, so writes to deep leave a alone.
    Matrizes deep = CopiaMat(a);
    deep.M[1][0] = -1;
    EXPECT_EQ(a.M[1][0], 7);
    EXPECT_EQ(deep.M[1][0], -1);
    EXPECT_FALSE(deep.M.sameStorage(a.M));

    // Growing a shared record gives it its own storage and keeps the old elements.
    shared.resize(3, 2);
    // The kept element reads 7 and the added row reads 0, so resize carries the old elements over
    // and fills the new ones with zeros.
    EXPECT_EQ(shared.M[1][0], 7);
    EXPECT_EQ(shared.M[2][1], 0);
    // a.M[0][0] staying 0 shows the write landed only in the new storage, and a.nl staying 2 shows
    // the row counts belong to each record, not to the shared storage.
    shared.M[0][0] = 5;
    EXPECT_EQ(a.M[0][0], 0);
    EXPECT_EQ(a.nl, 2);

    // A default record has no storage, no rows and no erro flag.
    Matrizes empty;
    EXPECT_FALSE(empty.M.allocated());
    EXPECT_EQ(empty.nl, 0);
    EXPECT_FALSE(empty.erro);
}

// PrintMatrix adds to what the sink already holds: a CR LF and the title line, then each element
// with the given number of decimals, right-aligned to width 15 and followed by a space, and two CR
// LFs after each row. 123456.250000000000 takes 19 characters, so the width is a minimum and wider
// values are not cut.
TEST(Matrices, PrintMatrixWritesWidth15ColumnsAndBlankLines) {
    StringReportSink sink;
    sink.append("x");
    Matrizes A = fromRows({{2.5, -0.125, 123456.25}, {0, 1, -7}});
    PrintMatrix(sink, "Dados", 12, A);
    EXPECT_EQ(sink.text(),
              "x\r\nDados\r\n"
              " 2.500000000000 "
              "-0.125000000000 "
              "123456.250000000000 "
              "\r\n\r\n"
              " 0.000000000000 "
              " 1.000000000000 "
              "-7.000000000000 "
              "\r\n\r\n");

    // The 37 characters are the 5 of the leading CR LF, "B" and its CR LF, plus two fields of 15
    // and a space each. The tie -0.125 comes out as -0.12, the even digit.
    StringReportSink two;
    PrintMatrix(two, "B", 2, A);
    EXPECT_EQ(two.text().substr(0, 37), "\r\nB\r\n           2.50           -0.12 ");
}

// A record with erro set gets only the error line after the leading CR LF, with no title line and
// no elements.
TEST(Matrices, PrintMatrixEdgeShapesAndError) {
    StringReportSink sink;
    Matrizes bad = fromRows({{1, 2}});
    bad.erro = true;
    PrintMatrix(sink, "Kern", 12, bad);
    EXPECT_EQ(sink.text(), "\r\nMatriz  Kern não foi impressa devido a ocorrência de um erro \r\n");

    StringReportSink sink2;
    // A matrix without storage prints its title line and nothing more.
    PrintMatrix(sink2, "Vazia", 12, Matrizes());
    Matrizes noCols(2, 0);
    PrintMatrix(sink2, "Linhas", 12, noCols);
    // The 2 x 0 matrix still ends each of its two rows with two CR LFs, hence four after its
    // title.
    EXPECT_EQ(sink2.text(), "\r\nVazia\r\n\r\nLinhas\r\n\r\n\r\n\r\n\r\n");

    // A record whose counts exceed its storage is refused instead of read out of bounds.
    StringReportSink sink3;
    Matrizes lying(1, 1);
    // Only the count changes, so the storage stays 1 x 1 while nl claims five rows.
    lying.nl = 5;
    PrintMatrix(sink3, "X", 2, lying);
    EXPECT_EQ(sink3.text(), "\r\nMatriz  X não foi impressa devido a ocorrência de um erro \r\n");
}

TEST(Matrices, HeapSortExchangeOrderOfEqualKeys) {
    // Worked by hand through the heap sort: keys 2,1,2,1,2 tagged A..E end as B D C E A.
    std::vector<std::pair<int, char>> v = {{2, 'A'}, {1, 'B'}, {2, 'C'}, {1, 'D'}, {2, 'E'}};
    // heapSortRange takes iterators and a less-than comparator. The expected BDCEA shows it is not
    // stable: A, the first of the 2s, ends last.
    heapSortRange(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string order;
    for (const auto& e : v) order += e.second;
    EXPECT_EQ(order, "BDCEA");

    // The same pattern in a matrix column: signed zeros tie but keep their identity.
    Matrizes A = fromRows({{0.0L, 10}, {-1, 11}, {-0.0L, 12}, {-1, 13}, {0.0L, 14}});
    // caller shares A's storage, so the sort is seen through caller, and the returned record
    // sharing that storage shows OrdenaColuna sorts in place.
    Matrizes caller = A;
    Matrizes r = OrdenaColuna(A, 0);
    EXPECT_TRUE(r.M.sameStorage(caller.M));
    // -0.0 compares equal to 0.0, so the three zeros tie like the 2s above and follow the same B D
    // C E A permutation. C held -0.0, so the first zero is the negative one.
    const bool negative[] = {true, true, true, false, false};
    const long double values[] = {-1, -1, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(caller.M[i][0], values[i]) << i;
        EXPECT_EQ(std::signbit(caller.M[i][0]), negative[i]) << i;
        // Column 1 keeps 10 to 14 in row order, so only the keys of the sorted column move and the
        // rest of each row stays put.
        EXPECT_EQ(caller.M[i][1], 10 + i) << "other column moved";
    }
}

// Sorts the column ascending and keeps duplicates.
TEST(Matrices, OrdenaColunaSortsAndRefusesBadArguments) {
    Matrizes A = fromRows({{3, 1}, {-2, 2}, {9, 3}, {0.5, 4}, {-2, 5}, {7, 6}});
    OrdenaColuna(A, 0);
    const long double want[] = {-2, -2, 0.5, 3, 7, 9};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(A.M[i][0], want[i]);

    Matrizes B = fromRows({{3, 1}, {2, 0}});
    // Column indices 2 and -1 lie outside 0..1, and the matrix is left as it was.
    OrdenaColuna(B, 2);
    OrdenaColuna(B, -1);
    EXPECT_EQ(B.M[0][0], 3);
    // A single row is already in order and stays unchanged.
    Matrizes one = fromRows({{5, 4, 3}});
    OrdenaColuna(one, 0);
    EXPECT_EQ(one.M[0][0], 5);
}

// Shapes are checked in every product: 2 x 3 by 3 x 2 gives 2 x 2.
TEST(Matrices, ElementwiseProductsShapesAndErrors) {
    Matrizes A = fromRows({{1, 2, 3}, {4, 5, 6}});
    Matrizes B = fromRows({{1, 0}, {0, 1}, {2, -1}});
    // Element (0, 0) is 1*1 + 2*0 + 3*2 = 7, and element (1, 0) is 4*1 + 5*0 + 6*2 = 16.
    expectNear(ProdMat(A, B), {7, -1, 16, -1}, 0);
    expectNear(Transposta(A), {1, 4, 2, 5, 3, 6}, 0);
    expectNear(SomaMat(A, A), {2, 4, 6, 8, 10, 12}, 0);
    expectNear(SubMat(A, MatConst(2, 3, 1)), {0, 1, 2, 3, 4, 5}, 0);
    expectNear(ProdElem(A, A), {1, 4, 9, 16, 25, 36}, 0);
    // SomaMat, SubMat and ProdElem need equal shapes. A times A fails because three columns meet
    // two rows.
    EXPECT_TRUE(SomaMat(A, B).erro);
    EXPECT_TRUE(SubMat(A, B).erro);
    EXPECT_TRUE(ProdElem(A, B).erro);
    EXPECT_TRUE(ProdMat(A, A).erro);

    // Diag spreads a row or column vector over the diagonal of a square matrix and keeps only the
    // diagonal of a square matrix. The 2 x 3 A is neither, so it is flagged.
    expectNear(Diag(fromRows({{1, 2, 3}})), {1, 0, 0, 0, 2, 0, 0, 0, 3}, 0);
    expectNear(Diag(Transposta(fromRows({{1, 2}}))), {1, 0, 0, 2}, 0);
    expectNear(Diag(fromRows({{1, 2}, {3, 4}})), {1, 0, 0, 4}, 0);
    expectNear(Diag(fromRows({{7}})), {7}, 0);
    EXPECT_TRUE(Diag(A).erro);
    // VecDiag refuses a non-square matrix and also passes on an erro flag already set on its
    // argument.
    expectNear(VecDiag(fromRows({{1, 2}, {3, 4}})), {1, 4}, 0);
    EXPECT_TRUE(VecDiag(A).erro);
    Matrizes flagged = Identidade(2);
    flagged.erro = true;
    EXPECT_TRUE(VecDiag(flagged).erro);
    // Traco sums the diagonal, 1 + 4 = 5, and gives 0 for a non-square matrix instead of flagging
    // it.
    EXPECT_EQ(Traco(fromRows({{1, 2}, {3, 4}})), 5);
    EXPECT_EQ(Traco(A), 0);
    EXPECT_EQ(NLin(A), 2);
    EXPECT_EQ(NCol(A), 3);
    // Only zeros make a null matrix: any other has a scale of its own.
    EXPECT_TRUE(MatNula(MatConst(2, 2, 0)));
    EXPECT_FALSE(MatNula(MatConst(2, 2, 1e-10L)));
    EXPECT_FALSE(MatNula(MatConst(2, 2, 1e-300L)));
    expectNear(Identidade(2), {1, 0, 0, 1}, 0);
}

// Cholesky returns the upper factor R with R'R = A. Its first row, 2, 1, 0.3, 0.5, is A's first
// row over sqrt(4). det is the square of the product of R's diagonal, about 201.41.
TEST(Matrices, CholeskyAndInverseAgainstR) {
    long double det = 0;
    Matrizes R = Cholesky(spd4(), det);
    expectNear(R,
               {2, 1, 0.29999999999999999, 0.5, 0, 2, 0.59999999999999998, -0.75, 0, 0, 1.5968719422671311,
                0.50097943286811952, 0, 0, 0, 2.2218279879061602},
               1e-14);
    EXPECT_NEAR(static_cast<double>(det), 201.40999999999988, 1e-11);

    const std::vector<double> inverse = {
        0.35127352167221093,   -0.16657564172583289, 0.02780398192741175,  -0.088625192393624944,
        -0.16657564172583289,  0.32987438558164939,  -0.14746040415073727, 0.09503003823047515,
        0.027803981927411743,  -0.14746040415073727, 0.41209473213842401,  -0.063551958691226831,
        -0.088625192393624944, 0.09503003823047515,  -0.063551958691226845, 0.20257186832828558};
    // InvChol and Sweep must both give the same inverse, and Sweep also writes the same
    // determinant.
    expectNear(InvChol(spd4()), inverse, 1e-14);

    long double sweepDet = 0;
    expectNear(Sweep(spd4(), sweepDet), inverse, 1e-14);
    EXPECT_NEAR(static_cast<double>(sweepDet), 201.40999999999988, 1e-11);

    // Cholesky refuses a negative first pivot. InvChol refuses an indefinite matrix, whose
    // eigenvalues are 3 and -1. Cholesky and Sweep both refuse a non-square matrix.
    EXPECT_TRUE(Cholesky(fromRows({{-1, 0}, {0, 1}}), det).erro);
    EXPECT_TRUE(InvChol(fromRows({{1, 2}, {2, 1}})).erro);
    EXPECT_TRUE(Cholesky(Matrizes(2, 3), det).erro);
    EXPECT_TRUE(Sweep(Matrizes(2, 3), det).erro);
}

TEST(Matrices, InvTriangInvertsUpperTriangle) {
    // The inverse is found by hand from R X = I. The diagonal becomes 1/2, 1/4 and 2, element (0,
    // 1) is -1/(2*4) = -0.125, and element (0, 2) is -(1*(-1.5) + (-1)*2)/2 = 1.75.
    Matrizes R = fromRows({{2, 1, -1}, {0, 4, 3}, {0, 0, 0.5}});
    // Hand-worked inverse.
    expectNear(InvTriang(R), {0.5, -0.125, 1.75, 0, 0.25, -1.5, 0, 0, 2}, 1e-18);
}

// det starts at 1, so reading 0 afterwards shows Sweep wrote it for the singular pivot.
TEST(Matrices, SweepOfSingularMatrixIsGeneralisedInverse) {
    // Third row = first + second: the third pivot is singular.
    Matrizes A = fromRows({{2, 1, 3}, {1, 3, 4}, {3, 4, 7}});
    long double det = 1;
    Matrizes G = Sweep(A, det);
    EXPECT_EQ(det, 0);
    // Inverse of the leading 2 x 2 block, zero row and column for the singular pivot.
    expectNear(G, {0.6, -0.2, 0, -0.2, 0.4, 0, 0, 0, 0}, 1e-15);
    // G is a generalised inverse: A G A gives A back. The leading block [[2, 1], [1, 3]] has
    // determinant 5, so its inverse is [[3, -1], [-1, 2]] / 5.
    Matrizes AGA = ProdMat(ProdMat(A, G), A);
    expectNear(AGA, {2, 1, 3, 1, 3, 4, 3, 4, 7}, 1e-14);
    // The argument is left as it was.
    EXPECT_EQ(A.M[0][0], 2);
}

// With 'A', AutoSistema returns the eigenvalues descending on the diagonal of a square matrix. It
// writes det as their product, trace as their sum (7.149 + 6.517 + 2.777 + 1.557 = 18), and rank.
TEST(Matrices, AutoSistemaAgainstR) {
    long double det = 0, rank = 0, trace = 0;
    Matrizes values = AutoSistema(spd4(), 'A', det, rank, trace);
    expectNear(values,
               {7.1494894183131814, 0, 0, 0, 0, 6.516940544665073, 0, 0, 0, 0, 2.7768556545203467, 0, 0, 0, 0,
                1.5567143825013963},
               1e-13);
    EXPECT_NEAR(static_cast<double>(det), 201.40999999999988, 1e-10);
    EXPECT_NEAR(static_cast<double>(trace), 18.0, 1e-13);
    EXPECT_EQ(rank, 4);

    // Eigenvectors in columns, compared up to the sign of each column.
    const double want[4][4] = {{-0.53811871407276068, 0.26133129412093714, 0.63048634166218942, -0.49459193003443064},
                               {-0.76579581150797005, -0.17426151000585061, -0.10247571249899057, 0.61048212877622754},
                               {-0.34906673239615915, 0.10441495791913, -0.76160893392453766, -0.53591208669271861},
                               {0.046232466685179385, 0.94362937502300293, -0.10925901835355385, 0.30901234364717239}};
    // With 'V' the same call returns the eigenvectors instead.
    Matrizes vectors = AutoSistema(spd4(), 'V', det, rank, trace);
    ASSERT_FALSE(vectors.erro);
    for (int j = 0; j < 4; ++j) {
        // An eigenvector is fixed only up to sign, so a column is flipped whenever its first
        // element's sign differs from the reference's.
        const double s = (vectors.M[0][j] < 0) == (want[0][j] < 0) ? 1.0 : -1.0;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(s * static_cast<double>(vectors.M[i][j]), want[i][j], 1e-14);
    }

    // Rank-deficient and null matrices.
    Matrizes singular = AutoSistema(fromRows({{1, 1}, {1, 1}}), 'A', det, rank, trace);
    // The all-ones 2 x 2 has eigenvalues 2 and 0, giving rank 1 with no error. The zero matrix is
    // flagged instead.
    expectNear(singular, {2, 0, 0, 0}, 1e-14);
    EXPECT_EQ(rank, 1);
    EXPECT_TRUE(AutoSistema(MatConst(3, 3, 0), 'A', det, rank, trace).erro);
}

// Q diag(l1, l2, l3) Q' times scale, with Q orthogonal and rational ((1, 2, 2)/3, ...), so that
// the elements carry rounding and no pivot comes out exactly.
Matrizes fromEigen(long double l1, long double l2, long double l3, long double scale) {
    // The rows of q over 3 are orthonormal: each has squared length 9, and (1, 2, 2)·(2, 1, -2) =
    // 0. So A(i, j) = scale * sum of l_k q_ki q_kj / 9. For example, A(0, 0) for eigenvalues 1,
    // 0.5 and 0 is (1 + 0.5*4) / 9 = 1/3 before scaling.
    const long double q[3][3] = {{1, 2, 2}, {2, 1, -2}, {2, -2, 1}};
    const long double l[3] = {l1, l2, l3};
    Matrizes A(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            long double s = 0;
            for (int k = 0; k < 3; ++k) s += l[k] * (q[k][i] / 3) * (q[k][j] / 3);
            A.M[i][j] = scale * s;
        }
    return A;
}

// A singular matrix stays singular, and a positive definite one whose smallest eigenvalue is 1e-10
// of its largest stays regular, at every scale.
TEST(Matrices, RankAndSingularityDoNotDependOnScale) {
    // The scales span 24 orders of magnitude, so one fixed absolute tolerance for a zero pivot
    // could not judge S and P correctly at both ends.
    for (long double scale : {1e-12L, 1e-6L, 1.0L, 1e6L, 1e12L}) {
        SCOPED_TRACE(static_cast<double>(scale));
        const Matrizes S = fromEigen(1, 0.5L, 0, scale), P = fromEigen(1, 0.5L, 1e-10L, scale);
        long double det = 1, rank = 0, trace = 0;

        // S has the eigenvalue 0, so Sweep must report det 0 however the elements are scaled.
        Matrizes G = Sweep(S, det);
        EXPECT_EQ(det, 0);
        const Matrizes SGS = ProdMat(ProdMat(S, G), S);
        // Each element is divided by scale first, making the 1e-14 tolerance relative.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(static_cast<double>(SGS.M[i][j] / scale), static_cast<double>(S.M[i][j] / scale), 1e-14);
        AutoSistema(S, 'A', det, rank, trace);
        EXPECT_EQ(rank, 2);
        // Cholesky of the singular S still gives a factor without erro, with det 0.
        Matrizes R = Cholesky(S, det);
        ASSERT_FALSE(R.erro);
        EXPECT_EQ(det, 0);

        // The inverse is Q diag(1, 2, 1e10) Q' / scale.
        const Matrizes exact = fromEigen(1, 2, 1e10L, 1 / scale);
        Matrizes inverse = Sweep(P, det);
        // det of P is 1 * 0.5 * 1e-10 * scale^3, so the ratio should be 1.
        EXPECT_NEAR(static_cast<double>(det / (0.5e-10L * scale * scale * scale)), 1.0, 1e-8);
        // Both Sweep's and InvChol's inverse must match each element to a relative 1e-8.
        for (const Matrizes& got : {inverse, InvChol(P)})
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) EXPECT_NEAR(static_cast<double>(got.M[i][j] / exact.M[i][j]), 1.0, 1e-8) << i << "," << j;
        Matrizes eigen = AutoSistema(P, 'A', det, rank, trace);
        EXPECT_EQ(rank, 3);
        // The smallest eigenvalue appears at M[2][2], last in descending order.
        EXPECT_NEAR(static_cast<double>(eigen.M[2][2] / (1e-10L * scale)), 1.0, 1e-8);
        R = Cholesky(P, det);
        ASSERT_FALSE(R.erro);
        EXPECT_NEAR(static_cast<double>(det / (0.5e-10L * scale * scale * scale)), 1.0, 1e-8);
        // A non-zero last diagonal element of R's inverse shows the tiny third pivot was kept
        // rather than zeroed.
        EXPECT_NE(InvTriang(R).M[2][2], 0);
    }
}
