// The main window's controls: places, sizes, pictures, hints, menus and colours.
#include "FlatStyle.h"
#include "Image.h"
#include "ImageButton.h"
#include "MainWnd.h"

#include "RipSettings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

QPixmap skin(const QString& name)
{
    // Screens of twice the density (or more) take the picture painted at twice the size.
    if (qApp->devicePixelRatio() > 1.0) {
        QPixmap sharp(QStringLiteral(":/skin/") + name + QStringLiteral("@2x.png"));
        if (!sharp.isNull()) {
            // The pixmap's ratio is set to 2.0 so its logical size is half its pixel size: a 2x
            // picture of 64 pixels lays out in the same 32 logical pixels as the 1x file and is
            // only drawn sharper. Any ratio above 1.0, 1.25 included, takes this branch whenever
            // the @2x file exists.
            sharp.setDevicePixelRatio(2.0);
            return sharp;
        }
    }
    // Fallback for ordinary screens and for pictures with no @2x file. If the 1x resource is
    // missing too, the result is a null pixmap and nothing is drawn.
    return QPixmap(QStringLiteral(":/skin/") + name + QStringLiteral(".png"));
}

// Builds a TImage as a child of parent, so the parent's destruction also frees it. The name is
// Latin-1 and becomes the object name the window's controls are known by. An empty hint is the
// default.
TImage* makeImage(
    QWidget* parent, const char* name, const QString& picture, QPoint pos, const QString& hint = {})
{
    auto* image = new TImage(parent);
    image->setObjectName(QString::fromLatin1(name));
    image->SetPicture(skin(picture));
    image->move(pos);
    image->SetHint(hint);
    return image;
}

// A picture button with its three pictures <picture>_normal, _up and _down, showing the normal one.
TImageButton* makeButton(QWidget* parent, const char* name, const QString& picture, QPoint pos,
    const QString& hint = {}, QLabel* status = nullptr)
{
    auto* button = new TImageButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    // The normal picture is kept so the same pixmap serves both as the normal bitmap and as the
    // one shown at first.
    const QPixmap normal = skin(picture + QStringLiteral("_normal"));
    button->SetNormalBitMap(normal);
    button->SetUpBitMap(skin(picture + QStringLiteral("_up")));
    button->SetDownBitMap(skin(picture + QStringLiteral("_down")));
    button->SetPicture(normal);
    button->move(pos);
    button->SetHint(hint);
    // The title strip passes no status label, so those buttons get a null label here.
    button->SetLabel(status);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The item is owned by the menu. An empty icon name adds no icon, so the caption stands alone.
QAction* addItem(QMenu* menu, const char* name, const QString& caption, const QString& icon = {})
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    if (!icon.isEmpty())
        item->setIcon(QIcon(skin(icon)));
    // Captions are shown as they are; no automatic accelerators.
    item->setIconVisibleInMenu(true);
    return item;
}

// The menu's parent is the owner, so it is deleted with the window. The flat menu style is applied
// once, at creation.
QMenu* makeMenu(QWidget* owner, const char* name)
{
    auto* menu = new QMenu(owner);
    menu->setObjectName(QString::fromLatin1(name));
    vellora::ApplyFlatMenuStyle(menu);
    return menu;
}

// index picks a 65-pixel slot in the bar: index 2 places the button at x 130, covering 130 to 195,
// 19 high. The four toolbar buttons fill 0 to 260, the bar's full width.
QToolButton* makeToolButton(QFrame* bar, const char* name, const QString& caption, int index, QMenu* menu)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setGeometry(index * 65, 0, 65, 19);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    button->setMenu(menu);
    // With InstantPopup a press opens the menu at once, with no separate arrow part to hit.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setFocusPolicy(Qt::NoFocus);
    // The open menu holds the pointer, so the toolkit never tells the button that the pointer left it
    // meanwhile: once the menu has closed, a button no longer under the pointer drops its highlight.
    QObject::connect(menu, &QMenu::aboutToHide, button, [button] {
        // The zero-delay shot runs after the menu has closed and control has returned to the event
        // loop, so QCursor::pos() is read once the hide is done. Because the button is the context
        // object, the call is dropped if the button is destroyed first.
        QTimer::singleShot(0, button, [button] {
            if (button->rect().contains(button->mapFromGlobal(QCursor::pos())))
                return;
            // Clearing WA_UnderMouse and sending a synthetic Leave makes the auto-raised button
            // draw itself unhovered again. The update forces the repaint.
            button->setAttribute(Qt::WA_UnderMouse, false);
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(button, &leave);
            button->update();
        });
    });
    return button;
}

