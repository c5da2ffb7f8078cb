# Cross build for 64-bit Windows with Debian's mingw-w64. The -posix compilers are the ones with std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VELLORA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELLORA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELLORA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VELLORA_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VELLORA_MINGW_TRIPLET})
if(DEFINED ENV{VELLORA_WIN_DEPS})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{VELLORA_WIN_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The compiler's runtime stays in its DLLs (shipped beside the programs): C++ objects and exceptions cross
# between our DLLs, which is only safe when they all share one copy of libstdc++.
