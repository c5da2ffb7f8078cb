// TfmMainWnd: the disc's metadata: album and artist beside the toolbar, the disc information dialog.
#include "MainWnd.h"

#include "DiscInfoDialog.h"
#include "TagSettings.h"

#include <QLabel>

#include <cstring>
#include <memory>

namespace {

struct LookupFree {
    void operator()(VLR_LOOKUP* l) const { VLRDLL_Meta_Free(l); }
};

// Copies text into a title slot, cut at a character boundary so the slot keeps valid UTF-8.
void putTitle(char (&slot)[VLR_TITLE_SIZE], const char* text)
{
    size_t n = std::strlen(text);
    if (n >= VLR_TITLE_SIZE) {
        n = VLR_TITLE_SIZE - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(slot, text, n);
    slot[n] = '\0';
}

} // namespace

void TfmMainWnd::LoadStoredMetadata()
{
    if (currentDrive_ == 0)
        return;
    // The local store only: a file read, quick enough for the GUI thread; the network waits for the dialog.
    const std::unique_ptr<VLR_LOOKUP, LookupFree> lookup(
        VLRDLL_Meta_Lookup(currentDrive_, VLR_META_LOCAL, nullptr, nullptr));
    if (lookup && VLRDLL_Meta_Wait(lookup.get()) > 0)
        SetDiscMetadata(VLRDLL_Disc_Copy(VLRDLL_Meta_Candidate(lookup.get(), 0)));
}

void TfmMainWnd::SetDiscMetadata(VLR_DISC* disc, bool applyTitles)
{
    discMeta_.reset(disc);
    if (!disc) {
        AlbumLabel->clear();
        AlbumLabel->setToolTip(QString());
        return;
    }
    const QString album = QString::fromUtf8(VLRDLL_Disc_Get(disc, "album"));
    const QString artist = QString::fromUtf8(VLRDLL_Disc_Get(disc, "albumartist"));
    const QString line = artist.isEmpty() ? album
        : album.isEmpty()                 ? artist
                                          : artist + QStringLiteral(" - ") + album;
    AlbumLabel->setText(AlbumLabel->fontMetrics().elidedText(line, Qt::ElideRight, AlbumLabel->width()));
    AlbumLabel->setToolTip(line.toHtmlEscaped());
    if (!applyTitles)
        return;
    // The edited titles go the way looked-up titles go: into the list's rows.
    auto table = std::make_unique<TitleTable>();
    std::memset(table.get(), 0, sizeof *table);
    bool any = false;
    for (int i = 0; i < VLRDLL_Disc_TrackCount(disc); ++i) {
        const int number = std::atoi(VLRDLL_Disc_GetTrack(disc, i, "number"));
        const char* title = VLRDLL_Disc_GetTrack(disc, i, "title");
        if (number >= 1 && number <= VLR_TITLE_SLOTS && title && *title) {
            putTitle(table->Titles[number - 1], title);
            any = true;
        }
    }
    // Rows without a title keep what they show.
    for (int i = 0; any && i < tracks_.count(); ++i) {
        const vellora::TrackList::Row& row = *tracks_.row(i);
        if (row.track >= 1 && row.track <= VLR_TITLE_SLOTS && table->Titles[row.track - 1][0] == '\0')
            putTitle(table->Titles[row.track - 1], row.title.c_str());
    }
    if (any)
        ApplyTitles(currentDrive_, *table);
}

void TfmMainWnd::DiscInfoClick()
{
    if (currentDrive_ == 0 || RipDialogOpen())
        return;
    // The user's address (for the CDDB greeting) and the cover choice of the options reach the engine here.
    const TagSettings settings = ReadTagSettings();
    VLRDLL_Meta_SetSetting("email", settings.email.toUtf8().constData());
    VLRDLL_Meta_SetSetting("cover_art", settings.coverArt ? "1" : "0");
    TDiscInfoDialog dialog(this, currentDrive_, discMeta_.get());
    if (!discMeta_)
        dialog.lookUp(VLR_META_ALL);
    if (dialog.exec() == QDialog::Accepted)
        SetDiscMetadata(dialog.takeResult(), true);
}
