/*
 * Dialog that runs one NetSurvey for the current group. ExecuteNetSurvey_Form gathers the members
 * from the main data module, builds the form, checks that the group can be surveyed, starts
 * listening and runs the dialog modally. The form shows the member table through
 * SurveyMembersModel, the chosen LAN address as text and as a QR code, and buttons for cards,
 * retry and finishing. The survey's signals drive the status line and the buttons. Closing or
 * Escape goes through FinishSurvey, which asks before unfinished passes are dropped and then stops
 * the server.
 */
#include "network/NetSurvey_Frm.h"

#include "data/DataMod.h"
#include "assessment/Instruction.h"
#include "network/QrCode.h"
#include "network/SurveyMembersModel.h"
#include "platform/DialogFrame.h"
#include "platform/ErrorDisplay.h"
#include "platform/Messages.h"
#include "platform/RtfReader.h"
#include "ui_NetSurvey_Frm.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QNetworkInterface>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

namespace {

const QString Caption = QStringLiteral("Опрос по сети");

// A function-local static that setNetSurveyAddressForTesting can replace before the dialog runs;
// by default the server listens on every interface.
QHostAddress& listenAddress()
{
    static QHostAddress address(QHostAddress::Any);
    return address;
}

} // namespace

// The survey has no QObject parent and is owned through the unique_ptr; it must exist before the
// model below, which is built on it.
TNetSurvey_Form::TNetSurvey_Form(Database& db, qint32 groupId, const QString& groupName, QVector<SurveyMember> members,
                                 QString instructionHtml, QWidget* parent)
    : QDialog(parent), ui(new Ui::TNetSurvey_Form),
      FSurvey(std::make_unique<NetSurvey>(db, groupId, std::move(members), std::move(instructionHtml))),
      FGroupName(groupName)
{
    ui->setupUi(this);
    DialogFrame::apply(this);
    setWindowTitle(Caption + QStringLiteral(" - ") + groupName);
    ui->Group_Label->setText(groupName);
    QFont heading = ui->Group_Label->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.4);
    ui->Group_Label->setFont(heading);
    QFont large = ui->Address_Label->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 2);
    ui->Address_Label->setFont(large);

    FModel = new SurveyMembersModel(*FSurvey, this);
    ui->Members_View->setModel(FModel);
    ui->Members_View->setAccessibleName(QStringLiteral("Члены группы и их коды"));
    ui->Members_View->verticalHeader()->hide();
    ui->Members_View->horizontalHeader()->setSectionResizeMode(SurveyMembersModel::Name, QHeaderView::Stretch);
    for (int column : {SurveyMembersModel::Code, SurveyMembersModel::State, SurveyMembersModel::Repeat})
        ui->Members_View->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);

    // With a single address the combo stays hidden, but its text is still the host used for the
    // address and the cards.
    const QStringList addresses = lanAddresses();
    ui->Address_Combo->addItems(addresses);
    ui->Interface_Label->setVisible(addresses.size() > 1);
    ui->Address_Combo->setVisible(addresses.size() > 1);

    // Choosing another interface changes only the shown address and QR code; the server keeps
    // listening on listenAddress.
    connect(ui->Address_Combo, &QComboBox::currentIndexChanged, this, [this] { showAddress(); });
    ErrorDisplay::connectCommand(ui->PrintCards_But, &QPushButton::clicked, this,
                                 &TNetSurvey_Form::PrintCards_ButClick);
    ErrorDisplay::connectCommand(ui->SaveCards_But, &QPushButton::clicked, this, &TNetSurvey_Form::SaveCards_ButClick);
    ErrorDisplay::connectCommand(ui->Retry_But, &QPushButton::clicked, this, &TNetSurvey_Form::Retry_ButClick);
    connect(ui->Finish_But, &QPushButton::clicked, this, [this] { FinishSurvey(); });
    connect(ui->Close_But, &QPushButton::clicked, this, &QWidget::close);
    connect(FSurvey.get(), &NetSurvey::sheetStored, this, &TNetSurvey_Form::sheetStored);
    connect(FSurvey.get(), &NetSurvey::storeFailed, this, &TNetSurvey_Form::storeFailed);
    connect(FSurvey.get(), &NetSurvey::participantChanged, this, [this] { updateButtons(); });
    connect(ui->Members_View->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { updateButtons(); });
    // The dialog is 820×640 at most, and smaller when the screen has less room.
    resize(DialogFrame::roomOnScreen(this).boundedTo(QSize(820, 640)));
    updateButtons();
}

TNetSurvey_Form::~TNetSurvey_Form() = default;

