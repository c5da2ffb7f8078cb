// No exception crosses the library boundary: each export runs its work through these.
#pragma once

#include <cstdio>
#include <exception>

namespace vlr {

template<typename Result, typename Work> Result guarded(Result failure, Work&& work) noexcept
{
    try {
        return work();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "VLR_DLL: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "VLR_DLL: unknown failure\n");
    }
    return failure;
}

template<typename Work> void guardedVoid(Work&& work) noexcept
{
    guarded(0, [&] {
        work();
        return 0;
    });
}

} // namespace vlr
