#include "platform/Messages.h"

#include "platform/DialogFrame.h"
#include "platform/TextLimit.h"

#include <QDialogButtonBox>
#include <QLayout>
#include <QScreen>
#include <QStyle>

namespace Messages {
namespace {

// A message box that shows its whole caption and fits the screen: QMessageBox bounds its width but not its height,
// so a text too long for the screen is cut with "…" until the box fits.
class FittingBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        // QMessageBox fixes its size to what its layout needs: a caption longer than the text widens the buttons' row.
        if (auto* buttons = findChild<QDialogButtonBox*>()) {
            const QMargins margins = layout()->contentsMargins();
            buttons->setMinimumWidth(DialogFrame::captionWidth(this) - margins.left() - margins.right());
        }
        QMessageBox::showEvent(event); // sizes the box to its text
        if (!screen())
            return;
        const QRect area = screen()->availableGeometry();
        QString shown = text();
        if (height() <= area.height() && width() <= area.width())
            return;
        while ((height() > area.height() || width() > area.width()) && TextLimit::length(shown) > QuotedLimit) {
            shown = TextLimit::cut(shown, TextLimit::length(shown) * 3 / 4) + QStringLiteral("…");
            setText(shown);
        }
        move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), area).topLeft());
    }
};

Handler& handler()
{
    static Handler instance;
    return instance;
}

QMessageBox::StandardButton show(Request request, QMessageBox::StandardButton defaultButton)
{
    request.defaultButton = defaultButton;
    if (handler())
        return handler()(request);
    static const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning, QMessageBox::Critical,
                                              QMessageBox::Question, QMessageBox::NoIcon};
    FittingBox box(icons[int(request.icon)], request.caption, request.text, request.buttons, request.parent);
    box.setTextFormat(Qt::PlainText); // a quoted name that looks like markup is shown as typed
    box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

} // namespace

void setHandler(Handler newHandler)
{
    handler() = std::move(newHandler);
}

void information(QWidget* parent, const QString& caption, const QString& text)
{
    show({parent, Icon::Information, caption, text, QMessageBox::Ok}, QMessageBox::Ok);
}

void notice(QWidget* parent, const QString& text)
{
    information(parent, InformationCaption, text);
}

void inputError(QWidget* parent, const QString& text)
{
    information(parent, InputErrorCaption, text);
}

void plain(QWidget* parent, const QString& caption, const QString& text)
{
    show({parent, Icon::None, caption, text, QMessageBox::Ok}, QMessageBox::Ok);
}

void error(QWidget* parent, const QString& caption, const QString& text)
{
    show({parent, Icon::Error, caption, text, QMessageBox::Ok}, QMessageBox::Ok);
}

bool question(QWidget* parent, const QString& caption, const QString& text)
{
    return show({parent, Icon::Question, caption, text, QMessageBox::Yes | QMessageBox::No}, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

bool questionDefaultNo(QWidget* parent, const QString& caption, const QString& text)
{
    return show({parent, Icon::Question, caption, text, QMessageBox::Yes | QMessageBox::No}, QMessageBox::No) ==
           QMessageBox::Yes;
}

QString quoted(const QString& text)
{
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar& ch : line) {
        if (ch == u'\n' || ch == u'\r' || ch == u'\t' || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator)
            ch = u' ';
    }
    if (TextLimit::length(line) <= QuotedLimit)
        return line;
    return TextLimit::cut(line, QuotedLimit).trimmed() + QStringLiteral("…");
}

} // namespace Messages
