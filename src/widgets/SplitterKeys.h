#pragma once

class QSplitter;
class QString;

namespace SplitterKeys {
// Makes the handle between a splitter's two panes a stop of the Tab order between them, named for a screen reader:
// the arrows across it move it a few characters (with Ctrl, five times as far), Home and End to either end. It is
// filled with the highlight colour while it has the focus.
void install(QSplitter* splitter, const QString& name);
} // namespace SplitterKeys
