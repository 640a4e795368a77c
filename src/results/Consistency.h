#pragma once

#include "assessment/PairwisePass.h"

#include <QVector>

#include <vector>

// How consistent one rater is within his own pass, and how far the raters of a group agree, by the classic
// measures for complete paired comparisons (Kendall and Babington Smith, 1940): circular triads with the
// coefficient of consistency ζ and its chance probability, and Kendall's coefficient of concordance W.
namespace Consistency {

// Up to this many objects the chance distribution of circular triads is exact; beyond it, a chi-square
// approximation.
inline constexpr int ExactLimit = 10;

// The most circular triads a tournament on n objects can hold: (n³ − n)/24 for odd n, (n³ − 4n)/24 for even n.
int maxCircularTriads(int n);

// Circular triads of one rater, from a[i] = wins + ½ ties of object i (a score of a sheet halved) and the number
// of tied pairs. An "Одинаковы" answer counts as a coin toss, so the result is the expected number of circular
// triads over the ways of breaking the ties: n(n−1)(2n−1)/12 − ½ Σ a_i² − t/4, kept within [0, maxCircularTriads].
// A sum of a other than n(n−1)/2, an a_i outside [0, n − 1] or t outside [0, n(n−1)/2] throws
// std::invalid_argument.
double circularTriads(const QVector<double>& a, int tiedPairs);

// ζ = 1 − d / d_max. Below three objects no triad exists, so nothing can be inconsistent: ζ = 1.
double coefficient(double d, int n);

// How many of the 2^(n(n−1)/2) tournaments on n objects hold exactly d circular triads, index d; n in [0, 10].
const std::vector<quint64>& exactCounts(int n);

// The statistic of the chi-square approximation for n > 10 and its upper tail, which is the chance of so few
// circular triads.
struct ChiSquare
{
    double dof = 0;
    double chi2 = 0;
    double p = 1;
};
ChiSquare approximation(int n, double d);

// P(D ≤ d) when every answer is a fair coin toss: exact up to ExactLimit objects, where a d with a fraction
// (from ties) is taken down to the whole count below it, so that a rater gets no credit for the halves; beyond
// ExactLimit the chi-square approximation. Below three objects 1.
double probabilityAtMost(int n, double d);

// Everything about one rater's consistency at once.
struct Triads
{
    int n = 0;
    int tiedPairs = 0;
    double d = 0;
    int dMax = 0;
    double zeta = 1;
    double p = 1;
    bool exact = true;
    ChiSquare chiSquare; // filled only when not exact
};
Triads assess(const QVector<double>& a, int tiedPairs);
// From a pass's answer matrix: A[r][c] the standing of c relative to r (2 higher, 1 the same, 0 lower), with
// A[r][c] + A[c][r] = 2 off the diagonal; a matrix that breaks this throws std::invalid_argument.
Triads assess(const TAnswers& answers);

// P(χ²_dof ≥ x).
double chiSquareUpperTail(double x, double dof);

// Ranks 1 … n of the values in ascending order; equal values share the mean of the ranks they span.
QVector<double> midRanks(const QVector<double>& values);

// Kendall's W of m raters on n objects, each rater's scores ranked with mid-ranks.
struct Concordance
{
    int m = 0;
    int n = 0;
    double s = 0;            // Σ (R_i − m(n + 1)/2)² over the objects' rank sums R_i
    double w = 0;            // with the correction for tied ranks
    double wUncorrected = 0; // as if there were no ties
    double chi2 = 0;         // m(n − 1)W
    int dof = 0;             // n − 1
    double p = 1;            // P(χ²_dof ≥ chi2)
};
// scores[j][i] is rater j's score of object i. Fewer than one rater, fewer than two objects or rows of unequal
// length throw std::invalid_argument. When every rater scores all objects alike there is no ranking to agree on:
// w, chi2 and p are NaN.
Concordance concordance(const QVector<QVector<double>>& scores);

} // namespace Consistency
