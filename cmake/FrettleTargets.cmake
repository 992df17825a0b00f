# Shared compile settings and helpers for every Frettle target.

add_library(frettle_warnings INTERFACE)
target_compile_options(frettle_warnings INTERFACE -Wall -Wextra $<$<BOOL:${FRETTLE_WERROR}>:-Werror>
  # gcc 12 reports std::string concatenation at -O3 as overlapping memcpy (a known false
  # positive in its own headers); keep it a warning so Release builds with -Werror work.
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-error=restrict>)

if(FRETTLE_SANITIZE)
  set(_frettle_sanitize ${FRETTLE_SANITIZE})
  # gcc's "undefined" leaves out float-to-integer overflow, which song lengths have hit before.
  if(FRETTLE_SANITIZE MATCHES "undefined")
    string(APPEND _frettle_sanitize ",float-cast-overflow")
  endif()
  add_compile_options(-fsanitize=${_frettle_sanitize} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_frettle_sanitize})
endif()

# frettle_library(NAME SOURCES... [DEPS targets...])
# Defines frettle_NAME with the alias frettle::NAME; headers are included as "NAME/header.h".
function(frettle_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(frettle_${name} STATIC ${ARG_SOURCES})
  add_library(frettle::${name} ALIAS frettle_${name})
  target_include_directories(frettle_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(frettle_${name} PUBLIC ${ARG_DEPS} PRIVATE frettle_warnings)
endfunction()

# frettle_test(NAME SOURCES... [DEPS targets...]) — one GoogleTest executable registered with CTest.
function(frettle_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock frettle_warnings)
  target_compile_definitions(${name} PRIVATE
    FRETTLE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    FRETTLE_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
