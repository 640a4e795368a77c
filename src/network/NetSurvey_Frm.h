#pragma once

#include "network/NetSurvey.h"
#include "network/SurveyCards.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TNetSurvey_Form;
}
class SurveyMembersModel;

// "Опрос по сети" of one group: the address to open, large and as a QR code, the members with their codes and the
// live state of each pass, the slips to hand out, and the end of the survey. The server listens only while this
// window is open.
class TNetSurvey_Form : public QDialog
{
    Q_OBJECT
public:
    TNetSurvey_Form(Database& db, qint32 groupId, const QString& groupName, QVector<SurveyMember> members,
                    QString instructionHtml, QWidget* parent = nullptr);
    ~TNetSurvey_Form() override;

    NetSurvey& survey() { return *FSurvey; }
    // Listens on every address at the port of Koltra.ini (or the next free one); false, with the user told, when
    // no port could be opened. A test passes the loopback.
    bool start(const QHostAddress& address = QHostAddress::Any);
    // The addresses of this computer that phones can reach, the first one shown.
    static QStringList lanAddresses();
    QString address() const;
    QVector<SurveyCard> cards() const;
    bool saveCards(const QString& path);

    // Ends the survey; while passes are unfinished it asks first and lists them. False when the user said No.
    bool FinishSurvey();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void showAddress();
    void updateButtons();
    void PrintCards_ButClick();
    void SaveCards_ButClick();
    void Retry_ButClick();
    void sheetStored(qint32 menId);
    void storeFailed(qint32 menId, const QString& message);

    std::unique_ptr<Ui::TNetSurvey_Form> ui;
    std::unique_ptr<NetSurvey> FSurvey;
    SurveyMembersModel* FModel = nullptr;
    QString FGroupName;
};

// Opens the survey window for the group selected in the main window, with its members in the list's order. False
// when the survey could not start (the user has been told why).
bool ExecuteNetSurvey_Form(QWidget* parent);
// Where ExecuteNetSurvey_Form listens: every address, or the loopback for a test.
void setNetSurveyAddressForTesting(const QHostAddress& address);
