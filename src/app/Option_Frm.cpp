/*
 * The settings dialog: ExecuteOptions_Form builds it, fills the widgets from Settings through
 * ReadSettings, opens it on the first tab and runs it modally. Each pair of radio buttons sits in
 * a QButtonGroup whose ids are the buttons' positions, so a stored integer selects a button and
 * checkedId() gives the integer back. OK writes every key inside ErrorDisplay::run and accepts
 * only after the last write, while Cancel closes without writing. An event filter makes Enter on
 * either colour button open its palette.
 */
#include "app/Option_Frm.h"

#include "data/Settings.h"
#include "platform/DialogFrame.h"
#include "platform/ErrorDisplay.h"
#include "ui_Option_Frm.h"

#include <QButtonGroup>
#include <QIcon>
#include <QKeyEvent>
#include <QTabBar>

namespace {

// Ids are numbered from 0 in the order given, so a button's id is its position; ReadSettings and
// OK_ButClick rely on this to map a stored integer to a button (Item1 has id 1).
QButtonGroup* makeRadioGroup(QObject* owner, std::initializer_list<QAbstractButton*> items)
{
    auto* group = new QButtonGroup(owner);
    int id = 0;
    for (QAbstractButton* item : items)
        group->addButton(item, id++);
    return group;
}

// An index below 0 leaves every item clear; one beyond the last selects the last.
void selectIndex(QButtonGroup* group, int index)
{
    // Example: with two buttons last is 1, so a stored 5 gives qMin(5, 1) = 1 and Item1 is
    // checked.
    const int last = int(group->buttons().size()) - 1;
    if (index < 0) {
        // An exclusive group refuses to clear its checked item.
        group->setExclusive(false);
        for (QAbstractButton* item : group->buttons())
            item->setChecked(false);
        // Exclusivity comes back at once so later clicks still switch between the buttons.
        group->setExclusive(true);
        return;
    }
    group->button(qMin(index, last))->setChecked(true);
}

} // namespace

TOptions_Form::TOptions_Form(QWidget* parent) : QDialog(parent), ui(new Ui::TOptions_Form)
{
    ui->setupUi(this);
    DialogFrame::apply(this);
    ui->OK_But->setIcon(QIcon(QStringLiteral(":/icons/ok.svg")));
    ui->Cancel_But->setIcon(QIcon(QStringLiteral(":/icons/cancel.svg")));

    QTabBar* tabs = ui->Options_PageControl->tabBar();
    QFont tabFont = tabs->font();
    tabFont.setBold(true);
    tabs->setFont(tabFont);
    tabs->setAttribute(Qt::WA_Hover); // tabs light up under the mouse

    FResultGroup = makeRadioGroup(this, {ui->Result_RG_Item0, ui->Result_RG_Item1});
    FGraphGroup = makeRadioGroup(this, {ui->Graph_RG_Item0, ui->Graph_RG_Item1});

    // A colour button drops its palette on Enter as on Space, instead of leaving Enter to OK.
    for (QWidget* button : {ui->FirstColor_Edit, ui->SecondColor_Edit})
        button->installEventFilter(this);

    connect(ui->OK_But, &QPushButton::clicked, this, &TOptions_Form::OK_ButClick);
    connect(ui->Cancel_But, &QPushButton::clicked, this, &TOptions_Form::Cancel_ButClick);
}

TOptions_Form::~TOptions_Form() = default;

bool TOptions_Form::eventFilter(QObject* watched, QEvent* event)
{
    // Only the two colour buttons are watched; keys on every other widget go on as usual.
    if (event->type() == QEvent::KeyPress && (watched == ui->FirstColor_Edit || watched == ui->SecondColor_Edit)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked out so keypad Enter counts as Enter, while Shift, Ctrl or Alt
        // with Enter pass on to the dialog.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            static_cast<ColorButton*>(watched)->showMenu();
            // Returning true consumes the key, so the dialog's default button is not pressed as
            // well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TOptions_Form::ReadSettings()
{
    ui->FirstColor_Edit->setColorValue(Settings::read(Settings::FirstColor));
    ui->SecondColor_Edit->setColorValue(Settings::read(Settings::SecondColor));
    // A stored value out of range is handled by selectIndex: below 0 leaves both items clear,
    // above the last selects the last.
    selectIndex(FResultGroup, Settings::read(Settings::IsShowNumber));
    selectIndex(FGraphGroup, Settings::read(Settings::TypeGraph));
    // Only exactly 1 checks the box; any other stored value leaves it clear.
    ui->Expert_CheckBox->setChecked(Settings::read(Settings::IsShowExpert) == 1);
}

void TOptions_Form::OK_ButClick()
{
    // A failed write leaves the keys before it written and the dialog open.
    ErrorDisplay::run(this, [this] {
        Settings::write(Settings::FirstColor, ui->FirstColor_Edit->colorValue());
        Settings::write(Settings::SecondColor, ui->SecondColor_Edit->colorValue());
        // checkedId() is -1 when no button is checked, as after a negative stored index, and that
        // -1 is what gets written.
        Settings::write(Settings::IsShowNumber, FResultGroup->checkedId());
        Settings::write(Settings::TypeGraph, FGraphGroup->checkedId());
        Settings::write(Settings::IsShowExpert, ui->Expert_CheckBox->isChecked() ? 1 : 0);
        // accept() comes last, so a write that throws skips it and the dialog stays open.
        accept();
    });
}

void TOptions_Form::Cancel_ButClick()
{
    reject();
}

bool ExecuteOptions_Form(QWidget* parent)
{
    TOptions_Form form(parent);
    form.ReadSettings();
    // The form opens on its first tab every time, whatever tab the designed form has current.
    form.ui->Options_PageControl->setCurrentIndex(0);
    DialogFrame::centerOnScreen(&form);
    return form.exec() == QDialog::Accepted;
}
