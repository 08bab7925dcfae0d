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
# Tests are listed when CTest runs, not after linking: they run under Wine, in the build's
# Wine prefix, which is made once before the tests.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

enable_testing()

# The build's Wine: 64-bit Wine for the 64-bit build, 32-bit Wine for the 32-bit one.
# scripts/wine-run reads the word from wine-arch beside the prefixes.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(ZENTALINE_WINE_ARCH win64)
else()
  set(ZENTALINE_WINE_ARCH win32)
endif()
file(WRITE ${CMAKE_BINARY_DIR}/wine-arch "${ZENTALINE_WINE_ARCH}\n")

# Every Windows test runs inside the fixture `wine`: before the first test the build's
# prefixes are made (the template every test's prefix is copied from, and the prefix of the
# unit tests) and the unit tests' wineserver is started, kept running for the whole run;
# after the last one it is ended and waited for. Without it, the server would end whenever
# no test happened to run in the prefix, and a test starting in that moment would die
# before its first line.
set(ZENTALINE_WINE_RUN ${CMAKE_SOURCE_DIR}/scripts/wine-run --prefix ${CMAKE_BINARY_DIR}/wineprefix)
add_test(NAME wine_server_start COMMAND ${ZENTALINE_WINE_RUN} --server-start)
set_tests_properties(wine_server_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 900)
add_test(NAME wine_server_stop COMMAND ${ZENTALINE_WINE_RUN} --server-stop)
set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 300)
# Tests registered by zentaline_add_test (one per GoogleTest case) get it from here.
set(ZENTALINE_TEST_PROPERTIES FIXTURES_REQUIRED wine)

# zentaline_wine_directory(): every test added in the calling directory, before or after
# this call, requires the fixture. Called at the top of each directory with Windows tests.
function(zentaline_wine_directory)
  cmake_language(DEFER CALL zentaline_wine_directory_tests)
endfunction()
function(zentaline_wine_directory_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_property(TEST ${tests} APPEND PROPERTY FIXTURES_REQUIRED wine)
  endif()
endfunction()
