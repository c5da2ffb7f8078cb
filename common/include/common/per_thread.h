// One object per thread, made on first use and destroyed when its thread ends.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

namespace vlr {

#ifdef _WIN32
// mingw-w64's GCC may run a thread_local object's destructor in a DLL after the thread's emulated TLS
// block was freed (a crash at thread exit), so Windows keeps the object in fiber-local storage, whose
// callback destroys it. Our DLLs stay loaded for the life of the process, so the index is never freed.
template<typename T, typename Tag = T> T& perThread()
{
    static const DWORD index = ::FlsAlloc([](void* object) { delete static_cast<T*>(object); });
    auto* object = static_cast<T*>(::FlsGetValue(index));
    if (!object) {
        object = new T();
        ::FlsSetValue(index, object);
    }
    return *object;
}
#else
template<typename T, typename Tag = T> T& perThread()
{
    thread_local T object;
    return object;
}
#endif

} // namespace vlr
