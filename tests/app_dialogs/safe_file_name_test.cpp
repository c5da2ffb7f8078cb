// File names made from disc titles stay directly inside the output folder.
#include "SafeFileName.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using vellora::SafeFileName;

// Each title here is kept and only gets the extension added. "console" passes because a reserved
// device name is prefixed only when it is the whole part before the first dot: "Com7.live" in the
// next test is prefixed, "console" is not.
TEST(SafeFileName, SafeTitlesStayExactlyAsShown)
{
    for (const QString& title :
        { QStringLiteral("Music 1"), QStringLiteral("Sonata No. 2 (live)"), QStringLiteral("Été — déjà vu…"),
            QStringLiteral("…"), QStringLiteral("a.b.c"), QStringLiteral("夜曲"), QStringLiteral("console") })
        EXPECT_EQ(SafeFileName(title, QStringLiteral(".MP3"), 1), title + QStringLiteral(".MP3"));
}

// Traced for "../x": "/" becomes "_", giving ".._x". Leading dots and spaces are then stripped,
// leaving "_x". Trailing dots and spaces go too ("end. " gives "end"). Titles that strip to
// nothing (empty, ".", "..", blanks) fall back to "Track " plus the number padded to two digits,
// here 07.
TEST(SafeFileName, HostileTitlesAreMadeSafe)
{
    struct Case {
        QString title;
        QString expected;
    };
    // The same on every system: a name must survive a copy to another system's disk.
    const Case cases[] = {
        { QStringLiteral("../x"), QStringLiteral("_x.WAV") },
        { QStringLiteral("a/b"), QStringLiteral("a_b.WAV") },
        { QStringLiteral("a\\b"), QStringLiteral("a_b.WAV") },
        { QStringLiteral("/etc/passwd"), QStringLiteral("_etc_passwd.WAV") },
        { QStringLiteral("tab\there\nline"), QStringLiteral("tab_here_line.WAV") },
        { QString(QChar(0)) + QStringLiteral("nul"), QStringLiteral("_nul.WAV") },
        { QString(), QStringLiteral("Track 07.WAV") },
        { QStringLiteral("."), QStringLiteral("Track 07.WAV") },
        { QStringLiteral(".."), QStringLiteral("Track 07.WAV") },
        { QStringLiteral("  "), QStringLiteral("Track 07.WAV") },
        { QStringLiteral(" .hidden"), QStringLiteral("hidden.WAV") },
        { QStringLiteral("end. "), QStringLiteral("end.WAV") },
        { QStringLiteral("a:b?*\"<>|"), QStringLiteral("a_b______.WAV") },
        { QStringLiteral("con"), QStringLiteral("_con.WAV") },
        { QStringLiteral("Com7.live"), QStringLiteral("_Com7.live.WAV") },
    };
    // Streaming the title names the failing case, since every case reports from the same line.
    for (const Case& c : cases)
        EXPECT_EQ(SafeFileName(c.title, QStringLiteral(".WAV"), 7), c.expected) << c.title.toStdString();
}

// The limit is checked in UTF-8 bytes, not characters, so multi-byte titles are cut shorter than
// ASCII ones.
TEST(SafeFileName, LongNamesAreCutInTheStemWithinTheByteLimit)
{
    // 400 ASCII characters, and 200 two-byte characters whose cut must not split one.
    for (const QString& title : { QString(400, QLatin1Char('a')), QString(200, QChar(0x00E9)) }) {
        const QString name = SafeFileName(title, QStringLiteral(".MP3"), 1);
        EXPECT_LE(name.toUtf8().size(), 255);
        // The name may be one byte under 255. With two-byte "é", 255 minus the 4 bytes of ".MP3"
        // leaves 251 for the stem. That holds 125 whole characters (250 bytes), so the name is 254
        // bytes; ASCII fills all 255.
        EXPECT_GE(name.toUtf8().size(), 254);
        EXPECT_TRUE(name.endsWith(QStringLiteral(".MP3")));
        // chopped(4) drops ".MP3", so the stem must be an unaltered prefix of the title. The cut
        // takes the title's tail, never the extension.
        EXPECT_TRUE(title.startsWith(name.chopped(4)));
        // Encoding to UTF-8 and decoding back returns the same string only when the cut left every
        // character whole.
        EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name); // whole characters only
    }
}

} // namespace