// Collects the IPv4 addresses of interfaces that are up, running and not loopback; IPv6 addresses
// are left out.
QStringList TNetSurvey_Form::lanAddresses()
{
    QStringList addresses;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                addresses.append(entry.ip().toString());
        }
    }
    // Without a network only this computer can take part: still enough to try the page.
    if (addresses.isEmpty())
        addresses.append(QStringLiteral("127.0.0.1"));
    return addresses;
}

// The port is read again on each start; on failure the message names the whole range tried, for
// example 8080–8099.
bool TNetSurvey_Form::start(const QHostAddress& address)
{
    const quint16 port = NetSurvey::configuredPort();
    if (!FSurvey->start(address, port)) {
        Messages::error(this, Caption,
                        QStringLiteral("Не удалось открыть порт для опроса: порты %1–%2 заняты. Укажите другой "
                                       "порт в файле Koltra.ini, раздел [Network], ключ Port.")
                            .arg(port)
                            .arg(port + NetSurvey::PortTries - 1));
        return false;
    }
    showAddress();
    updateButtons();
    return true;
}

QString TNetSurvey_Form::address() const
{
    return QStringLiteral("http://%1:%2/").arg(ui->Address_Combo->currentText()).arg(FSurvey->port());
}

// Once the survey is stopped the label says so and the QR code is cleared; while it runs the QR
// code encodes the same address as the label.
void TNetSurvey_Form::showAddress()
{
    if (!FSurvey->isRunning()) {
        ui->Address_Label->setText(QStringLiteral("Опрос завершён"));
        ui->Qr_Label->clear();
        return;
    }
    ui->Address_Label->setText(address());
    const QImage qr = QrCode::image(address(), 5);
    ui->Qr_Label->setPixmap(QPixmap::fromImage(qr));
    ui->Qr_Label->setAccessibleName(QStringLiteral("QR-код адреса ") + address());
}

// Cards need a running survey and at least one participant with a token. Retry is enabled only for
// the selected row's participant, and only when his store has failed.
void TNetSurvey_Form::updateButtons()
{
    const bool running = FSurvey->isRunning();
    const bool anyCode = std::any_of(FSurvey->participants().cbegin(), FSurvey->participants().cend(),
                                     [](const NetSurvey::Participant& p) { return !p.token.isEmpty(); });
    ui->PrintCards_But->setEnabled(running && anyCode);
    ui->SaveCards_But->setEnabled(running && anyCode);
    ui->Finish_But->setEnabled(running);
    const QModelIndex current = ui->Members_View->currentIndex();
    const NetSurvey::Participant* person =
        current.isValid() ? FSurvey->participant(FModel->menIdAt(current.row())) : nullptr;
    ui->Retry_But->setEnabled(running && person && person->state == NetSurvey::State::StoreFailed);
}

// A card is made for each participant who holds a token and is not yet stored, with the printable
// form of his short code and a personal link built on the host chosen in the combo.
QVector<SurveyCard> TNetSurvey_Form::cards() const
{
    QVector<SurveyCard> result;
    const QString host = ui->Address_Combo->currentText();
    for (const NetSurvey::Participant& person : FSurvey->participants()) {
        if (!person.token.isEmpty() && person.state != NetSurvey::State::Stored)
            result.append({person.fio, address(), SurveyCodes::printable(person.shortCode),
                           FSurvey->personalLink(host, person.menId)});
    }
    return result;
}

bool TNetSurvey_Form::saveCards(const QString& path)
{
    // On a failed write the error is shown here, and the caller learns of it only through the
    // result.
    if (!SurveyCards::writePdf(path, cards())) {
        Messages::error(this, Caption,
                        QStringLiteral("Не удалось записать файл \"%1\".").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return true;
}

void TNetSurvey_Form::SaveCards_ButClick()
{
    // Proposes a PDF named after the group in the user's documents folder; a cancelled dialog
    // gives an empty path and nothing is written.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить карточки в PDF"),
                                     QDir(folder).filePath(QStringLiteral("Карточки - %1.pdf").arg(FGroupName)),
                                     QStringLiteral("Документ PDF (*.pdf)"));
    if (!path.isEmpty())
        saveCards(path);
}

void TNetSurvey_Form::PrintCards_ButClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Карточки опроса - ") + FGroupName);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        SurveyCards::paint(printer, cards());
}

void TNetSurvey_Form::Retry_ButClick()
{
    const QModelIndex current = ui->Members_View->currentIndex();
    // The status line is cleared only when the store succeeds; a new failure sets it again through
    // storeFailed.
    if (current.isValid() && FSurvey->retryStore(FModel->menIdAt(current.row())))
        ui->Status_Label->clear();
}

