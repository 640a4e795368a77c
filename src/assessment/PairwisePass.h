#pragma once

#include "assessment/ScoreRecords.h"

#include <QString>
#include <QVector>

// The members of a pass: [0][k] the member's Men_ID as text, [1][k] the member's FIO, for position k.
using TMen = QVector<QVector<QString>>;
// An answer matrix, n × n: A[r][c] is the standing of member c relative to member r (2 higher, 1 the same, 0 lower).
using TAnswers = QVector<QVector<int>>;

// One rater's paired-comparison pass over the members of a group: every unordered pair once on "Способности",
// then once on "Моральные качества", with a step back across the switch of criterion, and the scores it yields.
class PairwisePass
{
public:
    enum Tag
    {
        Lower = 0,
        Equal = 1,
        Above = 2
    };
    enum Criterion
    {
        Abilities = 1,
        Morals = 2
    };

    // `men` as TMen. A pass needs at least two members; fewer raise std::invalid_argument.
    explicit PairwisePass(TMen men);

    int count() const { return int(FMen.value(0).size()); }
    const TMen& men() const { return FMen; }
    QString name(int position) const { return FMen[1][position]; }
    qint32 menId(int position) const { return FMen[0][position].toInt(); }

    int first() const { return FFirst; }
    int second() const { return FSecond; }
    int criterion() const { return FCriterion; }
    bool finished() const { return FFinished; }
    // Whether Back has somewhere to go: false exactly at the first pair of the pass.
    bool canGoBack() const;
    // 1 for the first pair of the pass, pairCount() for the last.
    int pairNumber() const;
    int pairCount() const { return count() * (count() - 1); }

    // Records the answer for the shown pair and moves on; after the last pair the pass is finished and further
    // answers are ignored. Returns false when ignored.
    bool answer(int tag);
    // Steps back to the previous pair, across the switch of criterion; false at the first pair of the pass.
    bool back();

    const TAnswers& answers(int criterion) const { return criterion == Abilities ? FAnswersC : FAnswersM; }
    // Member c's score: the sum over the other members r of A[r][c]; 0 … 2(n − 1).
    static qint32 score(const TAnswers& answers, int c);
    // Both scores of every member, in the order of the pass.
    QVector<ScoreRecords::Score> scores() const;
    // Every answer as the store keeps it: both criteria, each pair once, in the order of the pass.
    QVector<ScoreRecords::PairAnswer> pairAnswers() const;

    // The criterion's caption as the window shows it.
    static QString criterionCaption(int criterion);

private:
    TMen FMen;
    TAnswers FAnswersC;
    TAnswers FAnswersM;
    int FFirst = 0;
    int FSecond = 1;
    int FCriterion = Abilities;
    bool FFinished = false;
};
