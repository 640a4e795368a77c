/*
 * Steps one rater through every pair of members with first < second, row by row, first on
 * Abilities and then on Morals. The constructor checks the member table and starts both n × n
 * answer matrices at zero. answer() writes a tag and its complement, then advances; back() undoes
 * only the position, not the answers. scores() sums matrix columns, and pairAnswers() lists the
 * upper triangle per criterion.
 */
#include "assessment/PairwisePass.h"

#include <stdexcept>

PairwisePass::PairwisePass(TMen men) : FMen(std::move(men))
{
    // Both rows, IDs and names, must exist and be equally long.
    if (FMen.size() != 2 || FMen[0].size() != FMen[1].size())
        throw std::invalid_argument("PairwisePass: malformed member table");
    const int n = count();
    if (n < 2)
        throw std::invalid_argument("PairwisePass: a pass needs at least two members");
    FAnswersC = TAnswers(n, QVector<int>(n, 0));
    FAnswersM = FAnswersC;
}

bool PairwisePass::canGoBack() const
{
    return !(FFirst == 0 && FSecond == 1 && FCriterion == Abilities);
}

int PairwisePass::pairNumber() const
{
    const int n = count();
    // Pairs before row i of the triangle: (n − 1) + (n − 2) + … + (n − i).
    const int before = FFirst * (2 * n - FFirst - 1) / 2 + (FSecond - FFirst - 1);
    const int perCriterion = n * (n - 1) / 2;
    return (FCriterion == Morals ? perCriterion : 0) + before + 1;
}

bool PairwisePass::answer(int tag)
{
    if (FFinished)
        return false;
    if (tag < Lower || tag > Above)
        throw std::invalid_argument("PairwisePass: unknown answer");
    TAnswers& a = FCriterion == Abilities ? FAnswersC : FAnswersM;
    // Both cells are written so the matrix stays complementary: Above gives 2 here and 0 mirrored,
    // and Equal gives 1 both ways.
    a[FSecond][FFirst] = tag;
    a[FFirst][FSecond] = 2 - tag;

    const int n = count();
    if (++FSecond == n) {
        ++FFirst;
        FSecond = FFirst + 1;
    }
    // After the last pair (n − 2, n − 1), FFirst reaches n − 1. The pass then restarts at (0, 1)
    // on Morals, or finishes with the position left on the last pair so that first() and second()
    // stay in range.
    if (FFirst >= n - 1) {
        if (FCriterion == Abilities) {
            FCriterion = Morals;
            FFirst = 0;
            FSecond = 1;
        } else {
            FFinished = true;
            FFirst = n - 2;
            FSecond = n - 1;
        }
    }
    return true;
}

bool PairwisePass::back()
{
    if (FFinished || !canGoBack())
        return false;
    // If second falls onto first, the step goes to the end of the previous row. From (0, 1) on
    // Morals this makes FFirst −1, which maps to Abilities' last pair.
    if (--FSecond == FFirst) {
        --FFirst;
        FSecond = count() - 1;
    }
    if (FFirst == -1) {
        FCriterion = Abilities;
        FFirst = count() - 2;
        FSecond = count() - 1;
    }
    return true;
}

qint32 PairwisePass::score(const TAnswers& answers, int c)
{
    qint32 sum = 0;
    for (int r = 0; r < answers.size(); ++r) {
        // The diagonal stays 0 anyway. With n = 3 and every answer Above for member c, the score
        // is 2 + 2 = 4, the maximum 2(n − 1).
        if (r != c)
            sum += answers[r][c];
    }
    return sum;
}

QVector<ScoreRecords::Score> PairwisePass::scores() const
{
    QVector<ScoreRecords::Score> result;
    result.reserve(count());
    for (int k = 0; k < count(); ++k)
        result.append({menId(k), score(FAnswersC, k), score(FAnswersM, k)});
    return result;
}

QVector<ScoreRecords::PairAnswer> PairwisePass::pairAnswers() const
{
    const int n = count();
    QVector<ScoreRecords::PairAnswer> result;
    result.reserve(pairCount());
    for (const int criterion : {Abilities, Morals}) {
        const TAnswers& a = answers(criterion);
        // answer() keeps the tag at a[second][first]: the standing of the first member relative to the second.
        for (int i = 0; i < n - 1; ++i) {
            for (int j = i + 1; j < n; ++j)
                result.append({criterion, menId(i), menId(j), a[j][i]});
        }
    }
    return result;
}

QString PairwisePass::criterionCaption(int criterion)
{
    return criterion == Abilities ? QStringLiteral("Способности") : QStringLiteral("Моральные качества");
}
