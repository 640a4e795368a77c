// A rater's consistency (circular triads, ζ, the chance of so few) and the raters' agreement (Kendall's W).

#include "results/Consistency.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

using Rows = QVector<QVector<double>>;

// Whether i, j, k form a cycle, where beats[x][y] says x won the pair.
bool cyclic(const QVector<QVector<bool>>& beats, int i, int j, int k)
{
    // A triple is a cycle when the wins run i→j→k→i or the other way round, j→i, k→j, i→k. Since
    // each pair has exactly one winner, every other pattern has one object beating both others and
    // is transitive.
    return (beats[i][j] && beats[j][k] && beats[k][i]) || (beats[j][i] && beats[k][j] && beats[i][k]);
}

// This is the brute-force reference for the module's score formula. It checks each unordered
// triple once, with i < j < k, so a cycle is never counted twice; that makes 35 triples for n = 7.
int countCycles(const QVector<QVector<bool>>& beats)
{
    const int n = int(beats.size());
    int cycles = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k)
                cycles += cyclic(beats, i, j, k);
    return cycles;
}

// The tolerance is relative to the expected value. With an expected value of 0, any nonzero
// difference fails, and a tolerance of 0 demands exact equality.
void compareRelative(double actual, double expected, double tolerance)
{
    if (std::abs(actual - expected) > tolerance * std::abs(expected))
        QFAIL(qPrintable(
            QStringLiteral("%1 is not %2 within %3").arg(actual, 0, 'g', 10).arg(expected, 0, 'g', 10).arg(tolerance)));
}

} // namespace

// Each private slot is a test. A slot ending in _data supplies the rows for the slot of the same
// name without the suffix.
class TestConsistency : public QObject
{
    Q_OBJECT

private slots:
    void triads_data();
    void triads();
    void exactDistributionMatchesEnumeration();
    void exactDistributionBeyondEnumeration();
    void tiesCountAsCoinTosses();
    void malformedInputIsRefused();
    void chiSquareTail_data();
    void chiSquareTail();
    void concordance_data();
    void concordance();
};

// Each score vector a sums to C(n,2); for example 4+2+4+1+2+2 = 15 for six objects. d follows
// C(n,3) − Σ C(aᵢ,2) when no pair is tied: 20 − (6+1+6+0+1+1) = 5. ζ is 1 − d/dMax, so 1 − 5/8 =
// 0.375.
void TestConsistency::triads_data()
{
    QTest::addColumn<QVector<double>>("a");
    QTest::addColumn<int>("tied");
    QTest::addColumn<double>("d");
    QTest::addColumn<int>("dMax");
    QTest::addColumn<double>("zeta");
    QTest::addColumn<double>("p");
    QTest::addColumn<double>("dof"); // 0: exact
    QTest::addColumn<double>("chi2");

    QTest::newRow("6 objects") << QVector<double>{4, 2, 4, 1, 2, 2} << 0 << 5.0 << 8 << 0.375 << 0.5092773438 << 0.0
                               << 0.0;
    // For twelve objects, 220 − 194 gives d = 26 and ζ = 1 − 26/70. This row is checked against
    // the chi-square approximation, whose degrees of freedom may be fractional.
    QTest::newRow("12 objects, approximated") << QVector<double>{10, 9, 8, 7, 8, 5, 4, 5, 4, 3, 2, 1} << 0 << 26.0 << 70
                                              << 0.628571 << 4.02304e-4 << 20.625 << 49.125;
    // Everything "Одинаковы": the chance value C(n,3)/4. P(D ≤ 1) = (24 transitive + 16 with one cycle) / 64.
    QTest::newRow("4 objects, all tied") << QVector<double>{1.5, 1.5, 1.5, 1.5} << 6 << 1.0 << 2 << 0.5 << 0.625 << 0.0
                                         << 0.0;
    // 0 ~ 1, 1 > 2, 2 > 0: half the tie breaks close the cycle. The exact chance is taken at d = 0: 6/8.
    QTest::newRow("3 objects, half a triad")
        << QVector<double>{0.5, 1.5, 1} << 1 << 0.5 << 1 << 0.5 << 0.75 << 0.0 << 0.0;
    // Every object wins twice, so Σ C(2,2) = 5 and d = C(5,3) − 5 = 10 − 5 = 5. That is the
    // maximum, giving ζ = 0 and a chance of 1.
    QTest::newRow("regular 5, every triad possible")
        << QVector<double>{2, 2, 2, 2, 2} << 0 << 5.0 << 5 << 0.0 << 1.0 << 0.0 << 0.0;
    // Only the 8! orders have no cycle at all.
    QTest::newRow("transitive 8") << QVector<double>{7, 6, 5, 4, 3, 2, 1, 0} << 0 << 0.0 << 20 << 1.0
                                  << 40320.0 / 268435456.0 << 0.0 << 0.0;
    // With fewer than three objects there is no triad: dMax is 0, and ζ and p are both expected to
    // be 1.
    QTest::newRow("2 objects, no triad") << QVector<double>{1, 0} << 0 << 0.0 << 0 << 1.0 << 1.0 << 0.0 << 0.0;
}

