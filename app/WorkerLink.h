// How a dialog's worker thread gets things done on the GUI thread: a blocking call that returns the
// GUI's answer, or a posted call that does not wait. Once the dialog closes the link, pending and later
// calls are dropped and every waiting worker is released (the call reports nullopt), so the dialog can
// always wait for its worker without a deadlock.
#pragma once

#include <QObject>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace vellora {

class WorkerLink {
public:
    // Made on the GUI thread.
    WorkerLink();
    ~WorkerLink();
    WorkerLink(const WorkerLink&) = delete;
    WorkerLink& operator=(const WorkerLink&) = delete;

    // GUI thread: drop what is queued and refuse what comes.
    void Close();

    // Worker thread: runs fn on the GUI thread and waits for it. Nullopt when the link is closed before
    // fn ran. An exception thrown by fn is raised again here.
    template<typename Fn>
    auto Call(Fn fn) -> std::optional<
        std::conditional_t<std::is_void_v<std::invoke_result_t<Fn>>, bool, std::invoke_result_t<Fn>>>;

    // Worker thread: runs fn on the GUI thread later; dropped when the link is closed first.
    void Post(std::function<void()> fn);

private:
    bool Queue(std::function<void()> fn);

    std::mutex mutex_;
    std::unique_ptr<QObject> context_; // lives on the GUI thread; queued calls die with it
};

template<typename Fn>
auto WorkerLink::Call(Fn fn) -> std::optional<
    std::conditional_t<std::is_void_v<std::invoke_result_t<Fn>>, bool, std::invoke_result_t<Fn>>>
{
    using Raw = std::invoke_result_t<Fn>;
    using Result = std::conditional_t<std::is_void_v<Raw>, bool, Raw>;
    // Only the queued call owns the promise: if the call is dropped unrun, the promise dies with it and
    // the waiting future is released with broken_promise.
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> answer = promise->get_future();
    const bool queued = Queue([promise, fn = std::move(fn)]() mutable {
        try {
            if constexpr (std::is_void_v<Raw>) {
                fn();
                promise->set_value(true);
            } else {
                promise->set_value(fn());
            }
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    promise.reset();
    if (!queued)
        return std::nullopt;
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return std::nullopt;
    }
}

} // namespace vellora
