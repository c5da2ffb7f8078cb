// The skin's colours: those of the window's menus, toolbar and list, and a few shades between them.
#pragma once

#include <QColor>

namespace skin {

inline const QColor kToolbar(0x5B, 0x71, 0xA2); // toolbar, title strip, frames
inline const QColor kSlate(0x3E, 0x48, 0x57); // list background, status text, dark lines
inline const QColor kPanel(0x40, 0x4A, 0x59); // list panel, player strip
inline const QColor kPale(0xD2, 0xDC, 0xEA); // list text, header strip, status bar
inline const QColor kMenu(0xB7, 0xC9, 0xE6); // menus, window body
inline const QColor kColumn(0x8E, 0xAA, 0xD9); // menu icon column, accents
inline const QColor kSelection(0x75, 0x88, 0xB1); // menu selection
inline const QColor kChecked(0x80, 0x95, 0xC2); // checked items, hovered buttons
inline const QColor kAbout(0xB4, 0xC5, 0xDE); // About box
inline const QColor kInk(0x26, 0x2D, 0x38); // deepest shade: shadows, glyph outlines
inline const QColor kWhite(0xFF, 0xFF, 0xFF);
inline const QColor kKey(0xFF, 0x00, 0xFF); // outside the window's outline

} // namespace skin
