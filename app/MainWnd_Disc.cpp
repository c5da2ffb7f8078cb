// drives_ and the track list: the drive menu, the start drive, reading a disc into the list, disc arrival
// and removal, and the readiness check of the commands that work on ticked tracks.
#include "AppMessage.h"
#include "Base.h"
#include "DiscNotices.h"
#include "MainWnd.h"
#include "TagSettings.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>

#include <algorithm>
#include <memory>

namespace {

const QString kNoDrive
    = QStringLiteral("There is no any CDROMs! Please check it and make sure it's working. ");
const QString kTocUnreadable = QStringLiteral(
    "Can not read TOC from your CDROM! Please check your CDROM and make sure the CD is inserted. ");
const QString kNoDisc = QStringLiteral("Please insert your audio CD then click this button. ");
const QString kNothingTicked
    = QStringLiteral("Please select the music you want to process, then click this button. ");

struct TocRelease {
    void operator()(DiscToc* toc) const { VLRDLL_FreeTOC(toc); }
};
using TocPtr = std::unique_ptr<DiscToc, TocRelease>;

// The first character of a drive item's hint, 0 when it has none.
char HintLetter(const QAction* item)
{
    const QString hint = item->statusTip();
    return hint.isEmpty() ? 0 : hint.at(0).toLatin1();
}

// Whether a filled list starts a titles lookup: unless "CheckNewVersion" is stored as 0.
bool TitlesLookupAllowed()
{
    int32_t value = 0;
    try {
        return !ReadNumber(value, "CheckNewVersion") || value != 0;
    } catch (const ERegistryException&) {
        // A text under that name: start-up has shown that fault already; look nothing up.
        return false;
    }
}

} // namespace

void TfmMainWnd::DiscFormCreate()
{
    InstallKnobHandlers();
    driveCount_ = static_cast<uint32_t>(std::max(0, VLRDLL_GetCDROMs(drives_)));
    if (driveCount_ > sizeof drives_)
        driveCount_ = sizeof drives_;
    currentDrive_ = 0;
    RestoreEngineOptions();
    // Disc changes are followed from the start, drives or not (a notice for an unknown drive is harmless).
    StartDiscNotices();
    if (driveCount_ == 0) {
        vellora::ShowBox(this, kNoDrive, vellora::BoxIcon::Error);
        return;
    }
    for (uint32_t i = 0; i < driveCount_; ++i)
        AddDriveItem(drives_[i]);
    PlayerFormCreate();
    if (const char letter = FindStartDrive())
        SelectDrive(letter);
}

void TfmMainWnd::AddDriveItem(char letter)
{
    const QString name = QString(QLatin1Char(letter)) + QLatin1Char(':');
    QAction* item = SelectCDROM1->addAction(name);
    item->setParent(this); // owned by the window, like the menus
    item->setObjectName(QStringLiteral("Drive") + QLatin1Char(letter));
    item->setStatusTip(name);
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, &TfmMainWnd::DriveMenuClick);
}

void TfmMainWnd::OpenImage1Click()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open disc image"),
        PickerStartFolder(QString()), QStringLiteral("Disc images (*.cue *.toc);;All files (*)"));
    if (!path.isEmpty())
        OpenDiscImage(path);
}

bool TfmMainWnd::OpenDiscImage(const QString& path)
{
    char why[1024] = "";
    const char letter
        = static_cast<char>(VLRDLL_OpenDiscImage(QFile::encodeName(path).constData(), why, sizeof why));
    if (letter == 0) {
        vellora::ShowBox(this, QStringLiteral("Can not open the disc image: ") + QString::fromUtf8(why),
            vellora::BoxIcon::Error);
        return false;
    }
    if (!std::count(drives_, drives_ + driveCount_, letter) && driveCount_ < sizeof drives_) {
        drives_[driveCount_++] = letter;
        AddDriveItem(letter);
    }
    if (!player_) // a window that started without drives has no player yet
        PlayerFormCreate();
    return SelectDrive(letter);
}

void TfmMainWnd::DiscFormDestroy()
{
    if (discNotices_)
        discNotices_->Stop();
    deferred_.clear();
}

void TfmMainWnd::RestoreEngineOptions()
{
    // The engine keeps its defaults unless both values are stored. A value of the wrong type is shown and
    // the window still comes up, with the engine's defaults.
    try {
        ApplyTagSettings(ReadTagSettings());
        GlobalOptionBlock block {};
        if (!ReadNumber(block.BitRate, "MP3BitRate"))
            return;
        if (!ReadTextInto(block.CDDBServer, sizeof block.CDDBServer, "CDDB"))
            return;
        VLRDLL_SetGlobalOption(&block);
    } catch (const ERegistryException& error) {
        vellora::ShowErrorBox(QString::fromUtf8(error.what()));
    }
}

void TfmMainWnd::StartDiscNotices()
{
    discNotices_ = new vellora::DiscNotices(this);
    discNotices_->Start();
}

