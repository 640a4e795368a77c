/*
 * Lays survey slips out on paged devices. paint() sets A4 portrait with 10 mm margins, splits the
 * page into Columns × Rows slips and starts a new page every PerPage cards. paintCard() puts the
 * QR code of the personal link at the slip's right and stacks the lines of text at its left.
 * writePdf() aims the same drawing at a 300 dpi PDF file.
 */
#include "network/SurveyCards.h"

#include "network/QrCode.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

namespace SurveyCards {

namespace {

void paintCard(QPainter& painter, const QRectF& slip, const SurveyCard& card, qreal mm)
{
    const qreal pad = 4 * mm;
    const QRectF inner = slip.adjusted(pad, pad, -pad, -pad);
    // With the margins the slip is 277 / 5 = 55.4 mm high; less 8 mm of padding that leaves 47.4
    // mm, so the 36 mm cap applies.
    const qreal qrSide = qMin(inner.height(), 36 * mm); // still easy for a phone's camera, and leaves the text room
    QrCode::paint(painter, QRectF(inner.right() - qrSide, inner.top(), qrSide, qrSide), card.link);

    // Typed without the scheme, browsers open it all the same; so the address fits on one line.
    QString typed = card.address;
    // Only the http scheme is stripped; any other address is printed as it stands.
    typed.remove(QStringLiteral("http://"));
    if (typed.endsWith(QLatin1Char('/')))
        typed.chop(1);

    QRectF text(inner.left(), inner.top(), inner.width() - qrSide - 2 * mm, inner.height());
    // Each line is drawn into what is left of `text`, then the top moves below the rectangle the
    // words really took, plus the gap. A wrapped name therefore pushes the following lines down.
    // The monospace code gets no wrap flags.
    const auto line = [&](const QString& words, qreal points, bool bold, bool mono, qreal gapMm) {
        QFont font(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
        font.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif);
        font.setPointSizeF(points);
        font.setBold(bold);
        painter.setFont(font);
        QRectF used;
        painter.drawText(text, mono ? 0 : Qt::TextWordWrap | Qt::TextWrapAnywhere, words, &used);
        text.setTop(used.bottom() + gapMm * mm);
    };
    line(card.name, 11, true, false, 2);
    line(QStringLiteral("Откройте в браузере телефона:"), 8, false, false, 0.5);
    line(typed, 9, true, false, 2);
    line(QStringLiteral("Ваш код:"), 8, false, false, 0.5);
    line(card.code, 16, true, true, 1);
    line(QStringLiteral("или наведите камеру на QR-код"), 7, false, false, 0);
}

} // namespace

int paint(QPagedPaintDevice& device, const QVector<SurveyCard>& cards)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                     QPageLayout::Millimeter));
    QPainter painter(&device);
    // When the device cannot be painted on, for example an unwritable file, this returns 0, which
    // writePdf() reports as false.
    if (!painter.isActive())
        return 0;
    const QRectF page(QPointF(0, 0), QSizeF(device.width(), device.height()));
    // The device size excludes the margins, so its width is 190 mm in device units. At 300 dpi
    // that is about 2244 pixels, so mm ≈ 11.8.
    const qreal mm = page.width() / 190.0; // A4 less the margins
    const QSizeF slip(page.width() / Columns, page.height() / Rows);
    QPen cut(Qt::gray, 0.2 * mm, Qt::DashLine);
    int pages = 0;
    for (int k = 0; k < cards.size(); ++k) {
        const int place = k % PerPage;
        // A new page is started only before the second and later pages, so none comes out blank.
        // For example, 23 cards fill places 0–9, 0–9 and 0–2 on 3 pages.
        if (place == 0) {
            if (pages > 0)
                device.newPage();
            ++pages;
        }
        const QRectF rect(QPointF((place % Columns) * slip.width(), (place / Columns) * slip.height()), slip);
        painter.setPen(cut);
        painter.drawRect(rect);
        painter.setPen(Qt::black);
        paintCard(painter, rect, cards[k], mm);
    }
    return pages;
}

bool writePdf(const QString& path, const QVector<SurveyCard>& cards)
{
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("Карточки опроса"));
    writer.setCreator(QStringLiteral("Koltra"));
    // An empty card list paints no page and also yields false.
    return paint(writer, cards) > 0;
}

} // namespace SurveyCards
