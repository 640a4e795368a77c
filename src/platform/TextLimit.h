#pragma once

#include <QString>

class QLineEdit;

// Length limits counted in characters the user sees, not in UTF-16 units: a cut never falls inside a surrogate pair
// or between a letter and its combining marks, so no half of a character reaches the store.
namespace TextLimit {
// The number of characters (code points) in the text.
int length(const QString& text);
// The text cut to at most maxCharacters characters; when the cut would fall inside a cluster (a letter with its
// accents, a flag, an emoji sequence), the whole cluster goes.
QString cut(const QString& text, int maxCharacters);
// Limits the box to maxCharacters characters: typed, pasted and programmatically set text beyond it is cut. Called
// again on the same box, it changes the limit.
void apply(QLineEdit* edit, int maxCharacters);
} // namespace TextLimit
