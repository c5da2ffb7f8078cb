// TfmOptions: the options dialog. Shows the engine's bit rate and disc-title server and whether the
// program may contact the internet on its own; OK hands the first two to the engine at once and saves
// all three. The sections for tags and for ripping are saved with them.
#pragma once

#include "RipOptionsBox.h"
#include "TagOptionsBox.h"
#include "vlr_dll.h"

#include <QDialog>

#include <array>
#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// The bit rates of MPEG-1 Layer III (its indices 1 to 14) in kbit/s: slider position p stands for
// BitRateTable[p].
inline constexpr std::array<int32_t, 14> BitRateTable { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224,
    256, 320 };

class TfmOptions : public QDialog {
    Q_OBJECT

public:
    explicit TfmOptions(QWidget* owner);
    ~TfmOptions() override;

    QGroupBox* GroupBox1 = nullptr;
    QSlider* TrackBar1 = nullptr;
    QLabel* Label2 = nullptr; // "Smallest file size"
    QLabel* Label1 = nullptr; // "Best quality"
    QLabel* LabelBitRate = nullptr; // the slider's rate, "192 kbit/s"
    QGroupBox* GroupBox2 = nullptr;
    QLineEdit* FlatEdit1 = nullptr; // disc-title server, host:port
    QCheckBox* FlatCheckBox1 = nullptr;
    QPushButton* FlatButton1 = nullptr; // "Ok"
    QPushButton* FlatButton2 = nullptr; // "Cancel"
    TTagOptionsBox Tags; // e-mail, name template, ID3 version, covers: below the check box
    TRipOptionsBox Rip; // format, quality, parallel encoding, read mode and offset: on the right

    // The slider position of a bit rate; 0 for a rate that is not in the table.
    static int PositionOfBitRate(int32_t bitRate);
    // How the rate of a slider position reads beside the slider.
    static QString BitRateText(int position);

public Q_SLOTS:
    void FlatButton1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    // The slider sets the constant bit rate: it is off while the format chosen is VBR or FLAC.
    void FollowFormat();

    GlobalOptionBlock options_ {};
};

extern TfmOptions* fmOptions;
