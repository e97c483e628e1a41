# Helpers shared by every folder of the build.

# Libraries of subsystems that register themselves with the main window.
set(RU4_SUBSYSTEM_LIBRARIES ru4_editing ru4_formatting ru4_inserting ru4_archive ru4_encryption ru4_finder ru4_proofing ru4_output ru4_online ru4_system ru4_office ru4_recovery)

# ru4_library(NAME SOURCES... [DEPENDS libs...])
# One static library per subsystem folder; its headers are included as "folder/file.h" from src/.
function(ru4_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# ru4_test(NAME SOURCES... [DEPENDS libs...])
# A GoogleTest executable with a QApplication on the offscreen platform; every test case
# becomes a CTest test so that ctest -j runs them in parallel.
# BOTH_LAYOUTS: an editor test program whose tests run twice, the second time with every new
# editor laying plain text out line by line (RU4_TEST_LINE_LAYOUT, suffix ".LineLayout").
function(ru4_test name)
  cmake_parse_arguments(ARG "BOTH_LAYOUTS" "" "SOURCES;DEPENDS" ${ARGN})
  if(ARG_BOTH_LAYOUTS)
    list(APPEND ARG_SOURCES ${CMAKE_SOURCE_DIR}/tests/support/line_layout_switch.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ru4_test_support ${ARG_DEPENDS} GTest::gtest GTest::gmock)
  # The main window links its subsystem libraries whole; a test that also names one of them
  # directly gets it whole as well.
  foreach(subsystem IN LISTS RU4_SUBSYSTEM_LIBRARIES)
    set_property(TARGET ${name} PROPERTY LINK_LIBRARY_OVERRIDE_${subsystem} WHOLE_ARCHIVE)
  endforeach()
  target_compile_definitions(${name} PRIVATE RU4_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             RU4_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
    DISCOVERY_TIMEOUT 60)
  if(ARG_BOTH_LAYOUTS)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      TEST_SUFFIX ".LineLayout"
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;RU4_TEST_LINE_LAYOUT=1"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt, so that a
# new subsystem or test folder joins the build without editing its parent.
function(ru4_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
