/*
 * Holds the style sheets of the main window's menus and toolbar, and gives a menu its look. The
 * sheets are built anew on each call; ApplyFlatMenuStyle sets the menu's font families, the menu
 * sheet and the flag that drops the system shadow, so a menu should go through it rather than take
 * the sheet alone.
 */
#include "FlatStyle.h"

#include <QMenu>

namespace vellora {

// An item's 30-pixel left padding puts its text past the 24-pixel column painted down the left
// edge, the separator's 28-pixel left margin starts it just after that column, and the check
// indicator sits 4 pixels in, inside the column.
QString MenuStyleSheet()
{
    // The icon column is a picture 24 pixels wide repeated down the menu's left edge.
    return QStringLiteral(
        "QMenu {"
        "  background-color: #B7C9E6;"
        "  background-image: url(:/skin/menu_column.png);"
        "  background-repeat: repeat-y;"
        "  background-position: left;"
        "  border: 1px solid #5B71A2;"
        "  padding: 1px 0px;"
        "  font-size: 12px;"
        "}"
        "QMenu::item {"
        "  color: #000000;"
        "  background: transparent;"
        "  border: 1px solid transparent;"
        "  padding: 3px 20px 3px 30px;"
        "  margin: 0px 1px;"
        "}"
        "QMenu::item:selected {"
        "  background-color: #7588B1;"
        "  border: 1px solid palette(highlight);"
        "  color: #FFFFFF;"
        "}"
        "QMenu::item:disabled { color: #7A7A7A; }"
        "QMenu::icon { padding-left: 4px; }"
        "QMenu::indicator { width: 16px; height: 16px; left: 4px; }"
        "QMenu::indicator:checked {"
        "  background-color: #8095C2;"
        "  border: 1px solid #5B71A2;"
        "  image: url(:/skin/menu_check.png);"
        "}"
        "QMenu::separator { height: 1px; background: #000000; margin: 2px 2px 2px 28px; }"
        "QMenu::right-arrow { image: url(:/skin/menu_arrow.png); width: 8px; height: 8px; right: 6px; }");
}

QString ToolBarStyleSheet()
{
    // Only the frame named ToolBar1 gets the toolbar background; the tool-button rules reach every
    // tool button under the widget the sheet is set on, and the drop-down indicator of a button
    // with a menu is hidden.
    return QStringLiteral("QFrame#ToolBar1 { background-color: #5B71A2; border: none; }"
                          "QToolButton {"
                          "  background-color: #5B71A2;"
                          "  color: #FFFFFF;"
                          "  border: 1px solid transparent;"
                          "  font-size: 12px;"
                          "  padding: 0px;"
                          "}"
                          "QToolButton:hover, QToolButton:open, QToolButton:pressed {"
                          "  background-color: #8095C2;"
                          "  border: 1px solid #D2DCEA;"
                          "}"
                          "QToolButton::menu-indicator { image: none; width: 0px; }");
}

void ApplyFlatMenuStyle(QMenu* menu)
{
    // SimSun where it is installed, a plain sans-serif face elsewhere (the style sheet sets only the size).
    QFont face = menu->font();
    // Starts from the menu's own font, so only the families change and the sheet's 12-pixel size
    // still applies.
    face.setFamilies({ QStringLiteral("SimSun"), QStringLiteral("DejaVu Sans") });
    menu->setFont(face);
    // Qt's style sheets cascade to child widgets, which is how submenus made under this menu later
    // get the same look.
    menu->setStyleSheet(MenuStyleSheet());
    // Menus are windows of their own: flat, without the system's shadow.
    menu->setWindowFlag(Qt::NoDropShadowWindowHint, true);
}

} // namespace vellora
