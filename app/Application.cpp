/*
 * The application object's constructor registers the compiled-in resources, and notify wraps every
 * event delivery so a std::exception escaping a handler becomes an error box instead of ending the
 * process.
 */
#include "Application.h"

#include "AppMessage.h"

#include <cstdio>
#include <exception>

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    vellora::InitResources();
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        std::fprintf(stderr, "Vellora: an unknown failure stopped an action\n");
    }
    // False reports the event as not handled after a caught failure.
    return false;
}

void TApplication::ShowException(const std::exception& error)
{
    vellora::ShowErrorBox(QString::fromUtf8(error.what()));
}

// Q_INIT_RESOURCE declares its function in the enclosing namespace: it must be used outside ours.
static void initVelloraResources()
{
    Q_INIT_RESOURCE(vellora);
}

namespace vellora {
void InitResources()
{
    initVelloraResources();
}
} // namespace vellora
