/*
 * Computes, for each rater of a group, the circular triads on both criteria and the group's
 * Kendall agreement, then turns them into the texts of the consistency page and sheet.
 * computeConsistency reads the TEST sheets once into per-rater Sheet records, and reads the PAIRS
 * answers once, ordered by rater, folding each rater's rows into two Tally objects that are
 * finished whenever the rater changes. A rater with answer rows gets his triads from the tallies;
 * a rater with only a sheet gets them from its scores through triadsFromScores. The agreement
 * helper builds score matrices from the complete sheets, once for all raters and once for experts.
 * The ConsistencyText functions only format the finished GroupConsistency.
 */
#include "results/GroupConsistency.h"

#include "store/Database.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

// A hand-typed sheet is never counted as random, since its p is not a probability. Otherwise one
// criterion is enough: triads with n = 8 and p = 0.2 make this true, while n = 5 never does,
// whatever its p, because the test needs six members or more.
bool RaterConsistency::likeRandom() const
{
    if (fromScores)
        return false;
    for (const std::optional<Consistency::Triads>& t : triads)
        if (t && t->n >= 6 && t->p >= 0.05)
            return true;
    return false;
}

namespace ResultViews {

namespace {

// One rater's answers on one criterion as they are read: each member's points (2 for a win, 1 for "Одинаковы"),
// the tied pairs and the pairs in all.
struct Tally
{
    // Member id to its index in points, given in the order the members are first met.
    QHash<qint64, int> slot;
    QVector<int> points;
    int ties = 0;
    int pairs = 0;
    bool damaged = false;

