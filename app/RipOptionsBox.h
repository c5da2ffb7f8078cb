// The options dialog's ripping section: the format of "CD to MP3" and the rip button, the VBR preset or
// FLAC level, encoding on every core, how sectors are read, the drive's read offset and the ID3v1 tag.
#pragma once

#include "RipSettings.h"
#include "TagSettings.h"

#include <QRect>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QSpinBox;
class QWidget;

// The controls belong to the dialog (Qt parents); this holds them and moves values in and out.
class TRipOptionsBox {
public:
    static constexpr int kWidth = 290;

    TRipOptionsBox(QWidget* dialog, const QRect& geometry);

    QGroupBox* GroupBoxRip = nullptr;
    QComboBox* ComboFormat = nullptr;
    QComboBox* ComboQuality = nullptr; // VBR presets or FLAC levels; disabled for the constant bit rate
    QCheckBox* CheckParallel = nullptr;
    QComboBox* ComboReadMode = nullptr;
    QSpinBox* SpinOffset = nullptr;
    QCheckBox* CheckId3v1 = nullptr;
    QCheckBox* CheckHiddenTrack = nullptr;

    void Show(const RipSettings& rip, const TagSettings& tags);
    void Take(RipSettings& rip, TagSettings& tags);

private:
    // Fills the quality list for the format shown, selecting that format's value.
    void ShowQuality();
    // Notes the quality list's choice as the value of the format it was filled for.
    void KeepQuality();

    // The values of both formats, so switching the format back and forth loses neither.
    int32_t vbrQuality_ = 2;
    int32_t flacLevel_ = 5;
    RipFormat shownFormat_ = RipFormat::Mp3Cbr;
};
