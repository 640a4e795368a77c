/*
 * Turns text into a QR symbol through libqrencode and draws it. modules() encodes the text and
 * copies the dark bits into a square grid. paint() sizes the modules so the symbol and its quiet
 * zone fit a rectangle, then draws them centred. image() makes a white square of exactly that size
 * and lets paint() fill it, so the text is encoded twice: once for the width, once inside paint().
 */
#include "network/QrCode.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace QrCode {

namespace {
constexpr int QuietZone = 4;
}

QVector<QVector<bool>> modules(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that holds the bytes, with level M
    // correction, 8-bit mode and case kept. The deleter frees the symbol on every return. A null
    // result means the text does not fit.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!code)
        return {};
    QVector<QVector<bool>> rows(code->width, QVector<bool>(code->width));
    // Each byte of code->data carries several flags; only bit 0 marks a dark module.
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x)
            rows[y][x] = code->data[y * code->width + x] & 1;
    }
    return rows;
}

void paint(QPainter& painter, const QRectF& target, const QString& text)
{
    const QVector<QVector<bool>> rows = modules(text);
    if (rows.isEmpty())
        return;
    // A 25-module symbol plus 4 on each side gives count 33; in a 330-pixel square each module is
    // 10 pixels.
    const int count = int(rows.size()) + 2 * QuietZone;
    const qreal module = qMin(target.width(), target.height()) / count;
    // The top-left of the first data module: the centre less half the whole square, then one quiet
    // zone inwards.
    const QPointF origin(target.center().x() - module * count / 2 + module * QuietZone,
                         target.center().y() - module * count / 2 + module * QuietZone);
    painter.save();
    painter.fillRect(QRectF(origin - QPointF(module * QuietZone, module * QuietZone), QSizeF(module * count, module * count)),
                     Qt::white);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < rows.size(); ++x) {
            // A hair wider than a module, so that no seams show between neighbours when scaled.
            if (rows[y][x])
                painter.drawRect(QRectF(origin.x() + x * module, origin.y() + y * module, module * 1.02, module * 1.02));
        }
    }
    painter.restore();
}

QImage image(const QString& text, int pixelsPerModule)
{
    const int count = int(modules(text).size());
    if (count == 0)
        return {};
    // For 25 modules at 4 pixels each: (25 + 8) * 4 = 132, so paint() derives a module of exactly
    // pixelsPerModule.
    const int side = (count + 2 * QuietZone) * pixelsPerModule;
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    paint(painter, QRectF(0, 0, side, side), text);
    return picture;
}

} // namespace QrCode
