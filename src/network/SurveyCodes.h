#pragma once

#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QVector>

#include <functional>

// The two ways a participant is let in: a personal link carrying a long token, and a short code that a child can
// type. Both come from the system's cryptographic random source.
namespace SurveyCodes {

// 20 random bytes, base64url without padding: 160 bits in 27 characters.
inline constexpr int TokenChars = 27;
// Eight characters of 32 that cannot be taken for one another (no 0, O, 1, I; typed letters are read as
// capitals, so no l either): 40 bits, enough behind the limit on wrong tries.
inline constexpr int ShortCodeChars = 8;
inline constexpr char ShortCodeAlphabet[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";

QString newToken();
QString newShortCode();
// The short code as it is printed: two groups of four.
QString printable(const QString& shortCode);
// A typed code without blanks and dashes, in capitals; empty when it cannot be a code of ours at all.
QString normalized(const QString& typed);
bool isToken(const QString& text);

} // namespace SurveyCodes

// Wrong codes tried from one address: after Limit of them within WindowMs the address is refused until the oldest
// leaves the window. Addresses are forgotten when their tries are old, so the table stays small.
class WrongTries
{
public:
    static constexpr int Limit = 10;
    static constexpr qint64 WindowMs = 60 * 1000;

    // `now` gives milliseconds; a test may drive its own clock.
    explicit WrongTries(std::function<qint64()> now = {});

    bool blocked(const QHostAddress& peer);
    void record(const QHostAddress& peer);
    // Seconds until the address may try again (at least 1).
    int retryAfter(const QHostAddress& peer);

private:
    void forgetOld(QVector<qint64>& tries, qint64 now) const;

    std::function<qint64()> m_now;
    QHash<QString, QVector<qint64>> m_tries;
};