// d and dMax are compared exactly, ζ to within 1e-6 absolute, and p to within 1e-5 relative. The
// chi-square fields are checked only when assess did not use the exact distribution.
void TestConsistency::triads()
{
    QFETCH(QVector<double>, a);
    QFETCH(int, tied);
    QFETCH(double, d);
    QFETCH(int, dMax);
    QFETCH(double, zeta);
    QFETCH(double, p);
    QFETCH(double, dof);
    QFETCH(double, chi2);

    const Consistency::Triads t = Consistency::assess(a, tied);
    QCOMPARE(t.d, d);
    QCOMPARE(t.dMax, dMax);
    QVERIFY(std::abs(t.zeta - zeta) < 1e-6);
    compareRelative(t.p, p, 1e-5);
    QCOMPARE(t.exact, dof == 0);
    if (!t.exact) {
        QCOMPARE(t.chiSquare.dof, dof);
        QCOMPARE(t.chiSquare.chi2, chi2);
    }
}

// Every tournament on up to 7 objects: the cycles counted triple by triple agree with the score formula, and
// their distribution is the module's table.
void TestConsistency::exactDistributionMatchesEnumeration()
{
    // There are 2^C(n,2) tournaments, at most 2^21 = 2,097,152 for n = 7, so a 32-bit mask covers
    // every one of them.
    for (int n = 3; n <= 7; ++n) {
        const int pairCount = n * (n - 1) / 2;
        // There is one bin for each possible cycle count, from 0 up to maxCircularTriads(n).
        std::vector<quint64> counts(size_t(Consistency::maxCircularTriads(n)) + 1, 0);
        QVector<QVector<bool>> beats(n, QVector<bool>(n, false));
        // Bit b of the mask settles the b-th pair in (i, j), i < j order. A set bit means i wins.
        for (quint32 mask = 0; mask < (1u << pairCount); ++mask) {
            QVector<double> a(n, 0.0);
            int bit = 0;
            for (int i = 0; i < n; ++i) {
                for (int j = i + 1; j < n; ++j, ++bit) {
                    const bool iWins = mask & (1u << bit);
                    beats[i][j] = iWins;
                    beats[j][i] = !iWins;
                    // a collects each object's wins, which is the score vector circularTriads
                    // expects.
                    a[iWins ? i : j] += 1;
                }
            }
            const int cycles = countCycles(beats);
            // The formula, given no tied pairs, must reproduce the triple-by-triple count for
            // every tournament, not just on average.
            if (Consistency::circularTriads(a, 0) != cycles)
                QFAIL(qPrintable(
                    QStringLiteral("n = %1, tournament %2: the formula differs from the count").arg(n).arg(mask)));
            ++counts[size_t(cycles)];
        }
        // The histogram must equal the module's table element for element, including its length.
        QCOMPARE(Consistency::exactCounts(n), counts);
    }
}

