#include "results/Consistency.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

namespace Consistency {

namespace {

int pairs(int n)
{
    return n * (n - 1) / 2;
}

int triples(int n)
{
    return n * (n - 1) * (n - 2) / 6;
}

quint64 binomial(int n, int k)
{
    quint64 result = 1;
    for (int i = 1; i <= k; ++i)
        result = result * quint64(n - k + i) / quint64(i);
    return result;
}

// The chance distribution of circular triads for every n up to ExactLimit. Since a tournament's circular triads
// are C(n,3) − Σ C(a_i,2), they depend on its score multiset alone, so tournaments are counted per score multiset,
// adding one object at a time: each earlier object either beats the new one (its score goes up by one) or not.
// Objects with equal scores are interchangeable, so choosing j of a group of k of them counts C(k, j) times.
std::array<std::vector<quint64>, ExactLimit + 1> buildExactCounts()
{
    std::array<std::vector<quint64>, ExactLimit + 1> table;
    table[0] = {1};
    std::map<std::vector<int>, quint64> states{{{}, 1}};
    for (int k = 0; k < ExactLimit; ++k) {
        std::map<std::vector<int>, quint64> next;
        for (const auto& [scores, count] : states) {
            // Groups of equal scores as (score, how many); the multiset is kept sorted.
            std::vector<std::pair<int, int>> groups;
            for (int s : scores) {
                if (groups.empty() || groups.back().first != s)
                    groups.push_back({s, 0});
                ++groups.back().second;
            }
            std::vector<int> chosen(groups.size(), 0);
            for (;;) {
                std::vector<int> grown;
                grown.reserve(size_t(k) + 1);
                quint64 ways = count;
                int beaten = 0;
                for (size_t g = 0; g < groups.size(); ++g) {
                    const auto [s, size] = groups[g];
                    grown.insert(grown.end(), size_t(size - chosen[g]), s);
                    grown.insert(grown.end(), size_t(chosen[g]), s + 1);
                    ways *= binomial(size, chosen[g]);
                    beaten += chosen[g];
                }
                grown.push_back(k - beaten);
                std::sort(grown.begin(), grown.end());
                next[grown] += ways;

                size_t g = 0;
                while (g < groups.size() && chosen[g] == groups[g].second)
                    chosen[g++] = 0;
                if (g == groups.size())
                    break;
                ++chosen[g];
            }
        }
        states = std::move(next);

        const int n = k + 1;
        std::vector<quint64>& counts = table[size_t(n)];
        counts.assign(size_t(maxCircularTriads(n)) + 1, 0);
        for (const auto& [scores, count] : states) {
            int d = triples(n);
            for (int s : scores)
                d -= s * (s - 1) / 2;
            counts[size_t(d)] += count;
        }
    }
    return table;
}

// The common factor x^a e^−x / Γ(a) of both expansions below, through logarithms so that large a cannot overflow.
double gammaPrefactor(double a, double x)
{
    return std::exp(a * std::log(x) - x - std::lgamma(a));
}

// The regularised lower incomplete gamma P(a, x) by its power series; converges fast for x < a + 1.
double lowerGammaSeries(double a, double x)
{
    double term = 1 / a;
    double sum = term;
    for (int i = 1; i < 10000; ++i) {
        term *= x / (a + i);
        sum += term;
        if (std::abs(term) < std::abs(sum) * 1e-16)
            break;
    }
    return sum * gammaPrefactor(a, x);
}

// The regularised upper incomplete gamma Q(a, x) by its continued fraction (modified Lentz); converges fast for
// x ≥ a + 1, where the series would lose digits to cancellation in 1 − P.
double upperGammaFraction(double a, double x)
{
    constexpr double tiny = 1e-300;
    double b = x + 1 - a;
    double c = 1 / tiny;
    double d = 1 / b;
    double h = d;
    for (int i = 1; i < 10000; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::abs(d) < tiny)
            d = tiny;
        c = b + an / c;
        if (std::abs(c) < tiny)
            c = tiny;
        d = 1 / d;
        const double step = d * c;
        h *= step;
        if (std::abs(step - 1) < 1e-16)
            break;
    }
    return h * gammaPrefactor(a, x);
}

double upperGamma(double a, double x)
{
    if (x <= 0)
        return 1;
    if (x < a + 1)
        return 1 - lowerGammaSeries(a, x);
    return upperGammaFraction(a, x);
}

} // namespace

int maxCircularTriads(int n)
{
    if (n < 3)
        return 0;
    return n % 2 ? (n * n * n - n) / 24 : (n * n * n - 4 * n) / 24;
}

double circularTriads(const QVector<double>& a, int tiedPairs)
{
    const int n = int(a.size());
    if (tiedPairs < 0 || tiedPairs > pairs(n))
        throw std::invalid_argument("Consistency: tied pairs out of range");
    double sum = 0;
    double squares = 0;
    for (double ai : a) {
        if (!(ai >= 0 && ai <= n - 1))
            throw std::invalid_argument("Consistency: a score out of range");
        sum += ai;
        squares += ai * ai;
    }
    // Halves add up exactly in binary; the tolerance is for callers that divide sums of their own.
    if (std::abs(sum - pairs(n)) > 1e-9)
        throw std::invalid_argument("Consistency: the scores do not add up to one point per pair");
    const double d = double(n) * (n - 1) * (2 * n - 1) / 12 - squares / 2 - tiedPairs / 4.0;
    return std::clamp(d, 0.0, double(maxCircularTriads(n)));
}

