#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Every message box of the program goes through here, so that a test can answer it in advance.
namespace Messages {

enum class Icon
{
    Information,
    Warning,
    Error,
    Question,
    None
};

// Captions used by several windows.
inline const QString InformationCaption = QStringLiteral("Информация");
inline const QString InputErrorCaption = QStringLiteral("Ошибка ввода");

struct Request
{
    QWidget* parent;
    Icon icon;
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton; // what Enter alone answers
};

// Answers a message box instead of showing it; an empty handler restores real message boxes.
using Handler = std::function<QMessageBox::StandardButton(const Request&)>;
void setHandler(Handler handler);

// Information icon, one OK button.
void information(QWidget* parent, const QString& caption, const QString& text);
// A notice: caption "Информация", information icon, OK.
void notice(QWidget* parent, const QString& text);
// A refused input: caption "Ошибка ввода", information icon, OK.
void inputError(QWidget* parent, const QString& text);
// No icon, one OK button.
void plain(QWidget* parent, const QString& caption, const QString& text);
// Error icon, one OK button.
void error(QWidget* parent, const QString& caption, const QString& text);
// Question icon, Yes and No; true for Yes. Enter alone answers Yes.
bool question(QWidget* parent, const QString& caption, const QString& text);
// The same for a question whose Yes destroys or replaces something: Enter alone answers No.
bool questionDefaultNo(QWidget* parent, const QString& caption, const QString& text);

// A user's text as a message quotes it: on one line, and cut with "…" past QuotedLimit characters, so that a long
// name cannot push the buttons off the screen.
inline constexpr int QuotedLimit = 60;
QString quoted(const QString& text);

} // namespace Messages
