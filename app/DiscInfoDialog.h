// The disc information dialog: pick among the matches a lookup found, edit album, artist, year, genre and
// every track's title and artist, see the cover and where the data came from, look up again, save to the
// local store. Outside text is shown and edited as plain text only.
#pragma once

#include "vlr_dll.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TDiscInfoDialog : public QDialog {
    Q_OBJECT

public:
    // current: the record the window holds (may be null); copied, never kept.
    TDiscInfoDialog(QWidget* parent, char drive, const VLR_DISC* current);
    ~TDiscInfoDialog() override;

    // The edited record, owned by the caller from now on (free with VLRDLL_Disc_Free); null when none.
    VLR_DISC* takeResult();
    // Starts a lookup of the chosen source (VLR_META_*); the matches replace the list when it ends.
    void lookUp(int source);
    bool lookupRunning() const { return lookup_ != nullptr; }

    QComboBox* Matches = nullptr;
    QComboBox* Source = nullptr;
    QLineEdit* Album = nullptr;
    QLineEdit* Artist = nullptr;
    QLineEdit* Year = nullptr;
    QLineEdit* Genre = nullptr;
    QTableWidget* Tracks = nullptr;
    QLabel* Cover = nullptr;
    QLabel* Origin = nullptr;
    QLabel* Status = nullptr;
    QPushButton* LookUpButton = nullptr;
    QPushButton* SaveButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void lookupEnded();
    void showMatch(int index);
    // The fields as edited, written into the shown record.
    void storeEdits();
    static void VLRCALL onLookupDone(VLR_LOOKUP* lookup, void* context);

    char drive_;
    VLR_LOOKUP* lookup_ = nullptr;
    std::vector<VLR_DISC*> matches_; // owned copies
    int shown_ = -1;
};
