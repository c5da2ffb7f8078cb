/*
 * Sets up the main window under test and reads its state back for the test files. openWindow maps
 * the drives through the environment, installs a media watcher factory, starts the engine and
 * shows a TfmMainWnd. closeWindow undoes this in reverse and restores the earlier factory; the
 * destructor calls it, so tests may close early or not at all. postNotice works only after
 * openWindow with the test watcher. rows, boxTexts and driveItems turn the list, the recorded
 * message boxes and the drive menu into strings for comparison.
 */
#include "main_window_fixture.h"

#include "Base.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

#include <chrono>
#include <filesystem>

namespace maintest {

namespace {

VLR_THREAD VLRCALL noVersionCheck()
{
    return 0;
}
// The real engine, without the version check of start-up.
const vellora::EngineEntry kEngine { &VLRDLL_OnInit, &VLRDLL_OnExit, &noVersionCheck };

} // namespace

std::vector<TrackSpec> audioTracks(std::initializer_list<uint32_t> sectors)
{
    std::vector<TrackSpec> tracks;
    for (uint32_t n : sectors)
        tracks.push_back({ Kind::Audio, n, 0, 0 });
    return tracks;
}

MainWindowTest::MainWindowTest()
{
    // No titles lookups unless a test asks for them.
    WriteNumber(0, "CheckNewVersion");
}

MainWindowTest::~MainWindowTest()
{
    closeWindow();
}

std::string MainWindowTest::discPath(const std::string& name) const
{
    return folder.file(name + ".cue");
}

std::string MainWindowTest::writeDisc(const std::string& name, const std::vector<TrackSpec>& tracks)
{
    return discgen::writeImage(folder.path().string(), name, tracks).cue;
}

void MainWindowTest::removeDisc(const std::string& name)
{
    std::filesystem::remove(folder.file(name + ".cue"));
    std::filesystem::remove(folder.file(name + ".bin"));
}

void MainWindowTest::openWindow(const std::string& drives, bool systemWatcher)
{
    // emplace drops any mapping left by an earlier openWindow in the same test before setting the
    // new one.
    drivesEnv.emplace("VELLORA_DRIVES", drives);
    previousFactory_
        = vellora::SetMediaWatcherFactory([this, systemWatcher]() -> std::unique_ptr<media::MediaWatcher> {
              if (systemWatcher)
                  return media::createSystemWatcher(std::chrono::milliseconds(50));
              auto made = media::createTestWatcher();
              // The window owns the watcher; this raw pointer is only valid until closeWindow
              // deletes the window.
              watcher = made.get();
              return made;
          });
    // The engine must be initialised before the window is built on kEngine.
    ASSERT_EQ(VLRDLL_OnInit(), 1);
    w = new TfmMainWnd(kEngine);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
}

void MainWindowTest::closeWindow()
{
    // Returns at once when no window is open, so an explicit close followed by the destructor's
    // call does nothing twice.
    if (!w)
        return;
    delete w;
    w = nullptr;
    // Cleared because the window that owned the watcher is gone.
    watcher = nullptr;
    vellora::SetMediaWatcherFactory(previousFactory_);
    // Queued reports of the closed window's player and lookups are dropped here, not in the next test.
    QCoreApplication::processEvents();
}

void MainWindowTest::postNotice(media::MediaEvent event, char letter)
{
    // Null when the window was opened with the system watcher, which takes no posted notices.
    ASSERT_NE(watcher, nullptr);
    watcher->post({ event, media::maskOf(letter) });
}

bool MainWindowTest::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

std::vector<std::string> MainWindowTest::rows() const
{
    std::vector<std::string> out;
    for (int i = 0; i < w->ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = w->ListView1->topLevelItem(i);
        // For example "1|2|Music 2|1:00": the tick image index, the track number, then the title
        // and time columns.
        out.push_back(std::to_string(w->ImageIndex(row)) + "|" + std::to_string(TfmMainWnd::RowTrack(row))
            + "|" + row->text(1).toStdString() + "|" + row->text(2).toStdString());
    }
    return out;
}

std::vector<std::string> MainWindowTest::boxTexts() const
{
    std::vector<std::string> out;
    for (const auto& box : boxes.boxes)
        out.push_back(box.text.toStdString());
    return out;
}

std::vector<std::string> MainWindowTest::driveItems() const
{
    std::vector<std::string> out;
    for (const QAction* item : w->SelectCDROM1->actions())
        out.push_back(item->text().toStdString() + (item->isChecked() ? "*" : ""));
    return out;
}

void MainWindowTest::clickRow(int index)
{
    QTreeWidgetItem* row = w->ListView1->topLevelItem(index);
    ASSERT_NE(row, nullptr);
    // The row's centre in viewport coordinates, where the mouse events are sent.
    const QPoint at = w->ListView1->visualItemRect(row).center();
    QTest::mouseClick(w->ListView1->viewport(), Qt::LeftButton, {}, at);
}

void MainWindowTest::doubleClickRow(int index)
{
    QTreeWidgetItem* row = w->ListView1->topLevelItem(index);
    ASSERT_NE(row, nullptr);
    const QPoint at = w->ListView1->visualItemRect(row).center();
    // Press, release, the double click and its release, as the system sends them.
    QTest::mouseClick(w->ListView1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w->ListView1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(w->ListView1->viewport(), Qt::LeftButton, {}, at);
}

} // namespace maintest
