#include "Startup.h"

#include "AppMessage.h"
#include "Application.h"
#include "Base.h"
#include "MainWnd.h"
#include "Product.h"
#include "VersionAnnouncer.h"
#include "WindowPlacement.h"

#include <QApplication>

#include <exception>
#include <memory>

namespace vellora {

bool VersionCheckAllowed()
{
    int32_t value = 0;
    return !ReadNumber(value, "CheckNewVersion") || value != 0;
}

int RunProgram(QApplication& app, const EngineEntry& engine)
{
    if (!engine.OnInit()) {
        ShowBox(nullptr,
            QStringLiteral("There is a system internal error! Please report it to ") + SupportMailAddress()
                + QStringLiteral(". "),
            BoxIcon::Error);
        return 0;
    }
    InstallVersionAnnouncer();
    try {
        if (VersionCheckAllowed())
            engine.CheckNewVersion();
    } catch (const std::exception& error) {
        // A setting of the wrong type: shown, and the program starts without the check.
        TApplication::ShowException(error);
    }

    SetApplicationTitle();
    InstallDesktopOpener();
    std::unique_ptr<TfmMainWnd> window;
    try {
        window = std::make_unique<TfmMainWnd>(engine);
        window->show();
        app.exec();
    } catch (const std::exception& error) {
        if (!window)
            fmMainWnd = nullptr; // its creation failed half-way
        TApplication::ShowException(error);
    }
    if (window) {
        window.reset(); // its destruction stops the engine
    } else {
        // The window never came to be: stop what start-up started.
        CloseVersionAnnouncer();
        engine.OnExit();
    }
    return 0;
}

} // namespace vellora
