// File > "Open disc image...": an image rip (cue over a FLAC file) becomes a drive of the window, listed,
// ticked and playable like any other; what is not a disc says why. Its own program: an opened image
// stays a drive for the rest of the process.
#include "main_window_fixture.h"

#include <QAction>
#include <QMenu>

namespace maintest {
namespace {

using Texts = std::vector<std::string>;

const std::string kNoDrive = "There is no any CDROMs! Please check it and make sure it's working. ";

TEST_F(MainWindowTest, OpenedImageIsADriveOfTheWindow)
{
    openWindow(""); // no drive at all: the image becomes the first
    EXPECT_EQ(w->OpenImage1->text(), QStringLiteral("Open disc image..."));
    EXPECT_TRUE(w->PopupMenu1->actions().contains(w->OpenImage1));

    discgen::Options o;
    o.container = discgen::Container::Flac;
    const auto image
        = discgen::writeImage((folder.path() / "rip").string(), "album", audioTracks({ 150, 4500 }), o);
    ASSERT_TRUE(w->OpenDiscImage(QString::fromStdString(image.cue)));
    EXPECT_EQ(driveItems(), (Texts { "Z:*" }));
    EXPECT_EQ(w->CurrentDrive(), 'Z');
    EXPECT_EQ(rows(), (std::vector<std::string> { "1|1|Music 1|0:02", "1|2|Music 2|1:00" }));
    EXPECT_NE(w->Player(), nullptr) << "a window that started without drives gets its player";

    // Opening it again keeps its one item.
    ASSERT_TRUE(w->OpenDiscImage(QString::fromStdString(image.cue)));
    EXPECT_EQ(driveItems(), (Texts { "Z:*" }));

    EXPECT_FALSE(w->OpenDiscImage(QString::fromStdString(image.bins[0])));
    ASSERT_EQ(boxTexts().size(), 2u);
    EXPECT_EQ(boxTexts()[0], kNoDrive);
    EXPECT_NE(boxTexts()[1].find(".cue or .toc expected"), std::string::npos) << boxTexts()[1];
    EXPECT_EQ(w->CurrentDrive(), 'Z') << "a failed open leaves the listed disc alone";
}

} // namespace
} // namespace maintest
