#include "platform/TextLimit.h"

#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QValidator>

namespace TextLimit {
namespace {

// The position after the code point that starts at `pos`.
qsizetype nextCodePoint(const QString& text, qsizetype pos)
{
    if (text.at(pos).isHighSurrogate() && pos + 1 < text.size() && text.at(pos + 1).isLowSurrogate())
        return pos + 2;
    return pos + 1;
}

// Cuts the text in place as it is edited. QLineEdit takes a changed text from validate() as its new text, for keys,
// pastes, drops and setText alike; its own maxLength counts UTF-16 units and could halve a character.
class LimitValidator : public QValidator
{
public:
    LimitValidator(int maxCharacters, QObject* parent) : QValidator(parent), m_max(maxCharacters) {}

    // What goes beyond the limit is cut from the end of what was just typed or pasted (it ends at the cursor), as
    // QLineEdit does with its own limit; text set with the cursor at its end is cut at the end.
    State validate(QString& input, int& pos) const override
    {
        if (length(input) <= m_max)
            return Acceptable;
        const QString after = input.mid(pos);
        const int room = m_max - length(after);
        if (room < 0) {
            input = cut(input, m_max);
            pos = qMin(pos, int(input.size()));
        } else {
            const QString before = cut(input.left(pos), room);
            input = before + after;
            pos = int(before.size());
        }
        return Acceptable;
    }
    void setMaximum(int maxCharacters) { m_max = maxCharacters; }

private:
    int m_max;
};

} // namespace

int length(const QString& text)
{
    int count = 0;
    for (qsizetype pos = 0; pos < text.size(); pos = nextCodePoint(text, pos))
        ++count;
    return count;
}

QString cut(const QString& text, int maxCharacters)
{
    qsizetype end = 0;
    for (int i = 0; i < maxCharacters && end < text.size(); ++i)
        end = nextCodePoint(text, end);
    if (end >= text.size())
        return text;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    clusters.setPosition(end);
    if (!clusters.isAtBoundary())
        end = qMax<qsizetype>(clusters.toPreviousBoundary(), 0);
    return text.left(end);
}

void apply(QLineEdit* edit, int maxCharacters)
{
    // Room for every character to take two units; the validator does the counting.
    edit->setMaxLength(qMin(maxCharacters * 2, 32767));
    if (auto* limit = dynamic_cast<LimitValidator*>(const_cast<QValidator*>(edit->validator())))
        limit->setMaximum(maxCharacters);
    else
        edit->setValidator(new LimitValidator(maxCharacters, edit));
}

} // namespace TextLimit
