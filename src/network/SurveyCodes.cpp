/*
 * Makes and checks the codes that let participants in, and counts wrong tries per address. Tokens
 * and short codes come from the system random generator; normalized() and isToken() check the
 * shape of what is sent. WrongTries keeps, for each address string, the times of recent wrong
 * tries, oldest first, which blocked(), record() and retryAfter() measure against a sliding
 * window.
 */
#include "network/SurveyCodes.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace SurveyCodes {

QString newToken()
{
    quint32 words[5];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(reinterpret_cast<const char*>(words), sizeof words);
    // 160 bits at 6 bits a character round up to 27 characters without '=' padding, which is
    // TokenChars. The url alphabet's '-' and '_' are what isToken() accepts.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString newShortCode()
{
    // sizeof counts the closing NUL, hence the -1. With 32 letters, bounded(32) makes every letter
    // equally likely.
    static_assert(sizeof ShortCodeAlphabet - 1 == 32, "the alphabet divides the random range evenly");
    QString code;
    for (int k = 0; k < ShortCodeChars; ++k)
        code.append(QLatin1Char(ShortCodeAlphabet[QRandomGenerator::system()->bounded(32)]));
    return code;
}

QString printable(const QString& shortCode)
{
    // "ABCD2345" prints as "ABCD-2345".
    return shortCode.left(4) + QLatin1Char('-') + shortCode.mid(4);
}

QString normalized(const QString& typed)
{
    // Overlong input is refused before it is scanned.
    if (typed.size() > 32)
        return {};
    QString code;
    for (const QChar ch : typed) {
        if (ch == QLatin1Char(' ') || ch == QLatin1Char('-'))
            continue;
        const QChar upper = ch.toUpper();
        // The test comes after upper-casing, so "abcd 2345" becomes "ABCD2345"; a letter outside
        // the alphabet, such as O, empties the result.
        if (!QLatin1String(ShortCodeAlphabet).contains(upper))
            return {};
        code.append(upper);
    }
    return code.size() == ShortCodeChars ? code : QString();
}

bool isToken(const QString& text)
{
    if (text.size() != TokenChars)
        return false;
    for (const QChar ch : text) {
        if (!(ch.isDigit() || (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) ||
              (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) || ch == QLatin1Char('-') || ch == QLatin1Char('_')))
            return false;
    }
    return true;
}

} // namespace SurveyCodes

WrongTries::WrongTries(std::function<qint64()> now) : m_now(std::move(now))
{
    if (!m_now)
        m_now = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

void WrongTries::forgetOld(QVector<qint64>& tries, qint64 now) const
{
    // record() appends in time order, so the aged-out tries are all at the front.
    while (!tries.isEmpty() && now - tries.front() >= WindowMs)
        tries.removeFirst();
}

bool WrongTries::blocked(const QHostAddress& peer)
{
    const auto found = m_tries.find(peer.toString());
    if (found == m_tries.end())
        return false;
    forgetOld(*found, m_now());
    // An address whose tries have all aged out is dropped, so the table keeps no idle entries.
    if (found->isEmpty()) {
        m_tries.erase(found);
        return false;
    }
    return found->size() >= Limit;
}

void WrongTries::record(const QHostAddress& peer)
{
    const qint64 now = m_now();
    // Many addresses at once: drop the ones whose tries have all aged out.
    if (m_tries.size() > 4096) {
        for (auto it = m_tries.begin(); it != m_tries.end();) {
            forgetOld(*it, now);
            it = it->isEmpty() ? m_tries.erase(it) : std::next(it);
        }
    }
    QVector<qint64>& tries = m_tries[peer.toString()];
    forgetOld(tries, now);
    tries.append(now);
    // At most Limit times are kept; the front is then the oldest of the latest Limit, and its age
    // decides when the block ends.
    if (tries.size() > Limit)
        tries.removeFirst();
}

int WrongTries::retryAfter(const QHostAddress& peer)
{
    const QVector<qint64> tries = m_tries.value(peer.toString());
    if (tries.isEmpty())
        return 1;
    // Rounds up to whole seconds. With the oldest try at 0 and now at 10,000 ms: (60000 − 10000 +
    // 999) / 1000 = 50. The list is not trimmed here, so qMax keeps the result at 1 or more.
    return int(qMax<qint64>(1, (tries.front() + WindowMs - m_now() + 999) / 1000));
}
