# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 GCC (posix threads,
# so that std::thread and std::mutex work). Third-party libraries built for
# Windows by ./run windows are found under VELTRANE_WINDOWS_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELTRANE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELTRANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELTRANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELTRANE_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${VELTRANE_MINGW_TRIPLE}-dlltool)

set(VELTRANE_WINDOWS_PREFIX "" CACHE PATH "Third-party libraries built for Windows")
set(CMAKE_FIND_ROOT_PATH /usr/${VELTRANE_MINGW_TRIPLE} ${VELTRANE_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static zlib, as every other library is linked.
set(ZLIB_USE_STATIC_LIBS ON)

# pkg-config answers for the Windows libraries only.
if(VELTRANE_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${VELTRANE_WINDOWS_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELTRANE_WINDOWS_PREFIX)

# Programs built here run under Wine (tests, discovery of their cases, the
# end-to-end scripts), through a wrapper that gives Wine its private prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)

# Each module carries its own copy of the compiler's runtime, so that programs
# and DLLs run without the MinGW runtime DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# The toolchain's delayimp.h as the Microsoft toolset declares it (const hooks).
set(CMAKE_CXX_FLAGS_INIT "-isystem ${CMAKE_CURRENT_LIST_DIR}/mingw-w64/include")
