#include "assessment/Test_Frm.h"

#include "app/DataMod.h"
#include "assessment/ScoreRecords.h"
#include "platform/DialogFrame.h"
#include "platform/ErrorDisplay.h"
#include "platform/Messages.h"
#include "widgets/DesignScale.h"
#include "ui_Test_Frm.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QScreen>

namespace {
const QString DesignCaption = QStringLiteral("Оценивание");
const QSize DesignSize(592, 158);
constexpr int NameBoxWidth = 345;
constexpr int NameBoxHeight = 23;
constexpr int AnswerButtonWidth = 97;
constexpr int BackButtonWidth = 105;
constexpr int ButtonHeight = 33;

QFont serifFont(int pointSize)
{
    QFont font(QStringLiteral("Times New Roman"), pointSize, QFont::Bold);
    font.setStyleHint(QFont::Serif);
    return font;
}
} // namespace

TTest_Form::TTest_Form(QWidget* parent) : QDialog(parent), ui(new Ui::TTest_Form)
{
    ui->setupUi(this);
    DialogFrame::apply(this);
    ui->TypeEstimate_Label->setFont(serifFont(14));
    // Room for either criterion, so that the names do not move when it changes.
    const QFontMetrics criterionMetrics(ui->TypeEstimate_Label->font());
    ui->TypeEstimate_Label->setMinimumWidth(
        qMax(criterionMetrics.horizontalAdvance(PairwisePass::criterionCaption(PairwisePass::Abilities)),
             criterionMetrics.horizontalAdvance(PairwisePass::criterionCaption(PairwisePass::Morals))));
    for (QLabel* box : {ui->FirstMen_StaticText, ui->SecondMen_StaticText}) {
        box->setFont(serifFont(12));
        QPalette palette = box->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
        box->setPalette(palette);
    }
    ui->Label3->setFont(serifFont(12));
    ui->Above_But->setIcon(QIcon(QStringLiteral(":/icons/above.svg")));
    ui->Lower_But->setIcon(QIcon(QStringLiteral(":/icons/lower.svg")));

    const QFont& base = font();
    for (QPushButton* button : {ui->Above_But, ui->Equal_But, ui->Lower_But})
        button->setMinimumSize(DesignScale::scaled(QSize(AnswerButtonWidth, ButtonHeight), base));
    ui->Back_But->setMinimumSize(DesignScale::scaled(QSize(BackButtonWidth, ButtonHeight), base));
    for (QPushButton* button : {ui->Above_But, ui->Equal_But, ui->Lower_But, ui->Back_But})
        button->setMinimumWidth(qMax(button->minimumWidth(), button->sizeHint().width()));

    connect(ui->Above_But, &QPushButton::clicked, this, [this] { Above_ButClick(PairwisePass::Above); });
    connect(ui->Equal_But, &QPushButton::clicked, this, [this] { Above_ButClick(PairwisePass::Equal); });
    connect(ui->Lower_But, &QPushButton::clicked, this, [this] { Above_ButClick(PairwisePass::Lower); });
    connect(ui->Back_But, &QPushButton::clicked, this, [this] { Back_ButClick(); });

    // The window sees every key before the focused button.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

TTest_Form::~TTest_Form() = default;

void TTest_Form::LoadMen()
{
    Dataset& men = Main_DataModule->Men_Query;
    TMen list(2);
    {
        WalkGuard walk(men);
        list[0].reserve(men.recordCount());
        list[1].reserve(men.recordCount());
        for (men.first(); !men.eof(); men.next()) {
            list[0].append(QString::number(men.asInteger(QStringLiteral("Men_ID"))));
            list[1].append(men.asString(QStringLiteral("FIO")));
        }
    }
    FPass.emplace(std::move(list));
}

// The name boxes take the longest name of the pass, so that no name is cut, within the screen's width.
void TTest_Form::fitNames()
{
    const QFontMetrics metrics(ui->FirstMen_StaticText->font());
    int widest = 0;
    for (const QString& name : FPass->men()[1])
        widest = qMax(widest, metrics.horizontalAdvance(name));
    const int margins = 2 * ui->FirstMen_StaticText->frameWidth() + metrics.averageCharWidth() * 2;
    int width = qMax(DesignScale::scaled(NameBoxWidth, font()), widest + margins);
    if (const QScreen* screen = this->screen())
        width = qMin(width, screen->availableGeometry().width() * 3 / 4);
    const int height = qMax(DesignScale::scaled(NameBoxHeight, font()), metrics.height() + 6);
    for (QLabel* box : {ui->FirstMen_StaticText, ui->SecondMen_StaticText})
        box->setMinimumSize(width, height);
}

void TTest_Form::showPair()
{
    const PairwisePass& pass = *FPass;
    ui->TypeEstimate_Label->setText(PairwisePass::criterionCaption(pass.criterion()));
    ui->FirstMen_StaticText->setText(pass.name(pass.first()));
    ui->SecondMen_StaticText->setText(pass.name(pass.second()));
    ui->Progress_Label->setText(QStringLiteral("Пара %1 из %2").arg(pass.pairNumber()).arg(pass.pairCount()));
    ui->Back_But->setEnabled(pass.canGoBack());
}

void TTest_Form::Above_ButClick(int tag)
{
    if (!FPass->answer(tag))
        return;
    if (FPass->finished()) {
        Finish();
        return;
    }
    showPair();
}

void TTest_Form::Back_ButClick()
{
    // At the first pair Back only disables itself.
    FPass->back();
    QWidget* focus = focusWidget();
    showPair();
    // A disabled button cannot keep the focus; it passes to the first answer.
    if (focus == ui->Back_But && !ui->Back_But->isEnabled())
        ui->Above_But->setFocus();
}

void TTest_Form::press(QPushButton* button)
{
    button->setFocus();
    button->setDown(true);
    button->repaint(); // drawn pressed before the answer is taken
    FPressed = button;
}

bool TTest_Form::FormKeyPress(QKeyEvent* event)
{
    if (!FKeyPreview)
        return false;
    const QString text = event->text();
    QPushButton* button = nullptr;
    int tag = -1;
    if (text == QLatin1String("+") || text == QLatin1String("=")) {
        button = ui->Above_But;
        tag = PairwisePass::Above;
    } else if (text == QLatin1String("-")) {
        button = ui->Lower_But;
        tag = PairwisePass::Lower;
    } else if (text == QLatin1String("0")) {
        button = ui->Equal_But;
        tag = PairwisePass::Equal;
    } else if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat() && ui->Back_But->isEnabled()) {
            press(ui->Back_But);
            Back_ButClick();
        }
        return true;
    } else {
        return false;
    }
    // A key held down answers once: each answer takes a press of its own.
    if (!event->isAutoRepeat()) {
        press(button);
        Above_ButClick(tag);
    }
    return true;
}

