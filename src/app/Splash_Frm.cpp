#include "app/Splash_Frm.h"

#include "data/ProgramInfo.h"
#include "platform/DialogFrame.h"
#include "ui_Splash_Frm.h"
#include "widgets/ThemeColors.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QThread>
#include <QWindow>

TSplash_Form::TSplash_Form(QWidget* parent) : QWidget(parent), ui(new Ui::TSplash_Form)
{
    ui->setupUi(this);
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(ProgramInfo::Title);
    ui->Image1->setPixmap(QIcon(QStringLiteral(":/emblem.svg")).pixmap(QSize(81, 73)));

    QFont title = ui->StaticText1->font();
    title.setPixelSize(16);
    title.setBold(true);
    title.setUnderline(true);
    ui->StaticText1->setFont(title);
    ThemeColors::keepAccentText(ui->StaticText1);
    ui->StaticText1->setText(ProgramInfo::Title);

    QFont small(QStringLiteral("Arial"));
    small.setPixelSize(9);
    ui->StaticText2->setFont(small);
    ui->StaticText2->setText(ProgramInfo::MakerLine);
    setFixedSize(264, 255);
}

TSplash_Form::~TSplash_Form() = default;

void TSplash_Form::showNow()
{
    DialogFrame::centerOnScreen(this, size());
    show();
    raise();
    // The window system maps the window and asks for its picture only some round trips later (through the window
    // manager, if there is one), and start-up then blocks on the store: wait here until the window has been painted
    // on the screen, for a short while at the most.
    const QDeadlineTimer deadline(500);
    while (!(FPainted && windowHandle() && windowHandle()->isExposed()) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(2);
    }
    repaint();
    QGuiApplication::sync(); // the picture has reached the display before the store is touched
}

void TSplash_Form::paintEvent(QPaintEvent* event)
{
    FPainted = true;
    QWidget::paintEvent(event);
}

bool TSplash_Form::wasPainted() const
{
    return FPainted;
}

void TSplash_Form::stepIt()
{
    ui->Splash_ProgressBar->setValue(ui->Splash_ProgressBar->value() + 1);
    ui->Splash_ProgressBar->repaint();
}

int TSplash_Form::progress() const
{
    return ui->Splash_ProgressBar->value();
}
