#include "assessment/Test_Frm.h"

#include "data/DataMod.h"
#include "assessment/ScoreRecords.h"
#include "platform/DialogFrame.h"
#include "platform/ErrorDisplay.h"
#include "platform/Messages.h"
#include "widgets/DesignScale.h"
#include "widgets/ScreenReader.h"
#include "widgets/ThemeColors.h"
#include "ui_Test_Frm.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>

namespace {
const QString DesignCaption = QStringLiteral("Оценивание");
const QSize DesignSize(592, 158);
constexpr int NameBoxWidth = 345;
constexpr int NameBoxHeight = 23;
constexpr int AnswerButtonWidth = 97;
constexpr int BackButtonWidth = 105;
constexpr int ButtonHeight = 33;

// The pair's design sizes grow with the window up to this factor.
constexpr double LargestScale = 4.0;

QFont serifFont(double pointSize)
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(pointSize);
    font.setBold(true);
    font.setStyleHint(QFont::Serif);
    return font;
}
} // namespace

TTest_Form::TTest_Form(QWidget* parent) : QDialog(parent), ui(new Ui::TTest_Form)
{
    ui->setupUi(this);
    DialogFrame::apply(this);
    for (QLabel* box : {ui->FirstMen_StaticText, ui->SecondMen_StaticText})
        ThemeColors::keepAccentText(box);
    ui->Above_But->setIcon(QIcon(QStringLiteral(":/icons/above.svg")));
    ui->Lower_But->setIcon(QIcon(QStringLiteral(":/icons/lower.svg")));
    ui->noticeLayout->setAlignment(ui->Notice_Label, Qt::AlignHCenter);
    // The notice's button is the window's default: hidden on the pair page, so that there Enter presses the focused
    // answer only, and no answer is drawn as the default while a message is up.
    ui->Continue_But->setDefault(true);
    // The window's own size follows the screen, not its contents (see scaleToWindow).
    layout()->setSizeConstraint(QLayout::SetNoConstraint);

    connect(ui->Above_But, &QPushButton::clicked, this, [this] { Above_ButClick(PairwisePass::Above); });
    connect(ui->Equal_But, &QPushButton::clicked, this, [this] { Above_ButClick(PairwisePass::Equal); });
    connect(ui->Lower_But, &QPushButton::clicked, this, [this] { Above_ButClick(PairwisePass::Lower); });
    connect(ui->Back_But, &QPushButton::clicked, this, [this] { Back_ButClick(); });
    connect(ui->Continue_But, &QPushButton::clicked, this, [this] { Continue_ButClick(); });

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

// The pair at `scale` times its design size. The name boxes take the longest name of the pass, so that no name is
// cut, within the screen's width.
void TTest_Form::applyScale(double scale)
{
    FScale = scale;
    ui->TypeEstimate_Label->setFont(serifFont(14 * scale));
    for (QLabel* label : {ui->FirstMen_StaticText, ui->SecondMen_StaticText, ui->Label3})
        label->setFont(serifFont(12 * scale));
    ui->Notice_Label->setFont(serifFont(14 * scale));
    QFont buttonFont = font();
    buttonFont.setPointSizeF(buttonFont.pointSizeF() * scale);
    ui->Progress_Label->setFont(buttonFont);
    buttonFont.setBold(true);
    const QFont& base = font();
    const auto sizeButton = [&](QPushButton* button, int designWidth) {
        button->setFont(buttonFont);
        button->setIconSize(QSize(16, 16) * scale);
        button->setMinimumSize(DesignScale::scaled(QSize(designWidth, ButtonHeight), base) * scale);
        button->setMinimumWidth(qMax(button->minimumWidth(), button->sizeHint().width()));
    };
    for (QPushButton* button : {ui->Above_But, ui->Equal_But, ui->Lower_But, ui->Continue_But})
        sizeButton(button, AnswerButtonWidth);
    sizeButton(ui->Back_But, BackButtonWidth);

    // Room for either criterion, so that the names do not move when it changes.
    const QFontMetrics criterionMetrics(ui->TypeEstimate_Label->font());
    ui->TypeEstimate_Label->setMinimumWidth(
        qMax(criterionMetrics.horizontalAdvance(PairwisePass::criterionCaption(PairwisePass::Abilities)),
             criterionMetrics.horizontalAdvance(PairwisePass::criterionCaption(PairwisePass::Morals))));
    const QFontMetrics metrics(ui->FirstMen_StaticText->font());
    int widest = 0;
    for (const QString& name : FPass->men()[1])
        widest = qMax(widest, metrics.horizontalAdvance(name));
    const int margins = 2 * ui->FirstMen_StaticText->frameWidth() + metrics.averageCharWidth() * 2;
    int width = qMax(int(DesignScale::scaled(NameBoxWidth, base) * scale), widest + margins);
    if (const QScreen* screen = this->screen())
        width = qMin(width, screen->availableGeometry().width() * 3 / 4);
    const int height = qMax(int(DesignScale::scaled(NameBoxHeight, base) * scale), metrics.height() + 6);
    for (QLabel* box : {ui->FirstMen_StaticText, ui->SecondMen_StaticText})
        box->setMinimumSize(width, height);
    // A nested layout keeps its measure until the event loop comes round: the pair is measured now.
    ui->pairLayout->invalidate();
    // The notice reads as two even lines within the window, its button a line below it.
    const QFontMetrics noticeMetrics(ui->Notice_Label->font());
    ui->Notice_Label->setFixedWidth(
        qMin(this->width() * 9 / 10, noticeMetrics.horizontalAdvance(ui->Notice_Label->text()) * 3 / 5));
    ui->noticeLayout->setSpacing(noticeMetrics.height());
    layout()->activate();
}

// A rater faces the screen for a long while: the pair grows with the window until it takes, with its longest name,
// about four fifths of the window's width or, with its buttons, about two thirds of its height.
void TTest_Form::scaleToWindow()
{
    if (!FPass || FDesignPair.isEmpty())
        return;
    const double across = 0.8 * width() / FDesignPair.width();
    const double down = 0.66 * height() / FDesignPair.height();
    const double scale = qBound(1.0, qMin(across, down), LargestScale);
    if (qAbs(scale - FScale) <= 0.01)
        return;
    applyScale(scale);
}

void TTest_Form::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    scaleToWindow();
}