bool TTest_Form::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        if (FormKeyPress(static_cast<QKeyEvent*>(event)))
            return true;
    } else if (event->type() == QEvent::KeyRelease && FPressed) {
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            FPressed->setDown(false);
            FPressed = nullptr;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TTest_Form::keyPressEvent(QKeyEvent* event)
{
    // Esc steps back (above); it never closes the window.
    if (!DialogFrame::swallowEscape(event))
        QDialog::keyPressEvent(event);
}

void TTest_Form::Finish()
{
    FKeyPreview = false;
    if (FPressed) {
        FPressed->setDown(false);
        FPressed = nullptr;
    }
    Messages::notice(this, QStringLiteral("Тестирование закончено"));
    close();
}

bool TTest_Form::Store()
{
    // A finished pass is twenty minutes of a pupil's work: when the store fails, the user may try again.
    for (;;) {
        const ErrorDisplay::Outcome outcome = ErrorDisplay::attempt(this, [this] {
            ScoreRecords::replaceSheet(Main_DataModule->Main_Database, FGroup_ID, FTest_ID, FPass->scores());
        });
        if (outcome != ErrorDisplay::Outcome::Failed)
            return true; // stored, or the group or the rater is gone and there is nowhere to store it
        if (!Messages::question(this, QStringLiteral("Сохранение результатов"),
                                QStringLiteral("Результаты тестирования не сохранены. Повторить сохранение?")))
            return true;
    }
}

bool TTest_Form::FormClose()
{
    if (FPass->finished())
        return Store();
    return Messages::question(
        this, QStringLiteral("Подтверждение окончания тестирования"),
        QStringLiteral("Тестирование еще не завершено. Прервать тестирование и не сохранять результаты тестирования?"));
}

void TTest_Form::closeEvent(QCloseEvent* event)
{
    if (FClosing || !FPass) {
        QDialog::closeEvent(event);
        return;
    }
    QWidget* focus = focusWidget();
    if (!FormClose()) {
        event->ignore();
        if (focus)
            focus->setFocus();
        return;
    }
    event->accept();
    FClosing = true;
    done(FPass->finished() ? Accepted : Rejected);
}

void TTest_Form::reject()
{
    if (FClosing)
        QDialog::reject();
    else
        close();
}

bool checkPassMembers(int memberCount, QWidget* parent)
{
    if (memberCount >= 2)
        return true;
    Messages::notice(parent, QStringLiteral("Для оценивания в группе должно быть не меньше двух человек: "
                                            "каждый сравнивается с каждым. Добавьте членов группы."));
    return false;
}

void ExecuteTest_Form(qint32 Group_ID, qint32 Men_ID, QWidget* parent)
{
    // The table of score rows is closed when the window has gone, whatever the way.
    CloseOnExit closeScores(Main_DataModule->ListTest_Table);
    if (!checkPassMembers(Main_DataModule->Men_Query.recordCount(), parent))
        return;
    TTest_Form form(parent);
    form.FGroup_ID = Group_ID;
    form.FTest_ID = Men_ID;
    form.setWindowTitle(DesignCaption + QStringLiteral(" - ") +
                        Main_DataModule->Men_Query.asString(QStringLiteral("FIO")));
    form.LoadMen();
    form.fitNames();
    form.showPair();
    form.ui->Above_But->setFocus();
    form.resize(form.sizeHint().expandedTo(DesignScale::scaled(DesignSize, form.font())));
    DialogFrame::centerOnScreen(&form);
    form.exec();
}
