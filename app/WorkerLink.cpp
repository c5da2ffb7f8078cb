#include "WorkerLink.h"

#include <utility>

namespace vellora {

WorkerLink::WorkerLink()
    : context_(std::make_unique<QObject>())
{ }

WorkerLink::~WorkerLink()
{
    Close();
}

void WorkerLink::Close()
{
    std::unique_ptr<QObject> context;
    {
        std::lock_guard lock(mutex_);
        context = std::move(context_);
    }
    // Deleting the context removes the calls still queued for it; their promises are released.
    context.reset();
}

bool WorkerLink::Queue(std::function<void()> fn)
{
    std::lock_guard lock(mutex_);
    if (!context_)
        return false;
    return QMetaObject::invokeMethod(context_.get(), std::move(fn), Qt::QueuedConnection);
}

void WorkerLink::Post(std::function<void()> fn)
{
    Queue(std::move(fn));
}

} // namespace vellora
