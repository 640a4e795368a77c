/*
 * Builds the demonstration data: a database record, one group, and the members of the Members
 * table, whose ids and names are gathered into a two-row TMen. Then, for each entry marked
 * isMember, a pass is simulated: a per-rater Lcg blurs everyone's hidden standings, each pair
 * PairwisePass asks about is answered by comparing the blurred standings, and the resulting scores
 * and pair answers are stored as that rater's sheet. The seeds are fixed, so every run stores the
 * same rows.
 */
#include "assessment/DemoDatabase.h"

#include "assessment/PairwisePass.h"
#include "assessment/ScoreRecords.h"
#include "databases/DbRecords.h"
#include "people/PeopleRecords.h"
#include "store/Database.h"

#include <QDate>

#include <cstdlib>

namespace DemoDatabase {

namespace {

struct DemoMember
{
    const char* fio;
    bool isMember;
    bool isExpert;
    const char* comments;
    // The hidden standings on the two criteria, from which answerFor decides each pair after
    // blurring.
    int ability; // the standing the raters see, blurred by each rater's own view
    int morals;
};

// A small deterministic generator, the same on every platform, so that every installation gets the same results.
class Lcg
{
public:
    explicit Lcg(unsigned seed) : m_state(seed) {}
    int next(int range) // 0 … range − 1
    {
        // Unsigned overflow wraps modulo 2^32, which the language defines, so the sequence is the
        // same on every platform.
        m_state = m_state * 1103515245u + 12345u;
        // The low 16 bits of such a generator repeat with short periods, so only the higher bits
        // are used before taking the range.
        return int((m_state >> 16) % unsigned(range));
    }

private:
    unsigned m_state;
};

const DemoMember Members[] = {
    {"Андреев Михаил Сергеевич", true, false, "Староста класса", 72, 80},
    {"Белова Анастасия Игоревна", true, false, "", 85, 66},
    {"Воронцов Илья Дмитриевич", true, false, "Занимается в музыкальной школе", 58, 74},
    {"Григорьева Екатерина Павловна", true, false, "", 64, 88},
    {"Егоров Даниил Александрович", true, false, "Перешёл из другой школы в сентябре", 45, 52},
    {"Захарова Полина Андреевна", false, false, "Отсутствовала в день тестирования", 70, 70},
    {"Ковалева Марина Викторовна", true, true, "Классный руководитель", 60, 60},
    {"Лебедев Константин Юрьевич", true, true, "Педагог-психолог школы", 60, 60},
};
// The count follows the array, so adding a row needs no other change.
constexpr int MemberCount = int(sizeof(Members) / sizeof(Members[0]));

// How rater `rater` answers on one criterion: the standings as the rater sees them, a near tie counting as "the same".
int answerFor(const int seen[], int first, int second)
{
    const int difference = seen[first] - seen[second];
    // Example: seen standings 72 and 67 differ by 5, giving Equal; 72 and 66 differ by 6, giving
    // Above.
    if (std::abs(difference) < 6)
        return PairwisePass::Equal;
    return difference > 0 ? PairwisePass::Above : PairwisePass::Lower;
}

} // namespace

qint32 create(Database& db)
{
    const qint32 dbId = DbRecords::create(db, QStringLiteral("Демонстрационная база"), QByteArray());
    const qint32 groupId = PeopleRecords::addGroup(
        db, dbId, QStringLiteral("Демонстрационная группа"), QDate(2026, 10, 14),
        QStringLiteral("Пример для знакомства с программой: 7 «Б» класс, оценивание в начале учебного года"));

    // Row 0 holds member ids as strings and row 1 the names, in Members order, so index k matches
    // Members[k]; the store call below relies on this to find the rater's id.
    TMen men(2);
    for (int k = 0; k < MemberCount; ++k) {
        PeopleRecords::Member member;
        member.numberInList = k + 1;
        member.fio = QString::fromUtf8(Members[k].fio);
        member.isMember = Members[k].isMember;
        member.isExpert = Members[k].isExpert;
        member.comments = QString::fromUtf8(Members[k].comments);
        const qint32 menId = PeopleRecords::addMember(db, groupId, member);
        men[0].append(QString::number(menId));
        men[1].append(member.fio);
    }

    for (int rater = 0; rater < MemberCount; ++rater) {
        if (!Members[rater].isMember)
            continue;
        // Each rater gets its own seed (rater 0 → 7919, rater 1 → 15838), so raters see
        // differently but identically on every run.
        Lcg blur(unsigned(rater + 1) * 7919u);
        int ability[MemberCount];
        int morals[MemberCount];
        for (int k = 0; k < MemberCount; ++k) {
            // next(15) gives 0 to 14, so each standing moves by −7 to +7; ability and morals draw
            // alternately from one generator, so reordering these lines changes every answer.
            ability[k] = Members[k].ability + blur.next(15) - 7;
            morals[k] = Members[k].morals + blur.next(15) - 7;
        }
        PairwisePass pass(men);
        while (!pass.finished()) {
            const int* seen = pass.criterion() == PairwisePass::Abilities ? ability : morals;
            pass.answer(answerFor(seen, pass.first(), pass.second()));
        }
        // The rater's sheet is stored under the group and the rater's member id, with the scores
        // and each pair's answer.
        ScoreRecords::replaceSheet(db, groupId, men[0][rater].toInt(), pass.scores(), pass.pairAnswers());
    }
    return dbId;
}

} // namespace DemoDatabase
