/*
 * Builds the options dialog's controls at fixed positions and refills them from the engine and the
 * stored settings each time it is shown. OK first collects the rip and tag sections. Any problem
 * shows a warning and leaves everything unapplied. Otherwise the slider position is mapped through
 * BitRateTable and the server text is cut to the engine's field. The option block goes back to the
 * engine, and every value is saved before the dialog closes with 1. The format combo keeps the
 * slider enabled only for constant-rate MP3.
 */
#include "Option.h"

#include "AppMessage.h"
#include "Base.h"
#include "FlatControls.h"
#include "WindowPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cstring>

TfmOptions* fmOptions = nullptr;

namespace {

// One byte of the engine's field is kept for the terminating zero; the memset in FlatButton1Click
// leaves it in place.
constexpr int kServerChars = VLR_SERVER_TEXT_SIZE - 1;
// The tags section sits below the check box; the buttons move down by its room.
constexpr int kTagsTop = 182;
// The tag box height plus a 6-pixel gap; the dialog height and the button row both grow by this
// amount.
constexpr int kTagsRoom = TTagOptionsBox::kHeight + 6;
// The ripping section stands right of the others, as tall as they are together.
constexpr int kLeftWidth = 330;
constexpr int kWidth = kLeftWidth + TRipOptionsBox::kWidth + 8;

// The longest leading part of text whose 8-bit form fits into maxBytes, cut between characters.
QByteArray cutEncoded(const QString& text, int maxBytes)
{
    QByteArray out;
    qsizetype i = 0;
    while (i < text.size()) {
        // A surrogate pair is encoded as one piece, so a character beyond the basic plane is never
        // split; a high surrogate at the very end counts alone.
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray piece = text.mid(i, units).toLocal8Bit();
        // The first piece that would overflow ends the loop, so the result stays a leading part.
        // In a UTF-8 locale with maxBytes 3, "ab€" gives "a", "b", then "€" (3 bytes, total 5), so
        // the result is "ab".
        if (out.size() + piece.size() > maxBytes)
            break;
        out += piece;
        i += units;
    }
    return out;
}

} // namespace