// Bold label for the list's header strip, sized to its text. It is centred in the 18-pixel strip
// by integer division: a 14-pixel label gets y = 2, a 15-pixel one y = 1.
QLabel* makeStripLabel(QWidget* strip, const QString& caption, int x)
{
    auto* label = new QLabel(caption, strip);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #3E4857; background: transparent;"));
    label->adjustSize();
    label->move(x, (18 - label->height()) / 2);
    return label;
}

} // namespace

// Reads the rip settings on every call. FLAC selects the cd2flac pictures and hint; every other
// format keeps the cd2mp3 look. All three bitmaps are swapped, so later hover and press changes
// use the new set.
void TfmMainWnd::ShowRipFormat()
{
    const bool flac = ReadRipSettings().format == RipFormat::Flac;
    const QString picture = flac ? QStringLiteral("cd2flac") : QStringLiteral("cd2mp3");
    const QPixmap normal = skin(picture + QStringLiteral("_normal"));
    const QPixmap up = skin(picture + QStringLiteral("_up"));
    ImageButton1->SetNormalBitMap(normal);
    ImageButton1->SetUpBitMap(up);
    ImageButton1->SetDownBitMap(skin(picture + QStringLiteral("_down")));
    // Pointer over it or focus on it: the up look, as before the change.
    ImageButton1->SetPicture(ImageButton1->Hovering() || ImageButton1->hasFocus() ? up : normal);
    // The hint changes together with the pictures, so the button's hint text follows the chosen
    // format.
    ImageButton1->SetHint(flac ? QStringLiteral("Convert CD to FLAC") : QStringLiteral("Convert CD to MP3"));
}

