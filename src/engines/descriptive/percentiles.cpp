#include "engines/descriptive/percentiles.h"

#include "numerics/parallel_chunks.h"
#include "numerics/report_format.h"
#include "numerics/report_sink.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <thread>

namespace quorel::desc {

namespace {

// The percentile at the level i/rows (0 < i <= rows) of n ordered values read through at(j), j
// counted from 1 and within [1, n]. Which order statistics are read depends on n, the level and
// the method only. The position n i/rows ((n + 1) i/rows for method 4) is taken exactly, as its
// whole part and the remainder over rows, so that a position on a whole number or on a half is one
// (in floating point n * (i/rows) can fall a rounding short of a whole number, and method 5 then
// took x(j + 1) for the mean of x(j) and x(j + 1)). A value between two order statistics is the
// lower one plus a part of their difference, held apart from it: far from zero it has more decimals
// than one long double holds.
template <class At>
DoubledExtended percentileOf(long long n, long long i, long long rows, PercentileMethod method, At at) {
    // x(0) reads as x(1); beyond x(n), x(n).
    auto X = [&](long long j) -> long double { return at(j <= 0 ? 1 : (j > n ? n : j)); };
    auto between = [&](long long j, long double g) {
        const long double a = X(j), b = X(j + 1);
        DoubledExtended v(a);
        if (g != 0 && a != b) v += g * (b - a);
        return v;
    };
    // The 100th percentile is the largest value, whatever the method.
    if (i >= rows) return X(n);
    const long long m = (method == PercentileMethod::WeightedN1p ? n + 1 : n) * i;
    long long j = m / rows;
    const long long resto = m % rows;   // the position's fraction g is resto/rows
    const long double g = static_cast<long double>(resto) / static_cast<long double>(rows);
    switch (method) {
    case PercentileMethod::WeightedNp:
        if (j >= n) j = n - 1;
        return between(j, g);
    case PercentileMethod::NearestNp:
        // The nearest order statistic; a position on a half goes to the even one.
        if (2 * resto != rows) return X(2 * resto > rows ? j + 1 : j);
        return j % 2 == 0 ? X(j) : X(j + 1);
    case PercentileMethod::Empirical:
        if (j >= n) j = n - 1;
        return resto > 0 ? X(j + 1) : X(j);
    case PercentileMethod::WeightedN1p:
        if (j == 0) return X(1);
        if (j >= n) return X(n);
        return between(j, g);
    case PercentileMethod::EmpiricalAveraged:
        if (j >= n) j = n - 1;
        return resto > 0 ? DoubledExtended(X(j + 1)) : between(j, 0.5L);
    }
    return 0;
}

// Puts the order statistics at the given positions (ascending, within [first, last)) in their
// places: every other value lands on the correct side of each of them. The two sides of a
// selected value are independent: large ones are worked on at once.
template <class It>
void selectPositions(It first, It last, std::vector<long long>::const_iterator from,
                     std::vector<long long>::const_iterator to, It base, Cores cores) {
    if (from == to || last - first <= 1) return;
    const auto mid = from + (to - from) / 2;
    const It nth = base + *mid;
    std::nth_element(first, nth, last);
    constexpr std::ptrdiff_t kLargeSide = std::ptrdiff_t{1} << 20;
    bothAtOnce(
        cores == Cores::All && nth - first > kLargeSide && last - nth > kLargeSide,
        [&] { selectPositions(first, nth, from, mid, base, cores); },
        [&] { selectPositions(nth + 1, last, mid + 1, to, base, cores); });
}

// The order statistics of x at the given positions (ascending, counted from 0), without sorting
// or reordering x. The values are counted into buckets of equal width between the extremes (a
// value's bucket grows with the value, so the buckets are in order); only the few buckets that
// hold a wanted position are gathered and put in order.
template <class T>
std::vector<T> orderStatistics(std::span<const T> x, const std::vector<long long>& positions, Cores cores) {
    const std::size_t n = x.size();
    const std::size_t parts =
        cores == Cores::One ? 1 : std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), n / 65536 + 1);
    auto part = [&](std::size_t i) { return x.subspan(n * i / parts, n * (i + 1) / parts - n * i / parts); };
    std::vector<T> lows(parts), highs(parts);
    forEachChunk(parts, [&](std::size_t i) {
        const auto [lo, hi] = std::minmax_element(part(i).begin(), part(i).end());
        lows[i] = *lo;
        highs[i] = *hi;
    });
    const T lo = *std::min_element(lows.begin(), lows.end()), hi = *std::max_element(highs.begin(), highs.end());
    if (!(lo < hi)) return std::vector<T>(positions.size(), lo);
    const std::size_t buckets = std::min<std::size_t>(n, std::size_t{1} << 16);
    // In double: any rounding keeps a larger value in the same or a later bucket.
    const double low = static_cast<double>(lo);
    const double scale = static_cast<double>(buckets) / (static_cast<double>(hi) - low);
    auto bucketOf = [&](T v) {
        return std::min(buckets - 1, static_cast<std::size_t>((static_cast<double>(v) - low) * scale));
    };
    std::vector<std::vector<std::uint32_t>> partCounts(parts);
    forEachChunk(parts, [&](std::size_t i) {
        partCounts[i].assign(buckets, 0);
        for (const T v : part(i)) ++partCounts[i][bucketOf(v)];
    });
    // Where each bucket starts among the ordered values, and which buckets hold wanted positions.
    std::vector<std::size_t> start(buckets + 1, 0);
    for (std::size_t b = 0; b < buckets; ++b) {
        std::size_t c = 0;
        for (const auto& counts : partCounts) c += counts[b];
        start[b + 1] = start[b] + c;
    }
    std::vector<std::size_t> bucketOfPosition;
    std::vector<int> slot(buckets, -1);
    int slots = 0;
    for (long long p : positions) {
        const auto b = static_cast<std::size_t>(
            std::upper_bound(start.begin(), start.end(), static_cast<std::size_t>(p)) - start.begin() - 1);
        bucketOfPosition.push_back(b);
        if (slot[b] < 0) slot[b] = slots++;
    }
    std::vector<std::vector<std::vector<T>>> gathered(parts);
    forEachChunk(parts, [&](std::size_t i) {
        gathered[i].resize(static_cast<std::size_t>(slots));
        for (const T v : part(i))
            if (const int k = slot[bucketOf(v)]; k >= 0) gathered[i][static_cast<std::size_t>(k)].push_back(v);
    });
    // Within a bucket: a small one is sorted; a large one (the values crowd into few buckets when
    // a few lie far out) has its wanted positions selected.
    std::vector<T> values;
    std::vector<T> members;
    for (std::size_t k = 0; k < positions.size();) {
        const std::size_t b = bucketOfPosition[k];
        std::size_t e = k;
        std::vector<long long> inside;
        for (; e < positions.size() && bucketOfPosition[e] == b; ++e)
            inside.push_back(positions[e] - static_cast<long long>(start[b]));
        members.clear();
        for (const auto& g : gathered) {
            const auto& m = g[static_cast<std::size_t>(slot[b])];
            members.insert(members.end(), m.begin(), m.end());
        }
        if (members.size() <= 4096) std::sort(members.begin(), members.end());
        else selectPositions(members.begin(), members.end(), inside.cbegin(), inside.cend(), members.begin(), cores);
        for (long long q : inside) values.push_back(members[static_cast<std::size_t>(q)]);
        k = e;
    }
    return values;
}