char TfmMainWnd::FindStartDrive()
{
    for (uint32_t i = 0; i < driveCount_; ++i)
        if (IsAudioCD(drives_[i]))
            return drives_[i];
    return 0;
}

bool TfmMainWnd::SelectDrive(char letter)
{
    if (!IsAudioCD(letter))
        return false;
    currentDrive_ = letter;
    UpdateDriveChecks();
    ReadTocToList();
    // Selecting the current drive again re-reads it without stopping playback.
    if (player_) {
        // The player takes the new drive under its own lock, also while it plays.
        NewPlayerGeneration();
        player_->Open(letter, 0, OnPlayerPosition);
        CurrentTrack = 0;
        CurrentPosition = 0;
        ResetPosition();
    }
    return true;
}

void TfmMainWnd::ReadTocToList()
{
    tracks_.clear();
    ShowTrackRows();
    SetDiscMetadata(nullptr);
    LookupLabel->clear();
    if (currentDrive_ == 0) {
        Panel1->show();
        return;
    }
    Panel1->hide();
    const TocPtr toc(VLRDLL_GetTOC(currentDrive_));
    if (!toc) {
        vellora::ShowBox(this, kTocUnreadable, vellora::BoxIcon::Error);
        return;
    }
    const uint32_t first = VLRDLL_TOC_GetFirstTrack(toc.get());
    const uint32_t last = VLRDLL_TOC_GetLastTrack(toc.get());
    // 64-bit counter: a last track of 0xFFFFFFFF must not wrap around into an endless loop.
    for (uint64_t n = first; n <= last; ++n) {
        TrackInfo info {};
        if (!VLRDLL_TOC_GetTrackInfo(toc.get(), static_cast<uint32_t>(n), &info) || info.IsAudio == 0)
            continue;
        tracks_.add(info.TrackNo, info.Minutes, info.Seconds);
        if (n < vellora::TrackList::kLengthSlots)
            tracks_.setLength(static_cast<uint32_t>(n), static_cast<int32_t>(info.SectorCount));
    }
    ShowTrackRows();
    if (TitlesLookupAllowed()) {
        LookupLabel->setText(QStringLiteral("Looking up titles..."));
        if (!VLRDLL_CheckFreeCDDBEx(currentDrive_, TitlesArrived, TitlesLookupEnded))
            LookupLabel->clear(); // no lookup thread: nothing will end
    }
    LoadStoredMetadata();
}

void TfmMainWnd::UpdateDriveChecks()
{
    for (QAction* item : SelectCDROM1->actions()) {
        item->setChecked(false);
        if (currentDrive_ != 0 && HintLetter(item) == currentDrive_)
            item->setChecked(true);
    }
}

void TfmMainWnd::DriveMenuClick()
{
    const auto* item = qobject_cast<const QAction*>(sender());
    if (!item)
        return;
    const char letter = HintLetter(item);
    if (SelectDrive(letter))
        return;
    if (letter == currentDrive_) {
        DriveLost();
        return;
    }
    // The toolkit ticked the item on its own when it was picked: nothing is to change.
    UpdateDriveChecks();
}

void TfmMainWnd::N21Click()
{
    if (currentDrive_ == 0)
        return;
    if (!SelectDrive(currentDrive_))
        DriveLost();
}

void TfmMainWnd::DriveLost()
{
    Stop2Click();
    currentDrive_ = 0;
    UpdateDriveChecks();
    ReadTocToList();
}

char TfmMainWnd::DriveFromUnitMask(uint32_t mask)
{
    for (int bit = 0; bit < 26; ++bit)
        if (mask & (1u << bit))
            return static_cast<char>('A' + bit);
    return 0;
}

void TfmMainWnd::WMDeviceChange(uint32_t event, const vellora::DevBroadcastVolume* volume)
{
    if (event != vellora::DBT_DEVICEARRIVAL && event != vellora::DBT_DEVICEREMOVECOMPLETE)
        return;
    if (!volume || volume->dbcv_devicetype != vellora::DBT_DEVTYP_VOLUME
        || !(volume->dbcv_flags & vellora::DBTF_MEDIA))
        return;
    if (ripDialogOpen_) {
        // The rip worker reads the list: the change waits until its dialog has closed.
        deferred_.push_back([this, event, copy = *volume] { WMDeviceChange(event, &copy); });
        return;
    }
    const char letter = DriveFromUnitMask(volume->dbcv_unitmask);
    if (letter == 0)
        return;
    // Any audio disc that arrives becomes the current one, even while another drive's track plays.
    if (event == vellora::DBT_DEVICEARRIVAL)
        SelectDrive(letter);
    else if (letter == currentDrive_)
        DriveLost();
}

bool TfmMainWnd::CheckReady()
{
    if (currentDrive_ == 0) {
        vellora::ShowBox(this, kNoDisc, vellora::BoxIcon::Error);
        return false;
    }
    tickedTrackCount_ = tracks_.tickedCount();
    if (tickedTrackCount_ == 0) {
        vellora::ShowBox(this, kNothingTicked, vellora::BoxIcon::Error);
        return false;
    }
    return true;
}
