// A main window on generated disc images: drives mapped by VELLORA_DRIVES, disc notices from a test
// watcher, message boxes answered by a recorder, settings and the CDDB store in fresh folders.
#pragma once

#include "DiscNotices.h"
#include "MainWnd.h"
#include "discgen.h"
#include "gui_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace maintest {

using discgen::Kind;
using discgen::TrackSpec;

// Audio tracks of the given lengths in sectors.
std::vector<TrackSpec> audioTracks(std::initializer_list<uint32_t> sectors);

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest();
    ~MainWindowTest() override;

    // Writes DIR/name.cue and its bin; returns the sheet's path.
    std::string writeDisc(const std::string& name, const std::vector<TrackSpec>& tracks);
    // The sheet path a drive maps to before any disc is written there.
    std::string discPath(const std::string& name) const;
    // Removes a disc's sheet and bins (the drive is then empty).
    void removeDisc(const std::string& name);

    // Maps the drives ("D=/x.cue;E=..."), then creates and shows the window with the real engine.
    void openWindow(const std::string& drives, bool systemWatcher = false);
    void closeWindow();
    // A notice as the media layer sends it, delivered through the window's queue.
    void postNotice(media::MediaEvent event, char letter);

    // Waits for a condition, letting queued calls run; false on timeout.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

    // The list as rows of "tick|number|title|time".
    std::vector<std::string> rows() const;
    std::vector<std::string> boxTexts() const;
    // The drive items' captions, with a '*' after the checked one.
    std::vector<std::string> driveItems() const;

    // Clicks a row of the list with the mouse (and double-clicks it when asked).
    void clickRow(int index);
    void doubleClickRow(int index);

    guitest::ScopedSettings settings;
    guitest::BoxRecorder boxes;
    testsupport::ScopedTempDir folder;
    std::optional<testsupport::ScopedEnv> drivesEnv;
    media::TestWatcher* watcher = nullptr; // owned by the window's notices
    TfmMainWnd* w = nullptr;

private:
    vellora::MediaWatcherFactory previousFactory_;
};

} // namespace maintest