// Beyond enumeration: all tournaments are counted once, the transitive ones are the n! orders, and the most
// cyclic ones exist.
void TestConsistency::exactDistributionBeyondEnumeration()
{
    // factorial holds n! for the current n, so the loop has to start at 1 and rise by one.
    quint64 factorial = 1;
    for (int n = 1; n <= Consistency::ExactLimit; ++n) {
        factorial *= quint64(n);
        const std::vector<quint64>& counts = Consistency::exactCounts(n);
        quint64 total = 0;
        for (quint64 c : counts)
            total += c;
        // Every tournament is counted once, so the bins add up to 2^C(n,2).
        QCOMPARE(total, quint64(1) << (n * (n - 1) / 2));
        // The bin with no cycles holds the transitive tournaments, one per ordering, which is n!.
        // For n = 1 that is a single tournament with zero pairs.
        QCOMPARE(counts.front(), factorial);
        QVERIFY(counts.back() > 0);
        // The exact tail at the largest possible count must come out as 1.0 exactly.
        QCOMPARE(Consistency::probabilityAtMost(n, Consistency::maxCircularTriads(n)), 1.0);
    }
}

// An answer matrix with ties gives the mean number of cycles over all the ways of breaking its ties.
void TestConsistency::tiesCountAsCoinTosses()
{
    // A fixed seed makes the 40 rounds repeat identically from run to run.
    QRandomGenerator random(2024);
    for (int round = 0; round < 40; ++round) {
        const int n = 3 + round % 5;
        TAnswers answers(n, QVector<int>(n, 0));
        QVector<QPair<int, int>> ties;
        for (int r = 0; r < n; ++r) {
            for (int c = r + 1; c < n; ++c) {
                // The mirrored cell holds 2 − tag, so reading the pair from the other side gives
                // the opposite answer.
                const int tag = int(random.bounded(3));
                answers[r][c] = tag;
                answers[c][r] = 2 - tag;
                if (tag == PairwisePass::Equal)
                    ties.append({r, c});
            }
        }
        double cycles = 0;
        // Each of the 2^ties ways of breaking the ties counts once. The sum divided by that count
        // is therefore the plain mean; with at most 21 pairs, the mask fits in 32 bits.
        for (quint32 breaks = 0; breaks < (1u << ties.size()); ++breaks) {
            QVector<QVector<bool>> beats(n, QVector<bool>(n, false));
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c)
                    beats[r][c] = answers[c][r] == PairwisePass::Above;
            for (int k = 0; k < ties.size(); ++k) {
                const bool first = breaks & (1u << k);
                beats[ties[k].first][ties[k].second] = first;
                beats[ties[k].second][ties[k].first] = !first;
            }
            cycles += countCycles(beats);
        }
        const Consistency::Triads t = Consistency::assess(answers);
        QCOMPARE(t.tiedPairs, int(ties.size()));
        // This is an exact comparison. The mean is an integer sum divided by a power of two, so it
        // can be represented exactly.
        QCOMPARE(t.d, cycles / double(1u << ties.size()));
    }
}

void TestConsistency::malformedInputIsRefused()
{
    // Three scores must add up to C(3,2) = 3, but these add up to 7.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Consistency::circularTriads({3, 2, 2}, 0));
    // The sum is right, but a score of 3 is more than the n − 1 = 2 games an object plays.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Consistency::circularTriads({3, 0, 0}, 0));
    // Four tied pairs is more than the three pairs that three objects have.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Consistency::circularTriads({1, 1, 1}, 4));
    // Cells [1][2] and [2][1] both hold 2, which breaks the 2 − tag mirroring of a full answer
    // matrix.
    TAnswers halfAnswered{{0, 2, 2}, {0, 0, 2}, {0, 2, 0}};
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Consistency::assess(halfAnswered));
    // The rows rank different numbers of objects.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Consistency::concordance(Rows{{1, 2, 3}, {1, 2}}));
}

void TestConsistency::chiSquareTail_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("dof");
    QTest::addColumn<double>("p");
    QTest::addColumn<double>("tolerance");

    // 3.841 is the usual 5 % point of chi-square with one degree of freedom.
    QTest::newRow("1, 5 %") << 3.841 << 1.0 << 0.05 << 1e-3;
    // This is the statistic and tail of the ten-object concordance row, checked here on its own.
    QTest::newRow("9, 22.349") << 22.349 << 9.0 << 0.00784 << 1e-3;
    QTest::newRow("100, 5 %") << 124.342 << 100.0 << 0.05 << 1e-3;
    // Two degrees of freedom have the closed form e^(−x/2): one point on each side of the switch of expansions.
    QTest::newRow("2, series") << 0.5 << 2.0 << std::exp(-0.25) << 1e-12;
    QTest::newRow("2, fraction") << 40.0 << 2.0 << std::exp(-20.0) << 1e-12;
    // An x of 0 must give exactly 1, and the zero tolerance enforces that.
    QTest::newRow("no statistic") << 0.0 << 5.0 << 1.0 << 0.0;
}

