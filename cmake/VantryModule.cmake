# One library per module folder (or per layer sub-folder, given as DIR).
# Sources are collected from the folder and its sub-folders so that adding a
# file needs no edit here; headers are included by their path from the
# project root ("platform/DispatchQueue.h").
function(vantry_add_module target)
  cmake_parse_arguments(ARG "" "DIR" "LINKS" ${ARGN})
  set(folder ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_DIR)
    set(folder ${folder}/${ARG_DIR})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  if(NOT sources)
    return()  # a module folder without code yet
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  vantry_strict_qt(${target})
  add_dependencies(${target} VantryCheckLayers)
endfunction()

# Qt's strict defines: no implicit conversions between QString and 8-bit
# text, so that every such conversion names its encoding.
function(vantry_strict_qt target)
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_KEYWORDS)
endfunction()

# The test executable of a module target: every .cpp in tests/<Module>/,
# linked with the module and the shared test main (a QCoreApplication on the main thread).
function(vantry_add_tests module)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources OR NOT TARGET ${module})
    return()
  endif()
  set(target ${module}Tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE VantryTestSupport ${module})
  vantry_strict_qt(${target})
  vantry_discover_tests(${target})
endfunction()

# Registers every test of a test executable with CTest, with the extra
# ENVIRONMENT entries given. The environment that every test shares (its own
# home, git configuration, fonts, locale, time zone, offscreen Qt) is made
# by the shared test main, so that a test run straight from its executable
# gets it too.
function(vantry_discover_tests target)
  cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
  set(properties)
  if(ARG_ENVIRONMENT)
    set(properties PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${target} ${properties} DISCOVERY_TIMEOUT 60)
endfunction()
