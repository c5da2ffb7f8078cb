// TfmMainWnd: the skinned main window. Its parts live in files of their own:
//   MainWnd.cpp           the shell: creation and destruction, outline, dragging, status texts, title
//                         strip, Help menu
//   MainWnd_Form.cpp      the controls with their places, pictures, menus and hints (the form)
//   MainWnd_Disc.cpp      drives, track list, ticks, disc changes and titles
//   MainWnd_Player.cpp    the player controls
//   MainWnd_Commands.cpp  rip, conversion and options commands
//   MainWnd_Keys.cpp      keys of the list, select all and none, Tab order and names of the buttons
#pragma once

#include "EngineEntry.h"
#include "TrackList.h"
#include "vlr_dll.h"

#include <QIcon>
#include <QPoint>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;
class QMouseEvent;
class QTreeWidget;
class QTreeWidgetItem;
class TAboutBox;
class TImage;
class TImageButton;
namespace vellora {
class DiscNotices;
struct DevBroadcastVolume;
} // namespace vellora

class TfmMainWnd : public QWidget {
    Q_OBJECT

public:
    explicit TfmMainWnd(const vellora::EngineEntry& engine = vellora::RealEngine());
    ~TfmMainWnd() override;

    // --- Controls, by their designer names (made in MainWnd_Form.cpp) ---
    TImage* Image1 = nullptr; // the background: title strip, list frame, player strip
    TImageButton* ImageButton5 = nullptr; // help
    TImageButton* ImageButton4 = nullptr; // minimise
    TImageButton* ImageButton3 = nullptr; // close
    QFrame* ToolBar1 = nullptr;
    QToolButton* ToolButtonFile = nullptr;
    QToolButton* ToolButtonActions = nullptr;
    QToolButton* ToolButtonPlayer = nullptr;
    QToolButton* ToolButtonHelp = nullptr;
    QLabel* StatusLabel = nullptr;
    QLabel* AlbumLabel = nullptr; // "Artist - Album" of the disc when known
    QLabel* PlayTimeLabel = nullptr; // "1:23 / 3:45" of the track playing or paused; empty otherwise
    QLabel* LookupLabel = nullptr; // in the status strip: a title lookup running or how it failed

    // File menu
    QMenu* PopupMenu1 = nullptr;
    QMenu* SelectCDROM1 = nullptr;
    QAction* N21 = nullptr; // "Refresh CD"
    QAction* OpenImage1 = nullptr; // "Open disc image..."
    QAction* Options2 = nullptr;
    QAction* Exit2 = nullptr;
    // Actions menu
    QMenu* PopupMenu2 = nullptr;
    QAction* N31 = nullptr; // "CD to MP3..."
    QAction* N41 = nullptr; // "CD to WAV..."
    QAction* CDtoFLAC2 = nullptr; // "CD to FLAC..."
    QAction* WAVtoMP32 = nullptr;
    QAction* MP3toWAV2 = nullptr;
    QAction* DiscInfo2 = nullptr; // "Disc information..."
    // CD Player menu
    QMenu* PopupMenu3 = nullptr;
    QAction* Play2 = nullptr;
    QAction* Stop2 = nullptr;
    QAction* Repeat1 = nullptr;
    QAction* Previousmusic2 = nullptr;
    QAction* Nextmusic2 = nullptr;
    QAction* Forward2 = nullptr;
    QAction* Back2 = nullptr;
    // Help menu
    QMenu* PopupMenu4 = nullptr;
    QAction* Content2 = nullptr;
    QAction* Homepage2 = nullptr;
    QAction* About2 = nullptr;

    // Track list with its header strip, its pop-up menu and the tick pictures
    QFrame* FlatPanel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QMenu* PopupMenuSelect = nullptr;
    QAction* CDtoMP31 = nullptr;
    QAction* CDtoWAV1 = nullptr;
    QAction* CDtoFLAC1 = nullptr; // "CD to FLAC..."
    QAction* DiscInfo1 = nullptr; // "Disc information..."
    QAction* Playthismusic1 = nullptr;
    QAction* SelectAll1 = nullptr;
    QAction* SelectNone1 = nullptr;
    QAction* InvertSelection1 = nullptr;
    std::array<QIcon, 2> ImageList1; // 0: empty box, 1: ticked box

    // No-disc panel
    QFrame* Panel1 = nullptr;
    TImage* Image2 = nullptr;

    // The two large convert buttons
    TImageButton* ImageButton1 = nullptr; // "Convert CD to MP3"
    TImageButton* ImageButton6 = nullptr; // "Convert MP3 to WAV"

    // Player strip
    TImageButton* IB_Play = nullptr;
    TImageButton* IB_Pause = nullptr;
    TImageButton* IB_Stop = nullptr;
    TImageButton* IB_Previous = nullptr;
    TImageButton* IB_Back = nullptr;
    TImageButton* IB_Forward = nullptr;
    TImageButton* IB_Next = nullptr;
    TImageButton* IB_Repeat = nullptr;
    TImageButton* IB_Repeat1 = nullptr;
    QFrame* PanelPosition = nullptr;
    TImage* ImagePosition = nullptr;
    TImage* ImagePosTracker = nullptr;
    TImage* ImageVolume = nullptr;
    TImage* ImageVolTracker = nullptr;

