/*
 * Shows the program's about window: a bold title, the maker, the folder holding the user's data,
 * an animated picture, and a link-styled label that opens the help's section on whom to ask. The
 * label's events come through the event filter, which recolours it on hover and opens the help on
 * a left click released over it or on Space or Enter. Esc is swallowed, so the window closes only
 * through OK, Enter or the close box.
 */
#include "app/About_Frm.h"

#include "data/DataLocation.h"
#include "data/DataMod.h"
#include "data/ProgramInfo.h"
#include "platform/DialogFrame.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "ui_About_Frm.h"
#include "widgets/ThemeColors.h"

#include <QDir>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMovie>

// The movie is parented to the dialog, so it is destroyed with it.
TAbout_Form::TAbout_Form(QWidget* parent)
    : QDialog(parent), ui(new Ui::TAbout_Form), FMovie(new QMovie(QStringLiteral(":/about.gif"), QByteArray(), this))
{
    ui->setupUi(this);
    DialogFrame::apply(this);
    ui->Ok_But->setIcon(QIcon(QStringLiteral(":/icons/ok.svg")));

    ui->Label2->setText(QStringLiteral("Методика оценки уровня \nразвития группы \n\"Ласпен\""));
    QFont titleFont = ui->Label2->font();
    titleFont.setPixelSize(19);
    titleFont.setBold(true);
    titleFont.setUnderline(true);
    ui->Label2->setFont(titleFont);
    ThemeColors::keepAccentText(ui->Label2);

    ui->Label1->setText(QStringLiteral("Методика: коллектив авторов «%1»").arg(ProgramInfo::Maker));

    // No mailbox of the maker's: the link opens the help's section on whom to ask.
    ui->EMailLabel->setText(ProgramInfo::ContactsTitle);
    ui->EMailLabel->setAccessibleName(QStringLiteral("Открыть раздел справки «%1»").arg(ProgramInfo::ContactsTitle));
    QFont linkFont = ui->EMailLabel->font();
    linkFont.setUnderline(true);
    ui->EMailLabel->setFont(linkFont);
    // The label starts in the normal text colour and takes the link colour only while hovered.
    setEMailColor(palette().color(QPalette::WindowText));
    ui->EMailLabel->installEventFilter(this);

    // Where the user's groups are: to back them up or move them to another computer.
    const QString dataFolder =
        QDir::toNativeSeparators(Main_DataModule ? Main_DataModule->places().dataDir : DataLocation::current().dataDir);
    ui->DataFolder_Label->setText(QStringLiteral("Папка данных:\n%1").arg(dataFolder));
    ui->DataFolder_Label->setAccessibleName(QStringLiteral("Папка данных: %1").arg(dataFolder));

    ui->RxGIFAnimator1->setMovie(FMovie);
    FMovie->start();

    connect(ui->Ok_But, &QPushButton::clicked, this, &TAbout_Form::OkButtonClick);
    ui->Ok_But->setFocus();
}

TAbout_Form::~TAbout_Form() = default;

bool TAbout_Form::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != ui->EMailLabel)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
        EMailLabelMouseMove();
        break;
    case QEvent::Leave:
        EMailLabelMouseLeave();
        break;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left button released inside the label counts, so moving off the label before
        // releasing cancels the click.
        if (mouse->button() == Qt::LeftButton && ui->EMailLabel->rect().contains(mouse->position().toPoint())) {
            EmailLabelClick();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        // The link is reachable with Tab; Space or Enter on it opens the help instead of closing the window.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            EmailLabelClick();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TAbout_Form::keyPressEvent(QKeyEvent* event)
{
    // Esc does not close this window: only OK, Enter and the close box do.
    if (!DialogFrame::swallowEscape(event))
        QDialog::keyPressEvent(event);
}

void TAbout_Form::EmailLabelClick()
{
    const QString programDir = Main_DataModule->programDir();
    // When the help cannot be opened, a notice takes its place.
    if (!Shell::open(ProgramInfo::helpAddress(programDir, ProgramInfo::ContactsSection)))
        Messages::notice(this, ProgramInfo::helpNotOpened(programDir, ProgramInfo::ContactsTitle));
}

void TAbout_Form::EMailLabelMouseMove()
{
    // The hover colour is blue adjusted to stay readable on the window's background.
    setEMailColor(ThemeColors::readableOn(Qt::blue, palette().color(QPalette::Window)));
}

void TAbout_Form::EMailLabelMouseLeave()
{
    setEMailColor(palette().color(QPalette::WindowText));
}

void TAbout_Form::setEMailColor(const QColor& color)
{
    QPalette palette = ui->EMailLabel->palette();
    // Returns early when the colour is unchanged, so repeated mouse moves do not reset the palette
    // each time.
    if (palette.color(QPalette::WindowText) == color)
        return;
    palette.setColor(QPalette::WindowText, color);
    ui->EMailLabel->setPalette(palette);
}

void TAbout_Form::OkButtonClick()
{
    accept();
}

void ExecuteAbout_Form(QWidget* parent)
{
    // Modal and on the stack: the form is destroyed once exec returns.
    TAbout_Form form(parent);
    DialogFrame::centerOnScreen(&form);
    form.exec();
}
