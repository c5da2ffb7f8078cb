#include "ostrel.h"

#include "ostrel_defaults.h"

#include "common/per_thread.h"

#include <atomic>

CGlobalOption g_GlobalOption;

CGlobalOption::CGlobalOption()
{
    texts_[OPT_CDDB_HOST] = OSTREL_DEFAULT_CDDB_HOST;
    ints_[OPT_CDDB_PORT] = OSTREL_DEFAULT_CDDB_PORT;
    // Anonymous greeting: no user or machine name leaves the computer unless configured.
    texts_[OPT_CDDB_HELLO] = "anonymous localhost";
}

void CGlobalOption::Register_Int(enum_GLOBALOPTION option, int32_t* variable)
{
    std::lock_guard guard(lock_);
    if (variable == nullptr) {
        registered_.erase(option);
        return;
    }
    registered_[option] = variable;
}

int32_t CGlobalOption::Get_Int(enum_GLOBALOPTION option)
{
    std::lock_guard guard(lock_);
    if (auto it = registered_.find(option); it != registered_.end())
        return std::atomic_ref<int32_t>(*it->second).load(std::memory_order_relaxed);
    auto it = ints_.find(option);
    return it == ints_.end() ? 0 : it->second;
}

const char* CGlobalOption::Get_Str(enum_GLOBALOPTION option)
{
    // A per-thread copy: another thread's Set_Str cannot pull the text from under the caller.
    struct TextCopy { };
    std::string& copy = vlr::perThread<std::string, TextCopy>();
    std::lock_guard guard(lock_);
    auto it = texts_.find(option);
    copy = it == texts_.end() ? std::string() : it->second;
    return copy.c_str();
}

void CGlobalOption::Set_Int(enum_GLOBALOPTION option, int32_t value)
{
    std::lock_guard guard(lock_);
    if (auto it = registered_.find(option); it != registered_.end()) {
        // The owner reads its variable without the lock, so the store is atomic.
        std::atomic_ref<int32_t>(*it->second).store(value, std::memory_order_relaxed);
        return;
    }
    ints_[option] = value;
}

void CGlobalOption::Set_Str(enum_GLOBALOPTION option, const char* text)
{
    std::lock_guard guard(lock_);
    texts_[option] = text ? text : "";
}