// Builds every control at fixed pixel places. Siblings stack in creation order, so the background
// comes first and lies under everything, and the no-disc panel comes last. The status label must
// exist before the buttons that are handed it.
void TfmMainWnd::CreateControls()
{
    Image1 = makeImage(this, "Image1", QStringLiteral("background"), QPoint(0, 0));
    // The background answers as the window's title bar: the window itself handles the mouse over it.
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The window icon comes through skin(), so a high-density screen gets the @2x picture when one
    // exists.
    setWindowIcon(QIcon(skin(QStringLiteral("app_icon"))));

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusLabel->setGeometry(12, 361, 145, 13);
    QFont statusFont;
    // The first family in the list that the system has is used, so the label still has a sans font
    // without MS Sans Serif.
    statusFont.setFamilies({ QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans") });
    statusFont.setPixelSize(11);
    statusFont.setBold(true);
    StatusLabel->setFont(statusFont);
    StatusLabel->setStyleSheet(QStringLiteral("color: #3E4857; background: transparent;"));

    // Elapsed and total time of the track, at the right of the status strip, clear of the version text.
    PlayTimeLabel = new QLabel(this);
    PlayTimeLabel->setObjectName(QStringLiteral("PlayTimeLabel"));
    PlayTimeLabel->setTextFormat(Qt::PlainText);
    // Spans x 380 to 490 and is right-aligned, so the time's end stays in one place as its width
    // changes.
    PlayTimeLabel->setGeometry(380, 361, 110, 13);
    PlayTimeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PlayTimeLabel->setFont(statusFont);
    PlayTimeLabel->setStyleSheet(QStringLiteral("color: #3E4857; background: transparent;"));
    // Only shows: the strip under it still answers as the background (dragging, welcome text).
    PlayTimeLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Album and artist of the disc, beside the toolbar; outside text, so plain text only.
    AlbumLabel = new QLabel(this);
    AlbumLabel->setObjectName(QStringLiteral("AlbumLabel"));
    AlbumLabel->setTextFormat(Qt::PlainText);
    // Spans x 276 to 486, to the right of the toolbar, which ends at x 268.
    AlbumLabel->setGeometry(276, 27, 210, 15);
    AlbumLabel->setFont(statusFont);
    AlbumLabel->setStyleSheet(QStringLiteral("color: #3E4857; background: transparent;"));

    // How the title lookup went, right of the status label: hovering rewrites that one all the time.
    LookupLabel = new QLabel(this);
    LookupLabel->setObjectName(QStringLiteral("LookupLabel"));
    LookupLabel->setTextFormat(Qt::PlainText);
    // The status label covers 12 to 157 and this one 160 to 378, so the three bottom labels keep 2
    // to 3 pixel gaps between them.
    LookupLabel->setGeometry(160, 361, 218, 13); // up to the play time
    LookupLabel->setFont(statusFont);
    LookupLabel->setStyleSheet(QStringLiteral("color: #3E4857; background: transparent;"));

    // Title strip: no hints, no status label.
    ImageButton5 = makeButton(this, "ImageButton5", QStringLiteral("title_help"), QPoint(493, 7));
    ImageButton4 = makeButton(this, "ImageButton4", QStringLiteral("title_minimise"), QPoint(519, 7));
    ImageButton3 = makeButton(this, "ImageButton3", QStringLiteral("title_close"), QPoint(546, 7));

    // Menus of the toolbar.
    PopupMenu1 = makeMenu(this, "PopupMenu1");
    // Added as a submenu with an icon. It has no items at this point. Its object name is set on
    // the returned menu.
    SelectCDROM1
        = PopupMenu1->addMenu(QIcon(skin(QStringLiteral("menu_cdrom"))), QStringLiteral("Select CDROM    "));
    SelectCDROM1->setObjectName(QStringLiteral("SelectCDROM1"));
    N21 = addItem(PopupMenu1, "N21", QStringLiteral("Refresh CD"));
    OpenImage1 = addItem(PopupMenu1, "OpenImage1", QStringLiteral("Open disc image..."));
    PopupMenu1->addSeparator();
    Options2 = addItem(PopupMenu1, "Options2", QStringLiteral("Options..."), QStringLiteral("menu_options"));
    PopupMenu1->addSeparator();
    Exit2 = addItem(PopupMenu1, "Exit2", QStringLiteral("Exit"));

    PopupMenu2 = makeMenu(this, "PopupMenu2");
    N31 = addItem(PopupMenu2, "N31", QStringLiteral("CD to MP3..."), QStringLiteral("menu_cd2mp3"));
    N41 = addItem(PopupMenu2, "N41", QStringLiteral("CD to WAV..."), QStringLiteral("menu_cd2wav"));
    // Shares the menu_cd2wav icon with the WAV item above it.
    CDtoFLAC2
        = addItem(PopupMenu2, "CDtoFLAC2", QStringLiteral("CD to FLAC..."), QStringLiteral("menu_cd2wav"));
    WAVtoMP32
        = addItem(PopupMenu2, "WAVtoMP32", QStringLiteral("WAV to MP3..."), QStringLiteral("menu_wav2mp3"));
    MP3toWAV2
        = addItem(PopupMenu2, "MP3toWAV2", QStringLiteral("MP3 to WAV..."), QStringLiteral("menu_mp32wav"));
    PopupMenu2->addSeparator();
    DiscInfo2 = addItem(PopupMenu2, "DiscInfo2", QStringLiteral("Disc information..."));

    PopupMenu3 = makeMenu(this, "PopupMenu3");
    Play2 = addItem(PopupMenu3, "Play2", QStringLiteral("Play"));
    Stop2 = addItem(PopupMenu3, "Stop2", QStringLiteral("Stop"));
    Repeat1 = addItem(PopupMenu3, "Repeat1", QStringLiteral("Repeat"));
    // Repeat starts checked, in line with the repeat-on button that is shown at start further
    // down.
    Repeat1->setCheckable(true);
    Repeat1->setChecked(true);
    PopupMenu3->addSeparator();
    Previousmusic2 = addItem(PopupMenu3, "Previousmusic2", QStringLiteral("Previous track   "));
    Nextmusic2 = addItem(PopupMenu3, "Nextmusic2", QStringLiteral("Next track"));
    Forward2 = addItem(PopupMenu3, "Forward2", QStringLiteral("Forward"));
    Back2 = addItem(PopupMenu3, "Back2", QStringLiteral("Back"));

    PopupMenu4 = makeMenu(this, "PopupMenu4");
    Content2 = addItem(PopupMenu4, "Content2", QStringLiteral("Content"), QStringLiteral("menu_content"));
    PopupMenu4->addSeparator();
    Homepage2 = addItem(PopupMenu4, "Homepage2", QStringLiteral("Homepage"));
    About2 = addItem(PopupMenu4, "About2", QStringLiteral("About..."), QStringLiteral("menu_about"));

    // The 260-pixel width matches four 65-pixel tool buttons exactly.
    ToolBar1 = new QFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setGeometry(8, 24, 260, 20);
    ToolBar1->setStyleSheet(vellora::ToolBarStyleSheet());
    ToolButtonFile = makeToolButton(ToolBar1, "ToolButtonFile", QStringLiteral("&File"), 0, PopupMenu1);
    ToolButtonActions
        = makeToolButton(ToolBar1, "ToolButtonActions", QStringLiteral("&Actions"), 1, PopupMenu2);
    ToolButtonPlayer
        = makeToolButton(ToolBar1, "ToolButtonPlayer", QStringLiteral("&CD Player"), 2, PopupMenu3);
    ToolButtonHelp = makeToolButton(ToolBar1, "ToolButtonHelp", QStringLiteral("&Help"), 3, PopupMenu4);

    // Track list: a header strip above a list without headers, in a flat panel.
    FlatPanel1 = new QFrame(this);
    FlatPanel1->setObjectName(QStringLiteral("FlatPanel1"));
    // The panel's 1-pixel border sets the inner layout: the strip sits at (1, 1), 405 wide and 18
    // high, and the list starts at y 19 = 1 + 18 and ends at 243, inside the 244-pixel height.
    FlatPanel1->setGeometry(24, 60, 407, 244);
    FlatPanel1->setStyleSheet(
        QStringLiteral("QFrame#FlatPanel1 { background-color: #404A59; border: 1px solid #5B71A2; }"));
    Panel2 = new QFrame(FlatPanel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(1, 1, 405, 18);
    Panel2->setStyleSheet(QStringLiteral("QFrame#Panel2 { background-color: #D2DCEA; border: none; }"));
    // The labels stand above the list's three columns, which begin at 0, 50 and 315 pixels.
    makeStripLabel(Panel2, QStringLiteral("No."), 4);
    makeStripLabel(Panel2, QStringLiteral("Title"), 168);
    makeStripLabel(Panel2, QStringLiteral("Play time"), 340);

    ListView1 = new QTreeWidget(FlatPanel1);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(1, 19, 405, 224);
    ListView1->setColumnCount(3);
    ListView1->setHeaderHidden(true);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The columns take 50 + 265 + 70 = 385 of the 405 pixels. That leaves room for the 12-pixel
    // vertical scroll bar and the 1-pixel edges, and the horizontal bar is off.
    ListView1->setColumnWidth(0, 50);
    ListView1->setColumnWidth(1, 265);
    ListView1->setColumnWidth(2, 70);
    // Without this the last column would grow to fill any leftover width, instead of staying at
    // 70.
    ListView1->header()->setStretchLastSection(false);
    ListView1->setIconSize(QSize(16, 16));
    ListView1->setFrameShape(QFrame::NoFrame);
    // The selection looks the same whether or not the list has the focus; the focus shows as a light
    // edge round the list (drawn in the background colour without it, so nothing moves).
    ListView1->setStyleSheet(QStringLiteral(
        "QTreeWidget { color: #D2DCEA; background-color: #3E4857; border: 1px solid #3E4857; outline: 0; }"
        "QTreeWidget:focus { border: 1px solid #8EAAD9; }"
        "QTreeWidget::item:selected { color: #FFFFFF; background-color: #7588B1; }"
        "QScrollBar:vertical { background: #404A59; width: 12px; margin: 0px; border: none; }"
        "QScrollBar::handle:vertical { background: #8EAAD9; min-height: 20px; border: none; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    // The list then emits customContextMenuRequested instead of showing a menu itself.
    // ConnectHandlers turns that into the select pop-up.
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Index 0 is the unticked picture and index 1 the ticked one. The list code picks between them
    // by each row's ticked flag.
    ImageList1[0] = QIcon(skin(QStringLiteral("tick_off")));
    ImageList1[1] = QIcon(skin(QStringLiteral("tick_on")));

    PopupMenuSelect = makeMenu(this, "PopupMenuSelect");
    CDtoMP31
        = addItem(PopupMenuSelect, "CDtoMP31", QStringLiteral("CD to MP3..."), QStringLiteral("menu_cd2mp3"));
    CDtoWAV1
        = addItem(PopupMenuSelect, "CDtoWAV1", QStringLiteral("CD to WAV..."), QStringLiteral("menu_cd2wav"));
    CDtoFLAC1 = addItem(
        PopupMenuSelect, "CDtoFLAC1", QStringLiteral("CD to FLAC..."), QStringLiteral("menu_cd2wav"));
    DiscInfo1 = addItem(PopupMenuSelect, "DiscInfo1", QStringLiteral("Disc information..."));
    PopupMenuSelect->addSeparator();
    Playthismusic1 = addItem(PopupMenuSelect, "Playthismusic1", QStringLiteral("Play this music"));
    PopupMenuSelect->addSeparator();
    SelectAll1 = addItem(PopupMenuSelect, "SelectAll1", QStringLiteral("Select All"));
    SelectNone1 = addItem(PopupMenuSelect, "SelectNone1", QStringLiteral("Select None"));
    InvertSelection1 = addItem(PopupMenuSelect, "InvertSelection1", QStringLiteral("Invert Selection"));

    // Large convert buttons.
    ImageButton1 = makeButton(this, "ImageButton1", QStringLiteral("cd2mp3"), QPoint(448, 57),
        QStringLiteral("Convert CD to MP3"), StatusLabel);
    ImageButton6 = makeButton(this, "ImageButton6", QStringLiteral("mp32wav"), QPoint(448, 202),
        QStringLiteral("Convert MP3 to WAV"), StatusLabel);

    // Player strip.
    IB_Play = makeButton(this, "IB_Play", QStringLiteral("play"), QPoint(29, 312),
        QStringLiteral("Play audio cd"), StatusLabel);
    IB_Pause = makeButton(
        this, "IB_Pause", QStringLiteral("pause"), QPoint(29, 312), QStringLiteral("Pause"), StatusLabel);
    IB_Pause->hide();
    IB_Stop = makeButton(
        this, "IB_Stop", QStringLiteral("stop"), QPoint(72, 313), QStringLiteral("Stop"), StatusLabel);
    IB_Previous = makeButton(this, "IB_Previous", QStringLiteral("previous"), QPoint(237, 327),
        QStringLiteral("Previous music"), StatusLabel);
    IB_Back = makeButton(
        this, "IB_Back", QStringLiteral("back"), QPoint(274, 327), QStringLiteral("Back"), StatusLabel);
    IB_Forward = makeButton(this, "IB_Forward", QStringLiteral("forward"), QPoint(312, 327),
        QStringLiteral("Forward"), StatusLabel);
    IB_Next = makeButton(
        this, "IB_Next", QStringLiteral("next"), QPoint(350, 327), QStringLiteral("Next music"), StatusLabel);
    // The repeat-off and repeat-on buttons share the point (389, 327). Which one is visible tells
    // the repeat state.
    IB_Repeat = makeButton(this, "IB_Repeat", QStringLiteral("repeat_off"), QPoint(389, 327),
        QStringLiteral("No repeat"), StatusLabel);
    IB_Repeat1 = makeButton(this, "IB_Repeat1", QStringLiteral("repeat_on"), QPoint(389, 327),
        QStringLiteral("Repeat"), StatusLabel);
    // Repeat is on at start: its button lies above the other.
    IB_Repeat->hide();
    IB_Repeat1->raise();

    PanelPosition = new QFrame(this);
    PanelPosition->setObjectName(QStringLiteral("PanelPosition"));
    // The bar runs from x 144 to 433. The groove image sits at x 3 inside it, and the knob is
    // dragged between the groove's left edge and its right edge.
    PanelPosition->setGeometry(144, 312, 289, 13);
    PanelPosition->setStyleSheet(
        QStringLiteral("QFrame#PanelPosition { background: transparent; border: none; }"));
    ImagePosition = makeImage(
        PanelPosition, "ImagePosition", QStringLiteral("position"), QPoint(3, 4), QStringLiteral("Position"));
    // Created after the groove, so the knob lies above it. Its y of 1 against the groove's 4
    // centres the taller knob on the line.
    ImagePosTracker
        = makeImage(PanelPosition, "ImagePosTracker", QStringLiteral("position_knob"), QPoint(3, 1));
    ImagePosTracker->setCursor(Qt::PointingHandCursor);
    ImageVolume = makeImage(
        this, "ImageVolume", QStringLiteral("volume"), QPoint(156, 330), QStringLiteral("Volume"));
    // A child of the window, not of a panel. The knob's drag maps the pointer into window
    // coordinates against ImageVolume's x and width.
    ImageVolTracker = makeImage(this, "ImageVolTracker", QStringLiteral("volume_knob"), QPoint(168, 329));
    ImageVolTracker->setCursor(Qt::PointingHandCursor);

    // No-disc panel: covers the list and the player strip while no drive is current.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Covers x 19 to 436 and y 54 to 346. That takes in the whole list panel (24 to 431, 60 to
    // 304) and the player strip below it.
    Panel1->setGeometry(19, 54, 417, 292);
    Panel1->setStyleSheet(QStringLiteral("QFrame#Panel1 { border: none; }"));
    Image2 = makeImage(
        Panel1, "Image2", QStringLiteral("nodisc"), QPoint(0, 0), QStringLiteral("Visit Vellora homepage"));
    Image2->setCursor(Qt::PointingHandCursor);
    Panel1->raise();
}

// Must run after CreateControls: connecting a null sender makes no connection. Each control here
// gets exactly one handler.
void TfmMainWnd::ConnectHandlers()
{
    connect(ImageButton5, &TImage::clicked, this, &TfmMainWnd::ImageButton5Click);
    connect(ImageButton4, &TImage::clicked, this, &TfmMainWnd::ImageButton4Click);
    connect(ImageButton3, &TImage::clicked, this, &TfmMainWnd::ImageButton3Click);
    connect(Content2, &QAction::triggered, this, &TfmMainWnd::Content2Click);
    connect(Exit2, &QAction::triggered, this, &TfmMainWnd::Exit2Click);
    connect(About2, &QAction::triggered, this, &TfmMainWnd::About2Click);
    connect(Homepage2, &QAction::triggered, this, &TfmMainWnd::Homepage2Click);
    connect(Image2, &TImage::clicked, this, &TfmMainWnd::Image2Click);

    connect(N21, &QAction::triggered, this, &TfmMainWnd::N21Click);
    connect(OpenImage1, &QAction::triggered, this, &TfmMainWnd::OpenImage1Click);
    // Both disc-information items, in the menu and in the pop-up, lead to the same handler. The
    // two FLAC items below do the same.
    connect(DiscInfo1, &QAction::triggered, this, &TfmMainWnd::DiscInfoClick);
    connect(DiscInfo2, &QAction::triggered, this, &TfmMainWnd::DiscInfoClick);
    connect(ListView1, &QTreeWidget::itemClicked, this, &TfmMainWnd::ListView1Click);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, &TfmMainWnd::ListView1DblClick);
    // The point arrives in the viewport's coordinates, so it is mapped through the viewport, not
    // through the list, to place the pop-up under the pointer.
    connect(ListView1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { PopupMenuSelect->popup(ListView1->viewport()->mapToGlobal(pos)); });
    connect(SelectAll1, &QAction::triggered, this, &TfmMainWnd::SelectAll1Click);
    connect(SelectNone1, &QAction::triggered, this, &TfmMainWnd::SelectNone1Click);
    connect(InvertSelection1, &QAction::triggered, this, &TfmMainWnd::InvertSelection1Click);

    connect(Play2, &QAction::triggered, this, &TfmMainWnd::Play2Click);
    connect(Stop2, &QAction::triggered, this, &TfmMainWnd::Stop2Click);
    connect(Repeat1, &QAction::triggered, this, &TfmMainWnd::Repeat1Click);
    connect(Previousmusic2, &QAction::triggered, this, &TfmMainWnd::Previousmusic2Click);
    connect(Nextmusic2, &QAction::triggered, this, &TfmMainWnd::Nextmusic2Click);
    connect(Forward2, &QAction::triggered, this, &TfmMainWnd::Forward2Click);
    connect(Back2, &QAction::triggered, this, &TfmMainWnd::Back2Click);
    connect(Playthismusic1, &QAction::triggered, this, &TfmMainWnd::Playthismusic1Click);
    // Play and Pause have separate handlers, since each is its own button at the same spot. The
    // same holds for the two repeat buttons.
    connect(IB_Play, &TImage::clicked, this, &TfmMainWnd::IB_PlayClick);
    connect(IB_Pause, &TImage::clicked, this, &TfmMainWnd::IB_PauseClick);
    connect(IB_Stop, &TImage::clicked, this, &TfmMainWnd::IB_StopClick);
    connect(IB_Repeat, &TImage::clicked, this, &TfmMainWnd::IB_RepeatClick);
    connect(IB_Repeat1, &TImage::clicked, this, &TfmMainWnd::IB_Repeat1Click);
    connect(IB_Previous, &TImage::clicked, this, &TfmMainWnd::IB_PreviousClick);
    connect(IB_Next, &TImage::clicked, this, &TfmMainWnd::IB_NextClick);
    connect(IB_Forward, &TImage::clicked, this, &TfmMainWnd::IB_ForwardClick);
    connect(IB_Back, &TImage::clicked, this, &TfmMainWnd::IB_BackClick);

    // The large convert button has one handler, whatever format its pictures currently show.
    connect(ImageButton1, &TImage::clicked, this, &TfmMainWnd::ImageButton1Click);
    connect(ImageButton6, &TImage::clicked, this, &TfmMainWnd::ImageButton6Click);
    connect(N31, &QAction::triggered, this, &TfmMainWnd::N31Click);
    connect(CDtoMP31, &QAction::triggered, this, &TfmMainWnd::CDtoMP31Click);
    connect(N41, &QAction::triggered, this, &TfmMainWnd::N41Click);
    connect(CDtoWAV1, &QAction::triggered, this, &TfmMainWnd::CDtoWAV1Click);
    connect(CDtoFLAC1, &QAction::triggered, this, &TfmMainWnd::CDtoFLACClick);
    connect(CDtoFLAC2, &QAction::triggered, this, &TfmMainWnd::CDtoFLACClick);
    connect(WAVtoMP32, &QAction::triggered, this, &TfmMainWnd::WAVtoMP32Click);
    connect(MP3toWAV2, &QAction::triggered, this, &TfmMainWnd::MP3toWAV2Click);
    connect(Options2, &QAction::triggered, this, &TfmMainWnd::Options2Click);
}