TfmOptions::TfmOptions(QWidget* owner)
    : QDialog(owner, vellora::kDialogFlags)
    , Tags(this, kTagsTop)
    , Rip(this, QRect(kLeftWidth, 6, TRipOptionsBox::kWidth, kTagsTop + TTagOptionsBox::kHeight - 6))
{
    // The global follows the latest dialog made; the destructor clears it only while it still
    // points here.
    fmOptions = this;
    setObjectName(QStringLiteral("fmOptions"));
    setWindowTitle(QStringLiteral("Option"));
    vellora::KeepFromMinimising(this);
    setFont(vellora::DialogFont());
    setFixedSize(kWidth, 222 + kTagsRoom);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, vellora::kFormColor);
    setPalette(palette);

    GroupBox1 = vellora::MakeGroupBox(
        this, "GroupBox1", QStringLiteral("MP3 files quality and size"), QRect(8, 6, 314, 82));
    TrackBar1 = new QSlider(Qt::Horizontal, GroupBox1);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setGeometry(10, 20, 294, 32);
    // Positions 0 to 13 index BitRateTable directly, and a page step of 1 moves one rate at a
    // time.
    TrackBar1->setRange(0, static_cast<int>(BitRateTable.size()) - 1);
    TrackBar1->setPageStep(1);
    // Tick marks on both sides, at the two ends only.
    TrackBar1->setTickPosition(QSlider::TicksBothSides);
    TrackBar1->setTickInterval(static_cast<int>(BitRateTable.size()) - 1);
    Label2 = vellora::MakeLabel(GroupBox1, "Label2", QStringLiteral("Smallest file size"), QPoint(10, 58));
    Label1 = vellora::MakeLabel(GroupBox1, "Label1", QStringLiteral("Best quality"), QPoint(0, 58));
    // Label1 is right-aligned by hand: once its width is known, its right edge is placed at 304.
    Label1->move(304 - Label1->width(), 58);
    // The rate the slider stands for, between the two end labels.
    LabelBitRate = vellora::MakeLabel(GroupBox1, "LabelBitRate", BitRateText(0), QPoint(0, 58));
    LabelBitRate->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const int gapLeft = Label2->geometry().right() + 4;
    // The rate label fills the gap between the two end labels, 4 pixels from each.
    LabelBitRate->setGeometry(gapLeft, 58, Label1->x() - 4 - gapLeft, LabelBitRate->height());
    QFont bold = LabelBitRate->font();
    bold.setBold(true);
    LabelBitRate->setFont(bold);
    // LabelBitRate starts with position 0's text because setValue with an unchanged value emits
    // nothing.
    connect(TrackBar1, &QSlider::valueChanged, LabelBitRate,
        [this](int position) { LabelBitRate->setText(BitRateText(position)); });

    GroupBox2
        = vellora::MakeGroupBox(this, "GroupBox2", QStringLiteral("Free CDDB option"), QRect(8, 94, 314, 56));
    FlatEdit1 = vellora::MakeFlatEdit(GroupBox2, "FlatEdit1", QRect(10, 24, 294, 21));
    // The engine's field holds 267 characters; longer text is never typed in.
    FlatEdit1->setMaxLength(kServerChars);

    FlatCheckBox1 = vellora::MakeFlatCheckBox(
        this, "FlatCheckBox1", QStringLiteral("Always check new version and CDDB"), QPoint(14, 160), true);
    FlatButton1 = vellora::MakeFlatButton(
        this, "FlatButton1", QStringLiteral("Ok"), QRect(kWidth - 170, 188 + kTagsRoom, 75, 23));
    FlatButton1->setDefault(true);
    FlatButton2 = vellora::MakeFlatButton(
        this, "FlatButton2", QStringLiteral("Cancel"), QRect(kWidth - 83, 188 + kTagsRoom, 75, 23));
    // The section was made first, with the dialog; in the tab order it follows the check box.
    setTabOrder(FlatCheckBox1, Tags.EditEmail);
    setTabOrder(Tags.EditEmail, Tags.EditNameTemplate);
    setTabOrder(Tags.EditNameTemplate, Tags.ComboId3Version);
    setTabOrder(Tags.ComboId3Version, Tags.CheckCoverArt);
    setTabOrder(Tags.CheckCoverArt, Rip.ComboFormat);
    setTabOrder(Rip.ComboFormat, Rip.ComboQuality);
    setTabOrder(Rip.ComboQuality, Rip.CheckParallel);
    setTabOrder(Rip.CheckParallel, Rip.ComboReadMode);
    setTabOrder(Rip.ComboReadMode, Rip.SpinOffset);
    setTabOrder(Rip.SpinOffset, Rip.CheckId3v1);
    setTabOrder(Rip.CheckId3v1, Rip.CheckHiddenTrack);
    setTabOrder(Rip.CheckHiddenTrack, FlatButton1);
    connect(Rip.ComboFormat, &QComboBox::currentIndexChanged, this, [this] { FollowFormat(); });
    connect(FlatButton1, &QPushButton::clicked, this, &TfmOptions::FlatButton1Click);
    // Cancel ends with 2, while OK ends with 1 in FlatButton1Click.
    connect(FlatButton2, &QPushButton::clicked, this, [this] { done(2); });
}

TfmOptions::~TfmOptions()
{
    if (fmOptions == this)
        fmOptions = nullptr;
}

int TfmOptions::PositionOfBitRate(int32_t bitRate)
{
    const auto found = std::find(BitRateTable.begin(), BitRateTable.end(), bitRate);
    // An unknown rate shows as position 0 (32 kbit/s); for example, 192 is found at index 10.
    return found == BitRateTable.end() ? 0 : static_cast<int>(found - BitRateTable.begin());
}

