// Helpers for the dialog tests: the engine started once, generated discs mapped as drive D:, a track
// list standing in for the main window's, and a way to run a dialog's Convert inside its modal loop.
#pragma once

#include "Base.h"
#include "Output.h"
#include "RipSettings.h"
#include "discgen.h"
#include "gui_test_support.h"
#include "vlr_dll.h"

#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dialogtest {

// The rows of a track list, as the main window would hand them to the rip worker.
class RowList : public RipTrackSource {
public:
    DriveLetter drive = 'D';
    std::vector<RipTrackRow> rows;

    DriveLetter CurrentDrive() const override { return drive; }
    int32_t TickedTrackCount() const override
    {
        int32_t n = 0;
        for (const auto& row : rows)
            n += row.ticked ? 1 : 0;
        return n;
    }
    int ItemCount() const override { return static_cast<int>(rows.size()); }
    std::optional<RipTrackRow> Item(int index) const override
    {
        if (index < 0 || index >= ItemCount())
            return std::nullopt;
        return rows[static_cast<std::size_t>(index)];
    }

    // "Music N" rows for tracks 1..count, all ticked.
    static RowList musicRows(int count)
    {
        RowList list;
        for (int t = 1; t <= count; ++t)
            list.rows.push_back({ true, QStringLiteral("Music %1").arg(t), static_cast<uint32_t>(t) });
        return list;
    }
};

// A disc of short audio tracks written into a temp folder and mapped as drive D: while it lives.
class MappedDisc {
public:
    explicit MappedDisc(const std::vector<uint32_t>& sectors)
        : image_(write(dir_.path().string(), sectors))
        , env_("VELLORA_DRIVES", "D=" + image_.cue)
    { }
    const discgen::Image& image() const { return image_; }

private:
    static discgen::Image write(const std::string& dir, const std::vector<uint32_t>& sectors)
    {
        std::vector<discgen::TrackSpec> tracks;
        for (uint32_t n : sectors)
            tracks.push_back({ discgen::Kind::Audio, n, 0, 0 });
        return discgen::writeImage(dir, "disc", tracks);
    }

    testsupport::ScopedTempDir dir_;
    discgen::Image image_;
    testsupport::ScopedEnv env_;
};

// The bytes a WAV rip of a track must hold after its 44-byte header.
inline std::vector<uint8_t> expectedTrackAudio(int track, uint32_t sectors)
{
    std::vector<uint8_t> out(static_cast<std::size_t>(sectors) * discgen::kSectorSize);
    for (uint32_t k = 0; k < sectors; ++k)
        discgen::audioSector(track, k, out.data() + static_cast<std::size_t>(k) * discgen::kSectorSize);
    return out;
}

// The one-track-after-the-other rip of the per-track commands (read once, one encoder), for the tests of
// that flow; the defaults take the whole-disc rip.
inline void useTrackByTrackRips()
{
    WriteNumber(0, kParallelValue);
    WriteNumber(0, kReadModeValue);
}

// Presses the button once the dialog's modal loop runs, runs the loop and returns the dialog's result.
// A watchdog closes a dialog that never ends, so a fault fails the test instead of hanging it.
inline int pressAndRun(QDialog& dialog, QPushButton* button)
{
    QTimer::singleShot(0, button, [button] { button->click(); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&dialog] {
        ADD_FAILURE() << "the dialog did not end";
        dialog.done(-1);
    });
    watchdog.start(60000);
    return dialog.exec();
}

} // namespace dialogtest
