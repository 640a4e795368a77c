#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TInstr_Form;
}

// The instruction a rater reads before the paired comparison. It only closes: the button, Enter and the close box
// all lead on to the assessment, and Esc does nothing, since there is nothing to cancel here.
class TInstr_Form : public QDialog
{
    Q_OBJECT
public:
    explicit TInstr_Form(QWidget* parent = nullptr);
    ~TInstr_Form() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void BeginTest_ButClick();

    std::unique_ptr<Ui::TInstr_Form> ui;

    friend void ExecuteInstr_Form(QWidget* parent);
};

// Shows Instruct.rtf of the program folder modally. A file that is missing or cannot be read throws
// std::runtime_error with its path in the (UTF-8) message, and no window is shown.
void ExecuteInstr_Form(QWidget* parent = nullptr);
