/*
 * Builds the ripping group of the options dialog and copies the rip and tag settings into its
 * controls and back. Show fills the controls from RipSettings and TagSettings, and Take writes the
 * user's choices back into them. One quality list serves two formats: it holds the VBR presets or
 * the FLAC levels. The box keeps the values of both formats in its own fields and notes which
 * format the list was last filled for. KeepQuality saves the list's choice before each refill and
 * before Take, and a change of format in ComboFormat triggers that refill.
 */
#include "RipOptionsBox.h"

#include "FlatControls.h"
#include "vlr_dll.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

namespace {

// Creates a combo box as a Qt child of parent, so the parent owns and deletes it, with a fixed
// geometry and an object name.
QComboBox* makeCombo(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setGeometry(geometry);
    return combo;
}

} // namespace

TRipOptionsBox::TRipOptionsBox(QWidget* dialog, const QRect& geometry)
{
    GroupBoxRip = vellora::MakeGroupBox(dialog, "GroupBoxRip", QStringLiteral("Ripping"), geometry);
    QGroupBox* const box = GroupBoxRip;
    // Labels sit at x 10 and every control starts at x 84, with a 10 pixel margin on the right; a
    // group 290 wide gives controls 196 wide.
    const int edit = 84;
    const int editWidth = geometry.width() - edit - 10;

    vellora::MakeLabel(box, "LabelFormat", QStringLiteral("Format"), QPoint(10, 24));
    ComboFormat = makeCombo(box, "ComboFormat", QRect(edit, 20, editWidth, 21));
    // Each entry's data is the RipFormat value as an int. Show finds the entry with findData and
    // Take reads it back with currentData, so neither depends on the order of the entries.
    ComboFormat->addItem(QStringLiteral("MP3, constant bit rate"), int(RipFormat::Mp3Cbr));
    ComboFormat->addItem(QStringLiteral("MP3, variable bit rate"), int(RipFormat::Mp3Vbr));
    ComboFormat->addItem(QStringLiteral("FLAC (lossless)"), int(RipFormat::Flac));
    ComboFormat->setToolTip(
        QStringLiteral("What the rip button makes. \"CD to MP3\" makes MP3 files the "
                       "way chosen here, \"CD to FLAC\" FLAC files at the level chosen here."));

    vellora::MakeLabel(box, "LabelQuality", QStringLiteral("Quality"), QPoint(10, 52));
    ComboQuality = makeCombo(box, "ComboQuality", QRect(edit, 48, editWidth, 21));

    CheckParallel = vellora::MakeFlatCheckBox(
        box, "CheckParallel", QStringLiteral("Encode tracks in parallel"), QPoint(10, 80), true);
    CheckParallel->setToolTip(
        QStringLiteral("Every processor core encodes a track while the drive reads the next one."));

    vellora::MakeLabel(box, "LabelReadMode", QStringLiteral("Read mode"), QPoint(10, 108));
    ComboReadMode = makeCombo(box, "ComboReadMode", QRect(edit, 104, editWidth, 21));
    // The item data is the engine's read mode constant, which Take stores as readMode.
    ComboReadMode->addItem(QStringLiteral("Burst (read once)"), VLR_READ_BURST);
    ComboReadMode->addItem(QStringLiteral("Secure (read twice)"), VLR_READ_SECURE);
    ComboReadMode->addItem(QStringLiteral("Verify (AccurateRip)"), VLR_READ_VERIFY);
    ComboReadMode->setToolTip(QStringLiteral("Verify reads once, checks each track against the AccurateRip "
                                             "database and reads the doubtful ones again securely."));

    vellora::MakeLabel(box, "LabelOffset", QStringLiteral("Read offset"), QPoint(10, 136));
    SpinOffset = new QSpinBox(box);
    SpinOffset->setObjectName(QStringLiteral("SpinOffset"));
    SpinOffset->setGeometry(edit, 132, editWidth, 21);
    // Offsets may go either way, from minus to plus kMaxReadOffset samples.
    SpinOffset->setRange(-kMaxReadOffset, kMaxReadOffset);
    SpinOffset->setSuffix(QStringLiteral(" samples"));
    SpinOffset->setToolTip(QStringLiteral("The drive's read offset correction, as the drive offset lists "
                                          "give it (\"vellora-cli offset find\" measures it)."));

    CheckId3v1 = vellora::MakeFlatCheckBox(
        box, "CheckId3v1", QStringLiteral("ID3v1 tag as well (MP3)"), QPoint(10, 162), false);
    CheckHiddenTrack = vellora::MakeFlatCheckBox(
        box, "CheckHiddenTrack", QStringLiteral("Rip hidden audio as track 0"), QPoint(10, 186), false);
    CheckHiddenTrack->setToolTip(
        QStringLiteral("Some discs hide audio before the first track, reached only by "
                       "rewinding track 1. It becomes a file of its own, numbered 00."));

    // This fires on every index change, including the ones Show makes through setCurrentIndex, and
    // each one refills the quality list.
    QObject::connect(ComboFormat, &QComboBox::currentIndexChanged, box, [this] { ShowQuality(); });
}