void TNetSurvey_Form::sheetStored(qint32 menId)
{
    // Refreshes Men_Query on Men_ID only when the data module exists and the query is open;
    // ErrorDisplay::run shows a failed refresh on this dialog.
    ui->Status_Label->clear();
    // The main window's lists show who has rated.
    if (Main_DataModule && Main_DataModule->Men_Query.isOpen())
        ErrorDisplay::run(this, [] { Main_DataModule->Men_Query.refresh(QStringLiteral("Men_ID")); });
    Q_UNUSED(menId);
}

void TNetSurvey_Form::storeFailed(qint32 menId, const QString& message)
{
    const NetSurvey::Participant* person = FSurvey->participant(menId);
    // The participant's name is left empty if his id is not found.
    ui->Status_Label->setText(QStringLiteral("Не удалось записать ответы: %1. %2\nОтветы сохранены в программе: "
                                             "выберите участника и нажмите «Записать ещё раз».")
                                  .arg(person ? person->fio : QString(), message));
}

bool TNetSurvey_Form::FinishSurvey()
{
    // Returns true once stopped, so a second close after finishing goes through without asking
    // again.
    if (!FSurvey->isRunning())
        return true;
    // Only Answering and StoreFailed passes lead to a question, and its default answer is no;
    // participants who have not started are dropped without asking.
    QStringList running;
    for (const NetSurvey::Participant& person : FSurvey->participants()) {
        if (person.state == NetSurvey::State::Answering || person.state == NetSurvey::State::StoreFailed)
            running.append(person.fio);
    }
    if (!running.isEmpty() &&
        !Messages::questionDefaultNo(this, Caption,
                                     QStringLiteral("Оценивание не закончили:\n%1\n\nЗавершить опрос? Их ответы не "
                                                    "будут сохранены.")
                                         .arg(running.join(QLatin1Char('\n')))))
        return false;
    // stop() reports the same set again, and those names go into the status line.
    const QStringList unfinished = FSurvey->stop();
    ui->Status_Label->setText(
        unfinished.isEmpty()
            ? QStringLiteral("Опрос завершён.")
            : QStringLiteral("Опрос завершён. Не сохранены ответы: %1.").arg(unfinished.join(QStringLiteral(", "))));
    showAddress();
    updateButtons();
    return true;
}

void TNetSurvey_Form::closeEvent(QCloseEvent* event)
{
    // Declining the question leaves the dialog open and the survey running.
    if (!FinishSurvey()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TNetSurvey_Form::reject()
{
    // Escape goes through the same question as closing the window.
    if (FinishSurvey())
        QDialog::reject();
}

bool ExecuteNetSurvey_Form(QWidget* parent)
{
    // Whether a member has a sheet comes from the database through loadMembers, while the list and
    // its order come from Men_Query as the main window shows it.
    TMain_DataModule& dm = *Main_DataModule;
    const qint32 groupId = qint32(dm.Group_Query.asInteger(QStringLiteral("Group_ID")));
    QSet<qint32> rated;
    for (const SurveyMember& member : NetSurvey::loadMembers(dm.Main_Database, groupId)) {
        if (member.hasSheet)
            rated.insert(member.menId);
    }
    // The members in the order of the main window's list, as the desktop pass takes them.
    QVector<SurveyMember> members;
    {
        // The walk runs inside this block, so WalkGuard ends right after the loop.
        WalkGuard walk(dm.Men_Query);
        for (dm.Men_Query.first(); !dm.Men_Query.eof(); dm.Men_Query.next()) {
            const qint32 menId = qint32(dm.Men_Query.asInteger(QStringLiteral("Men_ID")));
            members.append({menId, dm.Men_Query.asString(QStringLiteral("FIO")),
                            dm.Men_Query.asBoolean(QStringLiteral("IsMember")), rated.contains(menId)});
        }
    }
    // The instruction file is read from the program directory and turned from RTF into HTML before
    // the survey gets it.
    TNetSurvey_Form form(dm.Main_Database, groupId, dm.Group_Query.asString(QStringLiteral("Group_Name")),
                         std::move(members), RtfReader::toHtml(Instruction::read(Instruction::path(dm.programDir()))),
                         parent);
    // The form is built before this check, but nothing listens yet, so returning here opens no
    // port.
    if (!form.survey().canSurvey()) {
        Messages::notice(parent, QStringLiteral("Опрос по сети возможен в группе, где не меньше двух членов и есть "
                                                "хотя бы один участник."));
        return false;
    }
    // start() has already shown the error when no port was free.
    if (!form.start(listenAddress()))
        return false;
    // Runs modally until the survey is finished and the dialog closed; true means the survey did
    // run.
    form.exec();
    return true;
}

void setNetSurveyAddressForTesting(const QHostAddress& address)
{
    // Only affects dialogs opened afterwards, since start() reads the address each time.
    listenAddress() = address;
}
