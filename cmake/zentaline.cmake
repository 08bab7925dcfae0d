# Build settings shared by every target of ours, and the one helper that adds a test.

if(ZENTALINE_SANITIZE)
  add_compile_options(-fsanitize=${ZENTALINE_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ZENTALINE_SANITIZE})
  if(ZENTALINE_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

# Warnings on our own code only (not on generated moc sources of Qt). They are errors only
# when ZENTALINE_WERROR is on, as in the project's scripts and CI: someone building the
# sources with another compiler release must not be stopped by a new warning.
option(ZENTALINE_WERROR "Treat compiler warnings in our own code as errors" OFF)
function(zentaline_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # GCC 12 at -O3 reports a false -Wrestrict inside libstdc++ for `"literal" + std::string`
  # (GCC bug 105651, fixed in GCC 13).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(ZENTALINE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# zentaline_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [DESKTOP] [OWN_MAIN] [TIMEOUT <s>]
#                    [DESKTOP_OPTIONS <scripts/desktop options...>])
#
# OWN_MAIN: the test brings its own main() (for example to create a QGuiApplication first).
#
# A unit test is a GoogleTest program whose cases are registered one by one with CTest.
# A DESKTOP test runs as a whole inside its own virtual desktop (scripts/desktop), so
# that its cases share one X server and window manager; such tests never use the
# developer's own display. ZENTALINE_TEST_PROPERTIES, when set (the Windows build sets it to
# its Wine fixture), are added to every test's properties.
function(zentaline_add_test)
  cmake_parse_arguments(T "DESKTOP;OWN_MAIN" "NAME;TIMEOUT" "SOURCES;LIBS;DESKTOP_OPTIONS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  zentaline_warnings(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest)
  if(NOT T_OWN_MAIN)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  target_compile_definitions(${T_NAME} PRIVATE
    ZENTALINE_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    ZENTALINE_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/tests"
    ZENTALINE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(T_DESKTOP)
    add_test(NAME ${T_NAME}
             COMMAND ${CMAKE_SOURCE_DIR}/scripts/desktop ${T_DESKTOP_OPTIONS} --run
                     $<TARGET_FILE:${T_NAME}>)
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS desktop
                         ${ZENTALINE_TEST_PROPERTIES})
  else()
    set_property(GLOBAL APPEND PROPERTY ZENTALINE_UNIT_TESTS ${T_NAME})
    gtest_discover_tests(${T_NAME}
                         DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS unit ENVIRONMENT QT_QPA_PLATFORM=offscreen
                                    ${ZENTALINE_TEST_PROPERTIES})
  endif()
endfunction()
