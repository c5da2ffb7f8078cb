// The flat look of the main window's menus, pop-up menus and toolbar: light blue menus with a darker
// icon column 24 pixels wide, a framed selection, black separators, no gradients.
#pragma once

#include <QString>

class QMenu;
class QWidget;

namespace vellora {

QString MenuStyleSheet();
QString ToolBarStyleSheet();

// Gives a menu (and the submenus made under it later) the flat look.
void ApplyFlatMenuStyle(QMenu* menu);

} // namespace vellora
