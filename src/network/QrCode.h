#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

// QR codes made with libqrencode, for the survey's address and the personal links on the slips.
namespace QrCode {

// The modules of the code, row by row, true for dark; empty when the text does not fit a QR code.
QVector<QVector<bool>> modules(const QString& text);
// Draws the code with its quiet zone of four modules, as large as fits `target`, centred in it.
void paint(QPainter& painter, const QRectF& target, const QString& text);
// The code as a picture, `pixelsPerModule` pixels a module, quiet zone included.
QImage image(const QString& text, int pixelsPerModule);

} // namespace QrCode