    // --- State the other forms and the tests read (kept in private members below) ---
    // Letter of the drive whose disc is listed; 0 when none.
    char CurrentDrive() const { return currentDrive_; }
    // Ticked rows as counted by the last CheckReady; the rip worker reads it.
    int32_t TickedTrackCount() const { return tickedTrackCount_; }
    // The track player; null without drives or when none could be made.
    TrackPlayer* Player() const { return player_; }
    bool DraggingPosition() const { return draggingPosition_; }
    // The track list's rows, ticks, titles and track lengths.
    const vellora::TrackList& Tracks() const { return tracks_; }

    // --- Drives, track list and titles (MainWnd_Disc.cpp) ---
    bool SelectDrive(char letter);
    // Opens a .cue or .toc image as one more drive and selects it; false (after saying why) when the
    // engine cannot read it as a disc.
    bool OpenDiscImage(const QString& path);
    void ReadTocToList();
    // True when a command that works on ticked tracks may proceed; shows why not otherwise.
    bool CheckReady();
    static char DriveFromUnitMask(uint32_t mask);
    // A device-change notice: the event and, for volumes, the broadcast record (null for other devices).
    void WMDeviceChange(uint32_t event, const vellora::DevBroadcastVolume* volume);
    // The GUI thread's half of TitlesArrived: the copied table for that drive.
    void ApplyTitles(char letter, const TitleTable& titles);
    // The GUI thread's half of TitlesLookupEnded: says in the status strip why no titles came.
    void ShowLookupOutcome(char letter, int32_t outcome);

    // A list row's tick (image index 0 or 1) and track number (row data). Setting any index other
    // than 0 ticks the row.
    int ImageIndex(const QTreeWidgetItem* row) const;
    void SetImageIndex(QTreeWidgetItem* row, int index);
    static uint32_t RowTrack(const QTreeWidgetItem* row);

    // --- For the rip dialog: the rows as its worker reads them, on the GUI thread ---
    struct TrackRow {
        bool ticked = false; // image index 1
        QString title; // as the list shows it
        uint32_t trackNumber = 0; // the row's data
    };
    int TrackRowCount() const;
    std::optional<TrackRow> TrackRowAt(int index) const; // nullopt when there is no such row
    // While a rip dialog is open, disc notices and titles wait; they are applied, in the order they came,
    // when it closes, so the list never changes under the rip worker.
    void SetRipDialogOpen(bool open);
    bool RipDialogOpen() const { return ripDialogOpen_; }

    // --- Player (MainWnd_Player.cpp) ---
    // The GUI thread's half of OnPlayerPosition: a report of the player generation it was made in.
    void PlayerPositionArrived(uint32_t position, uint32_t generation);
    void ImagePosTrackerMouseDown(QMouseEvent* event);
    void ImagePosTrackerMouseMove(QMouseEvent* event);
    void ImagePosTrackerMouseUp(QMouseEvent* event);
    // A press on the position bar's groove takes the knob there and holds it, as a press on the knob would.
    void PositionGrooveMouseDown(QMouseEvent* event);
    void PositionGrooveMouseUp(QMouseEvent* event);
    void ImageVolTrackerMouseDown(QMouseEvent* event);
    void ImageVolTrackerMouseMove(QMouseEvent* event);
    void ImageVolTrackerMouseUp(QMouseEvent* event);

    // The outline of the window as built from the background picture (in client pixels).
    const QRegion& WindowOutline() const { return outline_; }

    // Whether a spot of the window counts as background: no control there, or the picture Image1.
    bool IsBackgroundAt(const QPoint& clientPos) const;

    // Where "Content" looks for the user guide.
    static QString HelpFilePath();

public Q_SLOTS:
    // Title strip and Help menu (MainWnd.cpp)
    void ImageButton5Click();
    void Content2Click();
    void ImageButton4Click();
    void ImageButton3Click();
    void Exit2Click();
    void About2Click();
    void Homepage2Click();
    void Image2Click();

    // Drives, list and ticks (MainWnd_Disc.cpp)
    void N21Click();
    void OpenImage1Click();
    void DriveMenuClick();
    void ListView1Click();
    void ListView1DblClick();
    void SelectAll1Click();
    void SelectNone1Click();
    void InvertSelection1Click();
    // The Delete key on the list: unticks the selected row (MainWnd_Keys.cpp).
    void UntickSelectedRow();

    // Player (MainWnd_Player.cpp)
    void Play2Click();
    void Stop2Click();
    void Repeat1Click();
    void Previousmusic2Click();
    void Nextmusic2Click();
    void Forward2Click();
    void Back2Click();
    void Playthismusic1Click();
    void IB_PlayClick();
    void IB_PauseClick();
    void IB_StopClick();
    void IB_RepeatClick();
    void IB_Repeat1Click();
    void IB_PreviousClick();
    void IB_NextClick();
    void IB_ForwardClick();
    void IB_BackClick();