void TRipOptionsBox::KeepQuality()
{
    // An empty list has no choice to keep. This happens before the first fill and right after Show
    // has cleared the list.
    if (ComboQuality->count() == 0)
        return;
    const int value = ComboQuality->currentData().toInt();
    // The constant bit rate holds nothing here; its single entry is a placeholder with data 0.
    if (shownFormat_ == RipFormat::Mp3Vbr)
        vbrQuality_ = value;
    else if (shownFormat_ == RipFormat::Flac)
        flacLevel_ = value;
}

void TRipOptionsBox::ShowQuality()
{
    // The list about to go holds the other format's choice.
    KeepQuality();
    ComboQuality->clear();
    // This is set only after KeepQuality, so the kept value goes to the format the old list
    // belonged to.
    shownFormat_ = static_cast<RipFormat>(ComboFormat->currentData().toInt());
    switch (shownFormat_) {
    case RipFormat::Mp3Cbr:
        ComboQuality->addItem(QStringLiteral("Set by the slider"), 0);
        ComboQuality->setEnabled(false);
        // Returning here skips the enabling at the end, so the list stays disabled while the
        // constant bit rate is chosen.
        return;
    case RipFormat::Mp3Vbr:
        for (int v = 0; v <= 9; ++v)
            ComboQuality->addItem(v == 0 ? QStringLiteral("V0 (best)")
                    : v == 9             ? QStringLiteral("V9 (smallest)")
                                         : QStringLiteral("V%1").arg(v),
                v);
        // The entries run from 0 to 9 in order, so the index equals the preset: V2 is at index 2.
        ComboQuality->setCurrentIndex(vbrQuality_);
        break;
    case RipFormat::Flac:
        for (int level = 0; level <= 8; ++level)
            ComboQuality->addItem(level == 0 ? QStringLiteral("Level 0 (fastest)")
                    : level == 8             ? QStringLiteral("Level 8 (smallest)")
                                             : QStringLiteral("Level %1").arg(level),
                level);
        // Levels 0 to 8 are added in order, so the index equals the level.
        ComboQuality->setCurrentIndex(flacLevel_);
        break;
    }
    ComboQuality->setEnabled(true);
}

void TRipOptionsBox::Show(const RipSettings& rip, const TagSettings& tags)
{
    const int format = ComboFormat->findData(int(rip.format));
    // A saved format that is not in the list gives -1, and the first entry (MP3, constant bit
    // rate) is then chosen.
    ComboFormat->setCurrentIndex(format < 0 ? 0 : format);
    // Changing the index above may already have refilled the list. Clearing it makes the next
    // KeepQuality do nothing, so the values loaded below are not overwritten by the list's stale
    // choice.
    ComboQuality->clear(); // nothing of the last showing is kept
    vbrQuality_ = rip.vbrQuality;
    flacLevel_ = rip.flacLevel;
    ShowQuality();
    CheckParallel->setChecked(rip.parallel);
    const int mode = ComboReadMode->findData(rip.readMode);
    // A read mode that is not in the list falls back to the last entry, Verify.
    ComboReadMode->setCurrentIndex(mode < 0 ? ComboReadMode->count() - 1 : mode);
    SpinOffset->setValue(rip.readOffset);
    CheckId3v1->setChecked(tags.id3v1);
    CheckHiddenTrack->setChecked(rip.hiddenTrack);
}

void TRipOptionsBox::Take(RipSettings& rip, TagSettings& tags)
{
    // The choice shown may never have been kept if the format did not change since Show, so it is
    // noted first.
    KeepQuality();
    rip.format = static_cast<RipFormat>(ComboFormat->currentData().toInt());
    rip.vbrQuality = vbrQuality_;
    rip.flacLevel = flacLevel_;
    rip.parallel = CheckParallel->isChecked();
    rip.readMode = ComboReadMode->currentData().toInt();
    rip.readOffset = SpinOffset->value();
    tags.id3v1 = CheckId3v1->isChecked();
    rip.hiddenTrack = CheckHiddenTrack->isChecked();
}
