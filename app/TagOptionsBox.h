// The options dialog's section for tags and file names: the e-mail address for CDDB servers, the name
// template of ripped files, the ID3 version and whether covers go into files.
#pragma once

#include "TagSettings.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QWidget;

// The controls belong to the dialog (Qt parents); this only holds them and moves values in and out.
class TTagOptionsBox {
public:
    // Height of the section, so the dialog can make room for it.
    static constexpr int kHeight = 102;

    TTagOptionsBox(QWidget* dialog, int top);

    QGroupBox* GroupBoxTags = nullptr;
    QLineEdit* EditEmail = nullptr;
    QLineEdit* EditNameTemplate = nullptr;
    QComboBox* ComboId3Version = nullptr;
    QCheckBox* CheckCoverArt = nullptr;

    void Show(const TagSettings& settings);
    // The settings as entered; false, with the reason for the user, when the address or template is unusable.
    bool Take(TagSettings& settings, QString& problem) const;
};