double coefficient(double d, int n)
{
    const int dMax = maxCircularTriads(n);
    return dMax == 0 ? 1.0 : 1 - d / dMax;
}

const std::vector<quint64>& exactCounts(int n)
{
    static const auto table = buildExactCounts();
    if (n < 0 || n > ExactLimit)
        throw std::invalid_argument("Consistency: no exact distribution for this many objects");
    return table[size_t(n)];
}

ChiSquare approximation(int n, double d)
{
    if (n <= 4)
        throw std::invalid_argument("Consistency: the approximation needs more than four objects");
    ChiSquare result;
    const double k = n - 4;
    result.dof = double(n) * (n - 1) * (n - 2) / (k * k);
    result.chi2 = 8 / k * (triples(n) / 4.0 - d - 0.5) + result.dof;
    result.p = chiSquareUpperTail(result.chi2, result.dof);
    return result;
}

double probabilityAtMost(int n, double d)
{
    if (n < 3)
        return 1;
    if (n > ExactLimit)
        return approximation(n, d).p;
    const std::vector<quint64>& counts = exactCounts(n);
    // The guard keeps a whole d computed through halves from slipping to the count below.
    const int whole = std::clamp(int(std::floor(d + 1e-9)), -1, int(counts.size()) - 1);
    quint64 atMost = 0;
    for (int i = 0; i <= whole; ++i)
        atMost += counts[size_t(i)];
    return double(atMost) / std::ldexp(1.0, pairs(n));
}

Triads assess(const QVector<double>& a, int tiedPairs)
{
    Triads result;
    result.n = int(a.size());
    result.tiedPairs = tiedPairs;
    result.d = circularTriads(a, tiedPairs);
    result.dMax = maxCircularTriads(result.n);
    result.zeta = coefficient(result.d, result.n);
    result.exact = result.n <= ExactLimit;
    if (result.exact) {
        result.p = probabilityAtMost(result.n, result.d);
    } else {
        result.chiSquare = approximation(result.n, result.d);
        result.p = result.chiSquare.p;
    }
    return result;
}

Triads assess(const TAnswers& answers)
{
    const int n = int(answers.size());
    QVector<double> a(n, 0.0);
    int tied = 0;
    for (int r = 0; r < n; ++r) {
        if (answers[r].size() != n)
            throw std::invalid_argument("Consistency: the answer matrix is not square");
        for (int c = r + 1; c < n; ++c) {
            const int up = answers[r][c];
            if (up < PairwisePass::Lower || up > PairwisePass::Above || answers[c][r] != 2 - up)
                throw std::invalid_argument("Consistency: the two answers of a pair disagree");
            // up is c's standing relative to r in half points: c gets up/2 of the pair, r the rest.
            a[c] += up / 2.0;
            a[r] += (2 - up) / 2.0;
            if (up == PairwisePass::Equal)
                ++tied;
        }
    }
    return assess(a, tied);
}

double chiSquareUpperTail(double x, double dof)
{
    return upperGamma(dof / 2, x / 2);
}

QVector<double> midRanks(const QVector<double>& values)
{
    const int n = int(values.size());
    QVector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int l, int r) { return values[l] < values[r]; });
    QVector<double> ranks(n);
    for (int first = 0; first < n;) {
        int last = first;
        while (last + 1 < n && values[order[last + 1]] == values[order[first]])
            ++last;
        for (int i = first; i <= last; ++i)
            ranks[order[i]] = (first + last) / 2.0 + 1;
        first = last + 1;
    }
    return ranks;
}

Concordance concordance(const QVector<QVector<double>>& scores)
{
    Concordance result;
    result.m = int(scores.size());
    result.n = result.m ? int(scores[0].size()) : 0;
    if (result.m < 1 || result.n < 2)
        throw std::invalid_argument("Consistency: concordance needs a rater and two objects");
    const int m = result.m;
    const int n = result.n;

    QVector<double> rankSums(n, 0.0);
    double ties = 0; // Σ_j Σ (t³ − t) over each rater's groups of equal scores
    for (const QVector<double>& row : scores) {
        if (row.size() != n)
            throw std::invalid_argument("Consistency: raters scored different numbers of objects");
        const QVector<double> ranks = midRanks(row);
        for (int i = 0; i < n; ++i)
            rankSums[i] += ranks[i];
        // Tied objects share a rank, so the rank of each group's members tells its size.
        QVector<double> sorted = ranks;
        std::sort(sorted.begin(), sorted.end());
        for (int first = 0; first < n;) {
            int last = first;
            while (last + 1 < n && sorted[last + 1] == sorted[first])
                ++last;
            const double t = last - first + 1;
            ties += t * t * t - t;
            first = last + 1;
        }
    }

    const double mean = m * (n + 1) / 2.0;
    for (double r : rankSums)
        result.s += (r - mean) * (r - mean);
    const double full = double(m) * m * (double(n) * n * n - n);
    result.wUncorrected = 12 * result.s / full;
    const double corrected = full - m * ties;
    result.dof = n - 1;
    if (corrected <= 0) {
        result.w = result.chi2 = result.p = std::numeric_limits<double>::quiet_NaN();
        return result;
    }
    result.w = 12 * result.s / corrected;
    result.chi2 = m * (n - 1) * result.w;
    result.p = chiSquareUpperTail(result.chi2, result.dof);
    return result;
}

} // namespace Consistency
