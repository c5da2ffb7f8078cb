// TfmConverter: the file converter dialog. WAV files to MP3 (Mode not 0) or MP3 files to WAV (Mode 0):
// the user picks the sources and an output folder; Convert checks and saves the folder and starts
// ConvertWorker, which hands the files to the engine one after the other.
#pragma once

#include "RunDialog.h"
#include "vlr_dll.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfmConverter : public TRunDialog {
    Q_OBJECT

public:
    explicit TfmConverter(QWidget* owner);
    ~TfmConverter() override;

    // Not 0: WAV to MP3; 0: MP3 to WAV. Set by the opener before showing.
    int32_t Mode = 0;

    // Settings page
    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* FlatEdit1 = nullptr; // shows the chosen sources
    QPushButton* FlatButton3 = nullptr; // "..." sources
    QGroupBox* GroupBox2 = nullptr;
    QLineEdit* FlatEdit2 = nullptr; // output folder
    QPushButton* FlatButton4 = nullptr; // "..." folder
    QCheckBox* CheckBox1 = nullptr; // open the folder afterwards
    QCheckBox* CheckBox2 = nullptr; // overwrite without asking
    QPushButton* FlatButton1 = nullptr; // "Convert"
    QPushButton* FlatButton2 = nullptr; // "Cancel"
    // Progress page
    QLabel* Label1 = nullptr;
    QPushButton* FlatButton5 = nullptr; // "Cancel"

    // The files the source dialog returned when it was last confirmed.
    const QStringList& Sources() const { return sources_; }
    // Where the source dialog opens: the folder of the last choice, else the usual place for music.
    QString SourceStartFolder() const;

    // The output file name of a source: its file name with the extension from its last dot replaced,
    // or the extension added when the name has no dot.
    static QString OutputName(const QString& source, const QString& extension);

public Q_SLOTS:
    void FlatButton1Click();
    void FlatButton3Click();
    void FlatButton4Click();
    void FlatButton5Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    std::optional<int> ConvertWorker();

    QStringList sources_;
};

extern TfmConverter* fmConverter;

// The converter dialog's progress callback: moves the gauge of the run on the calling thread.
int32_t VLRCALL ConvertProgress(uint32_t percent);

namespace vellora {

// Tests choose the source files instead of a user: the list, or nullopt for Cancel. Returns the seam
// installed before; an empty function removes it.
using OpenFilesSeam = std::function<std::optional<QStringList>(const QString& title, const QString& filter)>;
OpenFilesSeam SetOpenFilesSeam(OpenFilesSeam seam);

} // namespace vellora