QString TfmOptions::BitRateText(int position)
{
    // Out-of-range positions read as the nearest end: -1 gives 32 and 20 gives 320.
    const auto index = static_cast<std::size_t>(std::clamp(position, 0, int(BitRateTable.size()) - 1));
    return QStringLiteral("%1 kbit/s").arg(BitRateTable[index]);
}

void TfmOptions::showEvent(QShowEvent* event)
{
    // Every showing reloads from the engine and settings, so edits from a cancelled opening are
    // gone.
    FormShow();
    QDialog::showEvent(event);
    // Centred on the main window that owns it, frame included, like every dialog.
    if (!event->spontaneous())
        vellora::CentreWindow(this, parentWidget());
}

void TfmOptions::FormShow()
{
    VLRDLL_GetGlobalOption(&options_);
    TrackBar1->setValue(PositionOfBitRate(options_.BitRate));
    // Forces a terminator in case the engine filled the whole field.
    options_.CDDBServer[sizeof options_.CDDBServer - 1] = '\0';
    FlatEdit1->setText(QString::fromLocal8Bit(options_.CDDBServer));
    int32_t check = 1;
    // Only a stored 0 unticks the box; a missing value or any other number leaves it ticked.
    FlatCheckBox1->setChecked(!(ReadNumber(check, "CheckNewVersion") && check == 0));
    const TagSettings tags = ReadTagSettings();
    Tags.Show(tags);
    Rip.Show(ReadRipSettings(), tags);
    // Rip.Show may leave the combo's index unchanged, which emits no signal, so the slider state
    // is set here as well.
    FollowFormat();
    FlatButton1->setFocus();
}

void TfmOptions::FollowFormat()
{
    // Compares the combo item's data, not its index.
    const bool cbr = static_cast<RipFormat>(Rip.ComboFormat->currentData().toInt()) == RipFormat::Mp3Cbr;
    TrackBar1->setEnabled(cbr);
    LabelBitRate->setEnabled(cbr);
    TrackBar1->setToolTip(cbr
            ? QString()
            : QStringLiteral("The bit rate is for constant-rate MP3 (and the file converter); "
                             "the format chosen sets its quality on the right."));
}

void TfmOptions::FlatButton1Click()
{
    TagSettings tags;
    RipSettings rip;
    QString problem;
    Rip.Take(rip, tags);
    // ApplyTagSettings runs only when Tags.Take returns true; if it then fails, the e-mail warning
    // becomes the problem.
    if (Tags.Take(tags, problem) && !ApplyTagSettings(tags))
        problem = QStringLiteral("The e-mail address is not one a CDDB greeting can carry.");
    if (!problem.isEmpty()) {
        vellora::ShowBox(this, problem, vellora::BoxIcon::Warning);
        return; // nothing applied or saved until it is put right
    }
    // The slider range matches the table, so at() stays in bounds.
    options_.BitRate = BitRateTable.at(static_cast<std::size_t>(TrackBar1->value()));
    const QByteArray server = cutEncoded(FlatEdit1->text(), kServerChars);
    // Zeroing first leaves every byte after the copied text zero, and the kServerChars cap keeps
    // the last byte zero.
    std::memset(options_.CDDBServer, 0, sizeof options_.CDDBServer);
    std::memcpy(options_.CDDBServer, server.constData(), static_cast<std::size_t>(server.size()));
    VLRDLL_SetGlobalOption(&options_);
    WriteNumber(options_.BitRate, "MP3BitRate");
    // The text handed to the engine, so the next start hands over exactly the same.
    WriteText(QString::fromLocal8Bit(server), "CDDB");
    WriteNumber(FlatCheckBox1->isChecked() ? 1 : 0, "CheckNewVersion");
    WriteTagSettings(tags);
    WriteRipSettings(rip);
    done(1);
}
