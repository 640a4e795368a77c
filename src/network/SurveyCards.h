#pragma once

#include <QString>
#include <QVector>

class QPagedPaintDevice;

// What a participant takes to his phone: his name, the survey's address, his short code and the QR code of his
// personal link.
struct SurveyCard
{
    QString name;
    QString address;
    QString code;
    QString link;
};

// The slips on A4 pages, two columns of five, with lines to cut along: for the printer and for a PDF file.
namespace SurveyCards {

inline constexpr int Columns = 2;
inline constexpr int Rows = 5;
inline constexpr int PerPage = Columns * Rows;

// Sets the device to A4 and paints the slips on it; returns the number of pages.
int paint(QPagedPaintDevice& device, const QVector<SurveyCard>& cards);
// Writes the slips into a PDF file; false when it cannot be written.
bool writePdf(const QString& path, const QVector<SurveyCard>& cards);

} // namespace SurveyCards
