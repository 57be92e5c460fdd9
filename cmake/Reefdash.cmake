# reefdash_library(NAME DIRS DEPS...): a static library of every .cpp under DIRS (a list).
# Globbing keeps each folder self-contained: a new source file needs no edit here.
function(reefdash_library name dirs)
  set(sources)
  foreach(dir ${dirs})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  # The browser's implementations of the seams stand in for the native ones in the web build
  # (cmake/Web.cmake names those); natively they are left out.
  if(EMSCRIPTEN)
    list(FILTER sources EXCLUDE REGEX "${REEFDASH_NATIVE_ONLY}")
  else()
    list(FILTER sources EXCLUDE REGEX "/backend/sdl/|/audio/sdl/|/engine/video/ffmpeg/|/web/")
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE) # header-only so far
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} ${scope} ${ARGN})
endfunction()

# reefdash_tests(LABEL DEPS...): one test binary for tests/LABEL, each case a CTest test labelled LABEL.
function(reefdash_tests label)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${label}/*.cpp")
  if(NOT sources)
    return()
  endif()
  set(target tests_${label})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARGN} test_support GTest::gtest GTest::gmock)
  gtest_discover_tests(${target}
    PROPERTIES LABELS ${label}
    # The device secret a test makes without a folder of its own stays in the build.
    ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config"
    DISCOVERY_TIMEOUT 60)
endfunction()
