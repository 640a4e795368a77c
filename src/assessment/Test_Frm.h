#pragma once

#include "assessment/PairwisePass.h"

#include <QDialog>

#include <memory>
#include <optional>

class QPushButton;

namespace Ui {
class TTest_Form;
}

// The paired-comparison window: shows the pairs of a pass one by one and takes the rater's answers from the buttons
// or the keys "+"/"=", "0", "-" and Esc; between the two criteria a notice says that the second begins. It covers
// the screen, the pair growing with it. A finished pass is stored when the window closes; closing earlier asks
// whether to abandon it.
class TTest_Form : public QDialog
{
    Q_OBJECT
public:
    explicit TTest_Form(QWidget* parent = nullptr);
    ~TTest_Form() override;

    const PairwisePass* pass() const { return FPass ? &*FPass : nullptr; }

public slots:
    // Every way out (the close box, Alt+F4) goes through the close handler.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LoadMen();
    void Above_ButClick(int tag);
    void Back_ButClick();
    bool FormKeyPress(QKeyEvent* event);
    bool FormClose();
    void Finish();
    bool Store();
    void showPair();
    void announcePair();
    void showNotice();
    bool noticeShown() const;
    void Continue_ButClick();
    void press(QPushButton* button);
    void applyScale(double scale);
    void scaleToWindow();

    std::unique_ptr<Ui::TTest_Form> ui;
    qint32 FGroup_ID = 0;
    qint32 FTest_ID = 0;
    std::optional<PairwisePass> FPass;
    bool FKeyPreview = true;
    bool FClosing = false;
    QPushButton* FPressed = nullptr;
    double FScale = 0;
    QSize FDesignPair; // the pair with its buttons at the design size

    friend void ExecuteTest_Form(qint32 Group_ID, qint32 Men_ID, QWidget* parent);
};

// Runs a pass of the member Men_ID of the group over all members of the main window's member list, in its order.
// On return the window is gone; a finished pass is in TEST.
void ExecuteTest_Form(qint32 Group_ID, qint32 Men_ID, QWidget* parent = nullptr);

// A pass needs two members at least; for fewer the user is told and nothing starts. True when a pass can start.
bool checkPassMembers(int memberCount, QWidget* parent);