    // Rip, conversion and options (MainWnd_Commands.cpp)
    void ImageButton1Click();
    void N31Click();
    void CDtoMP31Click();
    void N41Click();
    void CDtoWAV1Click();
    void CDtoFLACClick(); // both "CD to FLAC..." items
    void WAVtoMP32Click();
    void MP3toWAV2Click();
    void ImageButton6Click();
    void Options2Click();
    // The large rip button's pictures and hint follow the format the options choose: "CD to FLAC" for
    // FLAC, else the MP3 ones (MainWnd_Form.cpp).
    void ShowRipFormat();

    // --- Disc metadata (MainWnd_Meta.cpp) ---
    // Opens the disc information dialog for the current disc; its result becomes the window's record.
    void DiscInfoClick();
    // Takes the record (null clears it) and shows its album and artist; with applyTitles its track
    // titles also go into the track list, where the rip takes them from.
    void SetDiscMetadata(VLR_DISC* disc, bool applyTitles = false);
    // What the local store knows of the current disc (no network), shown as the disc is read.
    void LoadStoredMetadata();
    VLR_DISC* DiscMetadata() const { return discMeta_.get(); }

protected:
    bool event(QEvent* event) override;

private:
    void CreateControls(); // MainWnd_Form.cpp
    void ConnectHandlers(); // MainWnd_Form.cpp
    void InstallKeyboard(); // MainWnd_Keys.cpp
    void FormCreate();
    void FormDestroy();
    void BuildWindowRegion();
    // The hook on the window's events: the background answers as a title bar (status text, dragging).
    bool MainWindowProc(QEvent* event);

    // The steps the track list and the player add to creation and destruction (MainWnd_Disc.cpp,
    // MainWnd_Player.cpp).
    void DiscFormCreate();
    void DiscFormDestroy();
    void PlayerFormCreate();
    void PlayerFormDestroy();
    void RestoreEngineOptions();
    void StartDiscNotices();
    // Player calls that change what plays go through here, so reports made before are dropped.
    void NewPlayerGeneration();
    void InstallKnobHandlers();

    // Drives and the list (MainWnd_Disc.cpp, MainWnd_List.cpp).
    char FindStartDrive();
    void UpdateDriveChecks();
    void DriveLost();
    void AddDriveItem(char letter); // the drive menu's item for that letter
    // The list control shows tracks_: all rows afresh, or one row's tick, or every row's title.
    void ShowTrackRows();
    void ShowTick(int index);
    void ShowTitles();
    // The model's index of a list row, -1 for none.
    int RowIndex(const QTreeWidgetItem* row) const;

    // Player (MainWnd_Player.cpp).
    void PlayCurrentTrack();
    // Nothing plays from a position any more (stopped, another disc): the knob back to the bar's start and
    // no time shown.
    void ResetPosition();
    void ShowPlayTime();

    const vellora::EngineEntry& engine_;

    char drives_[26] = {}; // drive letters in the order the engine wrote them
    uint32_t driveCount_ = 0;
    char currentDrive_ = 0;
    int32_t tickedTrackCount_ = 0;
    TrackPlayer* player_ = nullptr;
    bool draggingPosition_ = false;
    bool draggingVolume_ = false;
    vellora::TrackList tracks_;
    QRegion outline_;
    std::optional<QPoint> dragOffset_; // set while the background is dragged by hand
    bool destroyed_ = false;

    // Disc notices and titles that came while a rip dialog was open.
    bool ripDialogOpen_ = false;
    std::vector<std::function<void()>> deferred_;
    vellora::DiscNotices* discNotices_ = nullptr; // a child object

    struct DiscFree {
        void operator()(VLR_DISC* d) const { VLRDLL_Disc_Free(d); }
    };
    std::unique_ptr<VLR_DISC, DiscFree> discMeta_;
};

// The main window, set when its creation starts and cleared when it is destroyed. Callbacks from engine
// threads must not use it directly: they hand their work to the GUI thread, which checks it.
extern TfmMainWnd* fmMainWnd;
// The player's track and position (track 0: none). Written on the GUI thread only, read anywhere.
extern std::atomic<uint32_t> CurrentTrack;
extern std::atomic<uint32_t> CurrentPosition;
// The track player's PositionCallback: runs on the player's thread and hands the report to the GUI thread.
void OnPlayerPosition(uint32_t position);
// The DiscTitlesCallback: runs on the engine's lookup thread, copies the table and hands it on.
int32_t VLRCALL TitlesArrived(char letter, TitleTable* titles);
// The TitlesOutcomeCallback: runs on the lookup thread at the end of every titles lookup and hands on.
void VLRCALL TitlesLookupEnded(char letter, int32_t outcome);
extern TAboutBox* AboutBox;
