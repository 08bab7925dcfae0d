# The Windows build, cross-built with cmake/toolchain-*-w64-mingw32.cmake (scripts/build-windows).
# It needs neither Qt nor X11; GoogleTest is built from Debian's sources for the target.

set(ZENTALINE_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources built for the Windows target (Debian package googletest)")
if(NOT EXISTS ${ZENTALINE_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${ZENTALINE_GTEST_SOURCE_DIR}: run scripts/setup")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ZENTALINE_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)
# Tests are listed when CTest runs, not after linking: the 32-bit tests cannot run here at
# all, and the 64-bit ones need the Wine prefix, which is made once before the tests.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

enable_testing()

# The portable core and its Win32 services; the Win32 faces add their folders below.
add_subdirectory(src/shared)
add_subdirectory(src/platform)
add_subdirectory(src/draw)
add_subdirectory(src/controller)
add_subdirectory(src/draw/win32)
add_subdirectory(src/controller/win32)

add_subdirectory(tests/windows)
add_subdirectory(bench/win32)