    // A member met for the first time gets a new zero entry in points.
    int slotOf(qint64 menId)
    {
        const auto found = slot.constFind(menId);
        if (found != slot.constEnd())
            return *found;
        points.append(0);
        return *slot.insert(menId, int(points.size()) - 1);
    }
    // A pair that names one member twice, or an answer outside 0..2, spoils the whole tally and
    // adds nothing. Otherwise first gets the answer and second gets 2 − answer, so every pair adds
    // exactly 2 points: answer 2 gives 2 and 0, answer 1 gives 1 and 1 and counts a tie.
    void add(qint64 first, qint64 second, qint64 answer)
    {
        if (first == second || answer < 0 || answer > 2) {
            damaged = true;
            return;
        }
        points[slotOf(first)] += int(answer);
        points[slotOf(second)] += int(2 - answer);
        ties += answer == 1;
        ++pairs;
    }
    // A complete comparison of its members, every pair once, or nothing.
    std::optional<Consistency::Triads> triads() const
    {
        const int n = int(points.size());
        // The pair count must be n(n−1)/2 for the n members seen: 4 members need exactly 6 pairs.
        // A damaged tally or one with no rows gives none.
        if (damaged || n == 0 || pairs != n * (n - 1) / 2)
            return std::nullopt;
        QVector<double> a(n);
        // Points are halved into wins, so a tie counts as half a win: 5 points are 2.5 wins.
        for (int k = 0; k < n; ++k)
            a[k] = points.at(k) / 2.0;
        try {
            return Consistency::assess(a, ties);
        } catch (const std::invalid_argument&) {
            return std::nullopt; // a pair stored twice and another missing
        }
    }
};

// A rater's sheet: his scores of the group's present members (by row of `members`) and all his scores.
struct Sheet
{
    // Indexed by criterion; each vector has one slot per row of members, and a slot stays empty
    // when the rater gave that member no usable score.
    QVector<std::optional<double>> byMember[2];
    // Every row of the sheet in the order read, members outside the list included; these feed the
    // triads of a hand-typed sheet.
    QVector<std::optional<double>> all[2];
};

std::optional<double> wholeScore(const QVariant& value)
{
    // Only a value stored as an integer or a float counts as a score; any other stored type gives
    // none, which makes the sheet incomplete.
    if (value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Double)
        return std::nullopt;
    return value.toDouble();
}

// d and ζ of a sheet from its scores alone: each score is twice the member's wins.
std::optional<Consistency::Triads> triadsFromScores(const QVector<std::optional<double>>& scores)
{
    const int n = int(scores.size());
    if (n == 0)
        return std::nullopt;
    QVector<double> a(n);
    for (int k = 0; k < n; ++k) {
        // A single missing score makes the whole sheet unusable for triads.
        if (!scores.at(k))
            return std::nullopt;
        // A score is twice the member's wins: a score of 6 gives 3 wins. Ties are taken as zero in
        // the next call.
        a[k] = *scores.at(k) / 2.0;
    }
    try {
        Consistency::Triads t = Consistency::assess(a, 0);
        // NaN marks that no chance probability exists; probabilityText prints it as an empty cell.
        t.p = std::nan("");
        return t;
    } catch (const std::invalid_argument&) {
        return std::nullopt; // the scores do not add up to a complete comparison
    }
}

// Raters without any sheet are skipped silently; a sheet lacking a listed member's score on either
// criterion is only counted in excluded.
Agreement agreement(const QHash<qint64, Sheet>& sheets, const QVector<Member>& members, bool expertsOnly)
{
    Agreement result;
    result.members = int(members.size());
    QVector<QVector<double>> scores[2];
    for (const Member& rater : members) {
        if (expertsOnly && !rater.isExpert)
            continue;
        const auto sheet = sheets.constFind(rater.menId);
        if (sheet == sheets.constEnd())
            continue;
        bool complete = true;
        // The check stops at the first criterion with a missing score.
        for (int c = 0; c < 2 && complete; ++c)
            for (const std::optional<double>& score : sheet->byMember[c])
                complete = complete && score.has_value();
        if (!complete) {
            ++result.excluded;
            continue;
        }
        ++result.raters;
        for (int c = 0; c < 2; ++c) {
            QVector<double> row;
            row.reserve(sheet->byMember[c].size());
            for (const std::optional<double>& score : sheet->byMember[c])
                row.append(*score);
            // Each row holds members.size() scores in the order of members, so the rows line up
            // member by member for the concordance.
            scores[c].append(row);
        }
    }
    // With fewer than two raters or two members both w stay empty; agreementLines reads that as
    // too few complete sheets.
    if (result.raters >= 2 && result.members >= 2)
        for (int c = 0; c < 2; ++c)
            result.w[c] = Consistency::concordance(scores[c]);
    return result;
}

} // namespace

GroupConsistency computeConsistency(Database& db, qint64 groupId, const QVector<Member>& members)
{
    QHash<qint64, int> rowOf;
    // Member id to its row in members, the row used by Sheet::byMember.
    for (int k = 0; k < members.size(); ++k)
        rowOf.insert(members.at(k).menId, k);

    // The sheets, read once: for the agreement and for the sheets typed in by hand.
    QHash<qint64, Sheet> sheets;
    {
        Statement st(db, QStringLiteral("select ID_Test, ID_Men, Ball_C, Ball_M from TEST where ID_Group = :g"));
        st.bind(QStringLiteral("g"), groupId);
        while (st.step()) {
            const qint64 rater = st.value(0).toLongLong();
            // ID_Test is the rater and ID_Men the member scored; rows of raters outside the list
            // are dropped.
            if (!rowOf.contains(rater))
                continue;
            auto sheet = sheets.find(rater);
            if (sheet == sheets.end()) {
                sheet = sheets.insert(rater, Sheet());
                // A new sheet starts with an empty slot for every listed member.
                for (auto& scores : sheet->byMember)
                    scores.resize(members.size());
            }
            const std::optional<double> score[2] = {wholeScore(st.value(2)), wholeScore(st.value(3))};
            // A scored member outside the list gets -1: his scores still go into all but into no
            // byMember slot. When a sheet holds two rows for one member, the later row read fills
            // the slot while both stay in all.
            const int member = rowOf.value(st.value(1).toLongLong(), -1);
            for (int c = 0; c < 2; ++c) {
                sheet->all[c].append(score[c]);
                if (member >= 0)
                    sheet->byMember[c][member] = score[c];
            }
        }
    }

    // The answers, read once, rater after rater.
    QHash<qint64, std::array<std::optional<Consistency::Triads>, 2>> fromAnswers;
    {
        Statement st(db, QStringLiteral("select ID_Test, Criterion, ID_First, ID_Second, Answer from PAIRS where "
                                        "ID_Group = :g order by ID_Test"));
        st.bind(QStringLiteral("g"), groupId);
        // The statement orders the rows by ID_Test, so each rater's rows come together and a
        // change of rater ends the previous one.
        qint64 current = 0;
        bool any = false;
        Tally tally[2];
        // Stores the finished rater's two results only if he is listed, then clears both tallies
        // for the next rater; any keeps the first call, made before a row was read, from storing
        // anything.
        const auto finish = [&] {
            if (any && rowOf.contains(current))
                fromAnswers.insert(current, {tally[0].triads(), tally[1].triads()});
            tally[0] = Tally();
            tally[1] = Tally();
        };
        while (st.step()) {
            const qint64 rater = st.value(0).toLongLong();
            if (!any || rater != current) {
                finish();
                current = rater;
                any = true;
            }
            const qint64 criterion = st.value(1).toLongLong();
            if (criterion < 1 || criterion > 2) {
                // A criterion that is neither 1 nor 2 cannot be placed, so it spoils both of this
                // rater's tallies.
                tally[0].damaged = tally[1].damaged = true;
                continue;
            }
            tally[criterion - 1].add(st.value(2).toLongLong(), st.value(3).toLongLong(), st.value(4).toLongLong());
        }
        // The last rater has no following row to trigger his finish.
        finish();
    }

    GroupConsistency group;
    for (const Member& member : members) {
        const auto sheet = sheets.constFind(member.menId);
        // A member with no TEST row is left out of the list, even when he has answer rows.
        if (sheet == sheets.constEnd())
            continue;
        RaterConsistency rater;
        rater.menId = member.menId;
        rater.number = member.number;
        rater.fio = member.fio;
        rater.isExpert = member.isExpert;
        const auto answers = fromAnswers.constFind(member.menId);
        // Any answer row decides: a rater whose answers give no complete comparison shows none
        // rather than falling back to his scores.
        rater.fromScores = answers == fromAnswers.constEnd();
        for (int c = 0; c < 2; ++c)
            rater.triads[c] = rater.fromScores ? triadsFromScores(sheet->all[c]) : (*answers)[size_t(c)];
        group.raters.append(rater);
    }
    // In the order of the numbers, as the page and the sheet list them; one number keeps the list's order.
    std::stable_sort(group.raters.begin(), group.raters.end(),
                     [](const RaterConsistency& a, const RaterConsistency& b) { return a.number < b.number; });
    // Both sets read the same sheets; only the expert filter differs.
    group.all = agreement(sheets, members, false);
    group.experts = agreement(sheets, members, true);
    return group;
}

namespace ConsistencyText {

namespace {

QString number(double value, int decimals, const QLocale& locale)
{
    return locale.toString(value, 'f', decimals);
}

// d = 3 prints as "3", d = 2.25 with two decimals.
QString triadsText(double d, const QLocale& locale)
{
    // With "Одинаковы" d counts quarters.
    return d == std::floor(d) ? number(d, 0, locale) : number(d, 2, locale);
}

QString probabilityText(double p, const QLocale& locale)
{
    if (std::isnan(p))
        return {};
    // Below 0.001 the text reads "< 0.001" instead of a rounded zero.
    if (p < 0.001)
        return QStringLiteral("< ") + number(0.001, 3, locale);
    return number(p, 3, locale);
}

} // namespace

// Nine titles, in the order of Column: number, name, three per criterion, mark.
QStringList columnTitles()
{
    QStringList titles{QStringLiteral("№"), QStringLiteral("Ф.И.О.")};
    for (const QString& criterion : {QStringLiteral("Способности"), QStringLiteral("Моральные качества")})
        titles << criterion + QStringLiteral("|d") << criterion + QStringLiteral("|ζ")
               << criterion + QStringLiteral("|p");
    titles << QStringLiteral("Отметка");
    return titles;
}

QString mark(const RaterConsistency& rater)
{
    // The hand-typed mark takes precedence, so such a sheet is never marked as random.
    if (rater.fromScores)
        return FromScores;
    if (rater.likeRandom())
        return LikeRandom;
    return {};
}

QStringList raterRow(const RaterConsistency& rater, const QLocale& locale)
{
    QStringList row{QString::number(rater.number), rater.fio};
    for (const std::optional<Consistency::Triads>& t : rater.triads) {
        // A criterion without triads gets three dashes, so every row keeps nine cells.
        if (!t) {
            row << QStringLiteral("—") << QStringLiteral("—") << QStringLiteral("—");
            continue;
        }
        row << triadsText(t->d, locale) << number(t->zeta, 3, locale) << probabilityText(t->p, locale);
    }
    row << mark(rater);
    return row;
}

// W = 0.75 gives "высокая", 0.55 "умеренная", 0.39 "низкая".
QString level(double w)
{
    if (w >= 0.7)
        return QStringLiteral("высокая");
    if (w >= 0.4)
        return QStringLiteral("умеренная");
    return QStringLiteral("низкая");
}

QStringList agreementLines(const GroupConsistency& group, const QLocale& locale)
{
    QStringList lines;
    const struct
    {
        const Agreement& agreement;
        QString who;
    } sets[] = {{group.all, QStringLiteral("Все оценщики")}, {group.experts, QStringLiteral("Эксперты")}};
    const QString criteria[2] = {QStringLiteral("способности"), QStringLiteral("моральные качества")};
    for (const auto& set : sets) {
        // Short lines, one a criterion: a line of the sheet prints whole across the table's width.
        const Agreement& a = set.agreement;
        QString line = QStringLiteral("%1 (оценщиков: %2").arg(set.who).arg(a.raters);
        if (a.excluded > 0)
            line += QStringLiteral("; без %1 с неполными листами").arg(a.excluded);
        line += QStringLiteral("):");
        // agreement fills both criteria or neither, so checking the first is enough.
        if (!a.w[0]) {
            lines << line + QStringLiteral(" для согласованности нужны хотя бы два оценщика с полными листами.");
            continue;
        }
        lines << line;
        for (int c = 0; c < 2; ++c) {
            const Consistency::Concordance& w = *a.w[c];
            // A NaN W gets its own line instead of the numbers.
            if (std::isnan(w.w)) {
                lines << QStringLiteral("    %1 — все оценщики дали всем одинаковые баллы, согласие не определено.")
                             .arg(criteria[c]);
                continue;
            }
            // p below 0.05 reads as agreement that is not by chance.
            const QString chance = w.p < 0.05 ? QStringLiteral("не случайна") : QStringLiteral("может быть случайной");
            lines << QStringLiteral("    %1 — W = %2, χ² = %3, степеней свободы %4, p %5: согласованность %6, %7.")
                         .arg(criteria[c], number(w.w, 2, locale), number(w.chi2, 2, locale))
                         .arg(w.dof)
                         .arg(w.p < 0.001 ? QStringLiteral("< ") + number(0.001, 3, locale)
                                          : QStringLiteral("= ") + number(w.p, 3, locale),
                              level(w.w), chance);
        }
    }
    return lines;
}

} // namespace ConsistencyText

} // namespace ResultViews
