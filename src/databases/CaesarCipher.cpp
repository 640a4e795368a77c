/*
 * Scrambles and unscrambles stored passwords by adding a key to every byte modulo 256.
 * StoredPassword takes the key from the text's own length. Because the shift keeps that length,
 * the stored form alone is enough to undo it.
 */
#include "databases/CaesarCipher.h"

QByteArray TJvCaesarCipher::shift(const QByteArray& text, quint8 k)
{
    QByteArray result(text);
    for (char& c : result)
        c = char(quint8(quint8(c) + k));
    return result;
}

void TJvCaesarCipher::setDecoded(const QByteArray& plain)
{
    FDecoded = plain;
    FEncoded = shift(plain, FN);
}

void TJvCaesarCipher::setEncoded(const QByteArray& scrambled)
{
    FEncoded = scrambled;
    // Subtracting N is done by adding 256 - N. When N is 0 that value wraps to 0 in quint8, so
    // nothing shifts.
    FDecoded = shift(scrambled, quint8(256 - FN));
}

namespace StoredPassword {

QByteArray scramble(const QByteArray& plain)
{
    TJvCaesarCipher cipher;
    cipher.setN(quint8(plain.size() % 256));
    cipher.setDecoded(plain);
    return cipher.Encoded();
}

QByteArray unscramble(const QByteArray& stored)
{
    TJvCaesarCipher cipher;
    cipher.setN(quint8(stored.size() % 256));
    cipher.setEncoded(stored);
    return cipher.Decoded();
}

} // namespace StoredPassword