void TTest_Form::showPair()
{
    ui->Pages->setCurrentWidget(ui->Pair_Page);
    const PairwisePass& pass = *FPass;
    ui->TypeEstimate_Label->setText(PairwisePass::criterionCaption(pass.criterion()));
    ui->FirstMen_StaticText->setText(pass.name(pass.first()));
    ui->SecondMen_StaticText->setText(pass.name(pass.second()));
    ui->Progress_Label->setText(QStringLiteral("Пара %1 из %2").arg(pass.pairNumber()).arg(pass.pairCount()));
    ui->Back_But->setEnabled(pass.canGoBack());
    // A screen reader hears the pair with the focused button.
    const QString pair =
        QStringLiteral("%1: %2 или %3, пара %4 из %5")
            .arg(PairwisePass::criterionCaption(pass.criterion()), pass.name(pass.first()), pass.name(pass.second()))
            .arg(pass.pairNumber())
            .arg(pass.pairCount());
    for (QPushButton* button : {ui->Above_But, ui->Equal_But, ui->Lower_But, ui->Back_But})
        button->setAccessibleDescription(pair);
}

// The labels change while the focus stays on the answer: a screen reader is told once for each new pair that the
// focused button's description (the pair) changed. Qt 6.4 has no announcement of its own. Where the focus itself
// moves to a button, the focus notice reads the new pair already.
void TTest_Form::announcePair()
{
    QWidget* focus = focusWidget();
    if (focus != ui->Above_But && focus != ui->Equal_But && focus != ui->Lower_But && focus != ui->Back_But)
        return;
    QAccessibleEvent changed(focus, QAccessible::DescriptionChanged);
    ScreenReader::notify(&changed);
}

void TTest_Form::Above_ButClick(int tag)
{
    const int criterion = FPass->criterion();
    if (!FPass->answer(tag))
        return;
    if (FPass->finished()) {
        Finish();
        return;
    }
    if (FPass->criterion() != criterion) {
        showNotice();
        return;
    }
    showPair();
    announcePair();
}

// The switch to the second criterion is said in so many words: a changed label alone goes unnoticed by a rater
// whose eyes are on the names.
void TTest_Form::showNotice()
{
    ui->Pages->setCurrentWidget(ui->Notice_Page);
    ui->Continue_But->setFocus();
}

bool TTest_Form::noticeShown() const
{
    return ui->Pages->currentWidget() == ui->Notice_Page;
}

void TTest_Form::Continue_ButClick()
{
    showPair();
    ui->Above_But->setFocus();
}

// Back from the first pair of the second criterion goes straight to the last pair of the first: the notice
// announces the way forward, and answering that pair again shows it once more.
void TTest_Form::Back_ButClick()
{
    // At the first pair Back only disables itself.
    FPass->back();
    QWidget* focus = focusWidget();
    showPair();
    // A disabled button cannot keep the focus; it passes to the first answer.
    if (focus == ui->Back_But && !ui->Back_But->isEnabled())
        ui->Above_But->setFocus();
    else
        announcePair();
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
        if (noticeShown() && !event->isAutoRepeat()) {
            // From the notice back to the last pair of the first criterion, as from the pair after it.
            ui->Pages->setCurrentWidget(ui->Pair_Page);
            press(ui->Back_But);
            Back_ButClick();
        } else if (!event->isAutoRepeat() && ui->Back_But->isEnabled()) {
            press(ui->Back_But);
            Back_ButClick();
        }
        return true;
    } else {
        // Enter and Space press the focused button; held down, they too answer once.
        const int key = event->key();
        return event->isAutoRepeat() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space);
    }
    // The notice hides the pair: an answer now would go to a pair the rater has not seen.
    if (noticeShown())
        return true;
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
            ScoreRecords::replaceSheet(Main_DataModule->Main_Database, FGroup_ID, FTest_ID, FPass->scores(),
                                       FPass->pairAnswers());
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
    return Messages::questionDefaultNo(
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
    form.applyScale(1.0);
    form.FDesignPair = form.ui->Pair_Box->sizeHint();
    form.showPair();
    form.ui->Above_But->setFocus();
    // The design size is the least, and the size the window takes when it is restored from covering the screen.
    form.setMinimumSize(form.layout()->totalMinimumSize());
    form.resize(form.layout()->totalSizeHint().expandedTo(DesignScale::scaled(DesignSize, form.font())));
    DialogFrame::centerOnScreen(&form);
    // While a rater works the window covers the screen: no other window, and no other member's data, shows beside it.
    form.setWindowState(Qt::WindowMaximized);
    form.exec();
}
