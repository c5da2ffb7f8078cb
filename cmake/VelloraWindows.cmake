# The Windows build (mingw-w64 from Linux, see scripts/windows/build.sh): settings every target shares.
# Files named *_win.cpp hold the Windows side of a seam (see vellora_platform_sources).
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601
  # 64-bit file offsets, and the C runtime's gmtime_r and localtime_r.
  _FILE_OFFSET_BITS=64 _POSIX_THREAD_SAFE_FUNCTIONS=200112L
  # printf with the C99 formats (%zu, %lld) the sources use.
  __USE_MINGW_ANSI_STDIO=1)
# The few POSIX names the shared sources use (common/win/posix_compat.h), ahead of every source file.
add_compile_options("SHELL:-include ${CMAKE_SOURCE_DIR}/common/win/posix_compat.h"
  # Large sources (the tests) outgrow the default object format's section count.
  -Wa,-mbig-obj)
# Their definitions, linked into every library and program (those of pwrite, pread, fsync and sigaction).
add_library(vlr_posix_compat STATIC ${CMAKE_SOURCE_DIR}/common/win/posix_compat_win.cpp)
link_libraries(vlr_posix_compat)
# GCC 12 warns of overlapping copies inside libstdc++'s string concatenation when it inlines it at -O3
# (-Wrestrict, a known false positive of that release); nothing of ours is concerned.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
# Our DLLs carry their targets' names (VLR_DLL.dll, Tavik_DLL.dll, ...), not the "lib" prefix of
# mingw's default; their import libraries keep theirs (libVLR_DLL.dll.a).
set(CMAKE_SHARED_LIBRARY_PREFIX "")
# No GUI, desktop data or installer here: the engine, its layers and the command-line program.
set(VELLORA_BUILD_GUI OFF CACHE BOOL "Build the Qt GUI program" FORCE)
