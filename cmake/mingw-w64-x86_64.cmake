# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (posix thread
# model, which std::thread needs). Libraries built for Windows are looked up
# in CORVATH_WINDOWS_PREFIX, never in the build machine's /usr.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CORVATH_WINDOWS_PREFIX "" CACHE PATH "Folder the Windows builds of the libraries are installed in")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CORVATH_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CORVATH_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must read the Windows libraries' .pc files, never the build
# machine's (whose flags name Linux libraries).
set(_corvath_pc_dirs "")
foreach(_prefix IN LISTS CORVATH_WINDOWS_PREFIX)
  list(APPEND _corvath_pc_dirs "${_prefix}/lib/pkgconfig")
endforeach()
string(REPLACE ";" ":" _corvath_pc_dirs "${_corvath_pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${_corvath_pc_dirs}")
set(ENV{PKG_CONFIG_PATH} "")

# One file per program: no MinGW runtime DLLs to ship or to find under wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
