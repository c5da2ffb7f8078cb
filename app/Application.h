// TApplication: the application object. A failure raised by the program's own helpers (the settings
// store's errors) that escapes an event handler stops that action and is shown in the standard error box;
// the program carries on.
#pragma once

#include <QApplication>

class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an escaped failure in the standard error box.
    static void ShowException(const std::exception& error);
};

namespace vellora {
// Registers the program's pictures (they live in a static library).
void InitResources();
} // namespace vellora
