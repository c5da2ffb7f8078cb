// Shows one dialog as a user sees it and writes a screenshot of the screen, for looking at the dialogs
// under Xvfb (dialog_shots.sh). The progress pages are shot during a real run on a generated disc.
// Usage: vellora-dialog-shots rip|rip-progress|rip-flac-progress|rip-report|converter|converter-progress|
//        options|discinfo|discinfo-web OUTPUT.png
// discinfo finds the disc in a local store of its own; discinfo-web asks the services the environment names.
#include "Application.h"
#include "Converter.h"
#include "DiscInfoDialog.h"
#include "Option.h"
#include "Output.h"
#include "RipReport.h"
#include "discgen.h"
#include "vlr_dll.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Three ticked rows on drive D for the rip dialog; Item builds a row from the index alone, so
// index 0 gives ticked Music 1 for track 1.
class Rows : public RipTrackSource {
public:
    DriveLetter CurrentDrive() const override { return 'D'; }
    int32_t TickedTrackCount() const override { return 3; }
    int ItemCount() const override { return 3; }
    std::optional<RipTrackRow> Item(int index) const override
    {
        return RipTrackRow { true, QStringLiteral("Music %1").arg(index + 1),
            static_cast<uint32_t>(index + 1) };
    }
};

void shootAndClose(QDialog* dialog, const QString& file, int afterMs)
{
    // Owned by the dialog, so the timer runs inside its exec; the import command grabs the whole
    // root window into file.
    QTimer::singleShot(afterMs, dialog, [dialog, file] {
        const int status = QProcess::execute(
            QStringLiteral("import"), { QStringLiteral("-window"), QStringLiteral("root"), file });
        // A command that fails or cannot start is reported, but the dialog still closes so the
        // program ends.
        if (status != 0)
            std::fprintf(stderr, "import failed (%d)\n", status);
        dialog->close(); // on a progress page: stops the run, which then ends the dialog
    });
}

} // namespace

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: vellora-dialog-shots KIND OUTPUT.png\n");
        return 2;
    }
    const QString kind = QString::fromLocal8Bit(argv[1]);
    const QString file = QString::fromLocal8Bit(argv[2]);
    QTemporaryDir work;
    // Exits with 1 when the temporary folder or the engine cannot be set up; 2 means a bad command
    // line.
    if (!work.isValid() || VLRDLL_OnInit() != 1)
        return 1;
    const std::string dir = work.path().toStdString();
    // Long enough tracks that the progress page stays up while the screen is shot.
    const auto disc = discgen::writeImage(dir, "shots",
        { { discgen::Kind::Audio, 30000, 0, 0 }, { discgen::Kind::Audio, 300, 0, 0 },
            { discgen::Kind::Audio, 300, 0, 0 } });
    // Maps drive D to the generated cue sheet for the engine.
    setenv("VELLORA_DRIVES", ("D=" + disc.cue).c_str(), 1);
    const QString out = work.path() + QStringLiteral("/out");

    Rows rows;
    std::unique_ptr<QDialog> dialog;
    // Tested before the startsWith("rip") branch, which would otherwise take rip-report.
    if (kind == QLatin1String("rip-report")) {
        // One track of each kind of outcome.
        DiscRipReport report;
        report.exitStatus = 4;
        report.summary = QStringLiteral(
            "2 of 4 tracks accurate, 1 not accurate, 1 not in database; 3 sectors unreadable");
        report.logPath = QStringLiteral("/home/user/Music/The Testers/Tide Lines/rip.log");
        const char* verdicts[] = { "accurate (confidence 12 of 12)", "accurate (confidence 3 of 14)",
            "not accurate (best confidence 5)", "not in database" };
        for (uint32_t t = 1; t <= 4; ++t) {
            DiscRipTrackResult track;
            track.track = t;
            // Both %1 markers take t, so track 1 is "01 Song number 1.flac".
            track.path
                = QStringLiteral("/home/user/Music/The Testers/Tide Lines/0%1 Song number %1.flac").arg(t);
            track.status = VLR_TRACK_DONE;
            track.verdict = QString::fromLatin1(verdicts[t - 1]);
            // Unreadable sectors on track 3, repairs on track 2 and a second read on tracks 2 to 4
            // give each kind of outcome a row.
            track.unreadable = t == 3 ? 3 : 0;
            track.repaired = t == 2 ? 17 : 0;
            track.readAgain = t >= 2;
            report.tracks.push_back(track);
        }
        dialog = std::make_unique<TRipReport>(nullptr, report);
    } else if (kind.startsWith(QLatin1String("rip"))) {
        auto rip = std::make_unique<TfmOutputSelect>(nullptr, rows);
        if (kind == QLatin1String("rip-flac-progress"))
            rip->Mode = kRipModeFlac;
        if (kind.endsWith(QLatin1String("progress"))) {
            rip->Edit1->setText(out);
            // Starts the run 300 ms into exec, well before the 900 ms shot.
            QTimer::singleShot(300, rip.get(), [r = rip.get()] { r->FlatButton2->click(); });
        }
        dialog = std::move(rip);
    } else if (kind.startsWith(QLatin1String("converter"))) {
        auto converter = std::make_unique<TfmConverter>(nullptr);
        converter->Mode = 1;
        if (kind == QLatin1String("converter-progress")) {
            const std::string wav = dir + "/a long recording.wav";
            // Rips the long first track to a WAV, so the conversion has a long source to show
            // progress on.
            VLRDLL_Track_to_WAV('D', 1, wav.c_str(), nullptr);
            // Answers the source picker with that one file.
            vellora::SetOpenFilesSeam([wav](const QString&, const QString&) {
                return std::optional<QStringList>(QStringList { QString::fromStdString(wav) });
            });
            converter->FlatButton3->click();
            converter->FlatEdit2->setText(out);
            QTimer::singleShot(300, converter.get(), [c = converter.get()] { c->FlatButton1->click(); });
        }
        dialog = std::move(converter);
    } else if (kind.startsWith(QLatin1String("discinfo"))) {
        if (kind == QLatin1String("discinfo")) {
            const std::string store = dir + "/cddb";
            setenv("VELLORA_CDDB_DIR", store.c_str(), 1);
            QDir().mkpath(QString::fromStdString(store + "/misc"));
            // The store file is named by the disc id as eight lowercase hex digits inside misc,
            // which name[16] holds with its terminator.
            const uint32_t id = discgen::freedbDiscId(disc.trackStart, disc.leadout);
            char name[16];
            std::snprintf(name, sizeof name, "%08x", id);
            std::FILE* f = std::fopen((store + "/misc/" + name).c_str(), "w");
            if (!f)
                return 1;
            // The markup in the title shows in the shot how outside text is displayed.
            std::fprintf(f,
                "DISCID=%s\nDTITLE=Various Artists / Harbour Nights <b>not bold</b>\nDYEAR=2003\n"
                "DGENRE=Ambient\nTTITLE0=Lumen Choir / Pier at Dawn\nTTITLE1=Dax Ferro / Gull\n"
                "TTITLE2=Nell Osei / Wake\n",
                name);
            std::fclose(f);
        }
        // For discinfo-web no store is written, so the lookup goes to the services the environment
        // names.
        auto info = std::make_unique<TDiscInfoDialog>(nullptr, 'D', nullptr);
        info->lookUp(VLR_META_ALL);
        dialog = std::move(info);
    } else if (kind == QLatin1String("options")) {
        dialog = std::make_unique<TfmOptions>(nullptr);
    } else {
        std::fprintf(stderr, "unknown dialog %s\n", argv[1]);
        return 2;
    }
    // Progress pages wait 900 ms, the disc lookups 2500 ms to fill in, and the rest 600 ms.
    shootAndClose(dialog.get(), file,
        kind.endsWith(QLatin1String("progress"))         ? 900
            : kind.startsWith(QLatin1String("discinfo")) ? 2500
                                                         : 600);
    dialog->exec();
    // The dialog goes before the engine shuts down, and the temporary folder with the disc goes
    // after both.
    dialog.reset();
    VLRDLL_OnExit();
    return 0;
}