void TestConsistency::chiSquareTail()
{
    QFETCH(double, x);
    QFETCH(double, dof);
    QFETCH(double, p);
    QFETCH(double, tolerance);
    compareRelative(Consistency::chiSquareUpperTail(x, dof), p, tolerance);
}

void TestConsistency::concordance_data()
{
    // Scores are replaced by mid-ranks within each row, and W is 12S / (m²(n³ − n) − m Σ T) with T
    // = t³ − t per tie. For example, 4·24 − 2·6 = 84 for the hand row.
    QTest::addColumn<Rows>("scores");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("wUncorrected");
    QTest::addColumn<double>("chi2");
    QTest::addColumn<double>("p");

    // Ties of 3 and 3, of 4 and of 2 in the three rows: Σ T = 114, S = 591.
    QTest::newRow("10 objects, 3 raters")
        << Rows{{1, 3, 2, 3, 4, 3, 5, 6, 6, 6}, {1, 2, 3, 4, 4, 4, 4, 5, 6, 7}, {2, 2, 3, 1, 5, 8, 6, 4, 7, 9}}
        << 0.8277 << 0.7960 << 22.349 << 0.00784;
    // Mid-ranks 1, 2, 3 and 1.5, 1.5, 3: S = 6.5, W = 78/84, uncorrected 78/96, χ²₂ = 26/7, p = e^(−13/7).
    QTest::newRow("3 objects, a tie by hand")
        << Rows{{10, 20, 30}, {5, 5, 9}} << 78.0 / 84 << 78.0 / 96 << 26.0 / 7 << std::exp(-13.0 / 7);
    // Rows that are scaled copies give identical ranks, so W = 1 and χ² = m(n − 1)W = 3·3 = 9.
    QTest::newRow("full agreement") << Rows{{3, 1, 2, 4}, {30, 10, 20, 40}, {0.3, 0.1, 0.2, 0.4}} << 1.0 << 1.0 << 9.0
                                    << Consistency::chiSquareUpperTail(9, 3);
    // Every rank sum is 6, so S = 0, W = 0 and the tail is 1.
    QTest::newRow("opposed pair") << Rows{{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}} << 0.0 << 0.0 << 0.0 << 1.0;
    const double undefined = std::numeric_limits<double>::quiet_NaN();
    // Both rows are all ties: 4·24 − 2·(24 + 24) = 0 leaves the corrected W undefined. The
    // uncorrected denominator is 96, so that W is 0.
    QTest::newRow("nobody ranks anything") << Rows{{2, 2, 2}, {7, 7, 7}} << undefined << 0.0 << undefined << undefined;
}

void TestConsistency::concordance()
{
    QFETCH(Rows, scores);
    QFETCH(double, w);
    QFETCH(double, wUncorrected);
    QFETCH(double, chi2);
    QFETCH(double, p);

    const Consistency::Concordance c = Consistency::concordance(scores);
    // There are n − 1 degrees of freedom, where n is the length of the first row.
    QCOMPARE(c.dof, int(scores[0].size()) - 1);
    QVERIFY(std::abs(c.wUncorrected - wUncorrected) < 5e-5);
    if (std::isnan(w)) {
        QVERIFY(std::isnan(c.w) && std::isnan(c.chi2) && std::isnan(c.p));
        return;
    }
    QVERIFY(std::abs(c.w - w) < 5e-5);
    QVERIFY(std::abs(c.chi2 - chi2) < 5e-4);
    // The opposed row expects a p of exactly 1, so it is compared for equality instead of
    // relatively.
    if (p == 1.0)
        QCOMPARE(c.p, 1.0);
    else
        compareRelative(c.p, p, 1e-3);
}

// No widgets are used, so no application object is created.
QTEST_APPLESS_MAIN(TestConsistency)
#include "tst_consistency.moc"
