/*
 * Carries the engine's version-check call to the GUI thread. The notifier queues a box onto the
 * application object and blocks on a condition variable until the box or the announcer is closed.
 * One lock guards the open flag and each call's closed flag.
 */
#include "VersionAnnouncer.h"

#include "AppMessage.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

namespace vellora {

namespace {

struct AnnouncerState {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
};

AnnouncerState& state()
{
    static auto* s = new AnnouncerState; // never destroyed: a late engine thread may still look
    return *s;
}

} // namespace

void InstallVersionAnnouncer()
{
    {
        std::lock_guard guard(state().lock);
        state().open = true;
    }
    // The flag is set before registering, so an announcement that arrives at once finds the
    // announcer open.
    VLRDLL_SetVersionNotifier(&AnnounceNewVersion, nullptr);
}

void CloseVersionAnnouncer()
{
    {
        std::lock_guard guard(state().lock);
        state().open = false;
    }
    state().changed.notify_all();
}

void VLRCALL AnnounceNewVersion(const char* caption, const char* text, void*)
{
    const QString captionText = QString::fromLocal8Bit(caption ? caption : "");
    const QString bodyText = QString::fromLocal8Bit(text ? text : "");
    AnnouncerState& s = state();
    std::unique_lock guard(s.lock);
    QCoreApplication* app = QCoreApplication::instance();
    if (!s.open || !app) {
        std::fprintf(stderr, "%s\n%s\n", caption ? caption : "", text ? text : "");
        return;
    }
    // Shared, so the queued call can still set it after the waiting thread has returned.
    auto closed = std::make_shared<bool>(false); // guarded by s.lock
    QMetaObject::invokeMethod(
        app,
        [captionText, bodyText, closed] {
            {
                std::lock_guard check(state().lock);
                // If the announcer closed after queuing, nothing is shown; the waiter was already
                // released by the !open test in its predicate.
                if (!state().open)
                    return;
            }
            // No owner window, only OK, no icon; the caption is the announcement's own.
            ShowBox(nullptr, bodyText, BoxIcon::None, BoxButtons::Ok, captionText);
            {
                std::lock_guard done(state().lock);
                *closed = true;
            }
            state().changed.notify_all();
        },
        Qt::QueuedConnection);
    // The lock is held from the open check until the wait releases it, so a Close cannot go
    // unseen; the queued call can take the lock only once this thread waits.
    s.changed.wait(guard, [&] { return *closed || !s.open; });
}

} // namespace vellora