template <class T>
std::vector<DoubledExtended> percentilesOf(std::span<const T> x, PercentileMethod method, int rows, Cores cores) {
    const long long n = static_cast<long long>(x.size());
    // The order statistics the rows read (which ones depends on n and the levels only).
    std::vector<long long> positions;
    for (int i = 1; i <= rows; ++i)
        percentileOf(n, i, rows, method, [&](long long j) {
            positions.push_back(j - 1);
            return 0.0L;
        });
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    const std::vector<T> found = orderStatistics(x, positions, cores);
    std::vector<DoubledExtended> values;
    for (int i = 1; i <= rows; ++i)
        values.push_back(percentileOf(n, i, rows, method, [&](long long j) -> long double {
            return found[static_cast<std::size_t>(std::lower_bound(positions.begin(), positions.end(), j - 1) -
                                                  positions.begin())];
        }));
    return values;
}

} // namespace

long double percentile(const std::vector<long double>& x, int i, int rows, PercentileMethod method) {
    return percentileOf(static_cast<long long>(x.size()), i, rows, method,
                        [&](long long j) { return x[static_cast<std::size_t>(j - 1)]; })
        .value();
}

std::vector<long double> percentileLevels(int rows) {
    std::vector<long double> levels;
    for (int i = 1; i < rows; ++i) levels.push_back(static_cast<long double>(i) / rows);
    levels.push_back(1);
    return levels;
}

std::vector<DoubledExtended> percentiles(std::span<const double> x, PercentileMethod method, int rows, Cores cores) {
    return percentilesOf(x, method, rows, cores);
}

std::vector<DoubledExtended> percentiles(const std::vector<long double>& x, PercentileMethod method, int rows) {
    return percentilesOf(std::span<const long double>(x), method, rows, Cores::All);
}

void writePercentiles(ReportSink& out, PercentileMethod method, const std::vector<DoubledExtended>& values, int decimals) {
    const std::string rule = reportRule();
    out.append(rule + "\r\n\r\n      Cálculo dos percentis \r\n\r\n" + rule + "\r\n\r\n");
    out.line("Método " + std::to_string(static_cast<int>(method)));
    out.append(rule + "\r\n\r\n");
    out.line("      Percentis (%) " "         Estimativa");
    out.append(rule + "\r\n\r\n");
    const std::vector<long double> levels = percentileLevels(static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        out.line(fmtFixed(100 * levels[i], 20, 4) + " " + fmtFixedSum(values[i].hi, values[i].lo, 20, decimals));
    out.append(rule + "\r\n\r\n");
}

} // namespace quorel::desc
