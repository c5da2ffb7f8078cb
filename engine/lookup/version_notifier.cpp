/*
 * Keeps the notifier the program installed, under a lock, and hands each announcement to it or,
 * when none is installed, to standard error.
 */
#include "lookup/version_notifier.h"

#include <cstdio>
#include <mutex>

namespace vlr {

namespace {

struct Notifier {
    VersionNotifier function = nullptr;
    void* context = nullptr;
};

std::mutex& notifierLock()
{
    static auto* lock = new std::mutex; // never destroyed: a late thread may still ask at process exit
    return *lock;
}

Notifier& installed()
{
    static Notifier notifier;
    return notifier;
}

} // namespace

void setVersionNotifier(VersionNotifier notifier, void* context)
{
    std::lock_guard guard(notifierLock());
    installed() = { notifier, context };
}

void announceNewVersion(const std::string& caption, const std::string& text)
{
    Notifier notifier;
    {
        std::lock_guard guard(notifierLock());
        // The notifier is copied so it runs outside the lock; a notifier that waits for the user
        // would otherwise block setVersionNotifier.
        notifier = installed();
    }
    if (notifier.function) {
        notifier.function(caption.c_str(), text.c_str(), notifier.context);
        return;
    }
    std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
}

} // namespace vlr
