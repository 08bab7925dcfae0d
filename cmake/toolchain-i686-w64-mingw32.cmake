# Cross-build for 32-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-i686-posix).
# The programs and tests run here under 32-bit Wine (wine32 of Debian's i386 architecture),
# through scripts/wine-run, in a 32-bit prefix of their own.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

# The POSIX thread model compilers: only they have std::thread and std::mutex in GCC 12.
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libstdc++, libgcc and winpthread linked in, so a program needs no DLL beside it;
# the system DLLs (kernel32, user32, msvcrt, ...) are the only imports left.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)


# Cross-built tests run under Wine, in a prefix of their own inside the build directory.
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run;--prefix;${CMAKE_BINARY_DIR}/wineprefix")
