# The libraries the project builds on, as targets that the rest of the tree links alike on
# both hosts: pellorin::lzo2, CLI11::CLI11 and GoogleTest's GTest::gtest, gtest_main, gmock.
# On Linux they are Debian's packages; for Windows, LZO is built here from Debian's source
# (PELLORIN_LZO_SOURCE, fetched into the cache at the first configure), Qt from Debian's
# source as well (PELLORIN_QT_PREFIX, built into the cache at the first configure), GoogleTest
# from /usr/src, and CLI11's headers are taken from the host, being headers only.
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LZO2 REQUIRED IMPORTED_TARGET lzo2)
  add_library(pellorin_lzo2 INTERFACE)
  target_link_libraries(pellorin_lzo2 INTERFACE PkgConfig::LZO2)
  add_library(pellorin::lzo2 ALIAS pellorin_lzo2)
  if(PELLORIN_BUILD_TOOLS)
    find_package(CLI11 REQUIRED)
  endif()
  if(PELLORIN_BUILD_TESTS)
    find_package(GTest REQUIRED)
  endif()
  return()
endif()

set(PELLORIN_LZO_SOURCE "" CACHE PATH "Debian's lzo2 source, unpacked (scripts/debian-source.sh lzo2)")
if(NOT PELLORIN_LZO_SOURCE)
  # Fetched once per machine into the cache outside the checkout (scripts/windows-cache.sh).
  execute_process(COMMAND bash -c ". scripts/windows-cache.sh && scripts/debian-source.sh lzo2 \"$pellorin_cache/sources\""
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE lzo_source
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(PELLORIN_LZO_SOURCE ${lzo_source} CACHE PATH "Debian's lzo2 source, unpacked (scripts/debian-source.sh lzo2)" FORCE)
endif()
if(NOT EXISTS "${PELLORIN_LZO_SOURCE}/src/lzo1x_9x.c")
  message(FATAL_ERROR "PELLORIN_LZO_SOURCE does not hold LZO's source: '${PELLORIN_LZO_SOURCE}'")
endif()
file(GLOB lzo_sources ${PELLORIN_LZO_SOURCE}/src/*.c)
add_library(pellorin_lzo2 STATIC ${lzo_sources})
# The headers as lzo2.pc gives them (include/lzo), as system headers: LZO's own code is not ours
# to hold to our warnings. Its headers include each other as <lzo/...>, hence include/ too.
target_include_directories(pellorin_lzo2 SYSTEM PUBLIC ${PELLORIN_LZO_SOURCE}/include/lzo ${PELLORIN_LZO_SOURCE}/include)
target_include_directories(pellorin_lzo2 PRIVATE ${PELLORIN_LZO_SOURCE})
set_target_properties(pellorin_lzo2 PROPERTIES C_STANDARD 99 COMPILE_OPTIONS -w)
add_library(pellorin::lzo2 ALIAS pellorin_lzo2)

if(PELLORIN_BUILD_APP)
  # Qt for MinGW, static, built once per machine into the cache (scripts/build-qt-mingw.sh);
  # its moc and rcc are the host's. The script is asked at every configuration, so that a build
  # tree follows a change of Qt's flags; a prefix given by hand, one without the script's mark,
  # is taken as it is.
  set(PELLORIN_QT_PREFIX "" CACHE PATH "The static Qt for MinGW (scripts/build-qt-mingw.sh)")
  if(NOT PELLORIN_QT_PREFIX OR EXISTS ${PELLORIN_QT_PREFIX}/.pellorin-built)
    execute_process(COMMAND scripts/build-qt-mingw.sh ${CMAKE_TOOLCHAIN_FILE} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE qt_prefix OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(NOT qt_prefix STREQUAL PELLORIN_QT_PREFIX)
      # Qt's packages are looked up again, in the new prefix.
      get_property(cached_variables DIRECTORY PROPERTY CACHE_VARIABLES)
      foreach(variable IN LISTS cached_variables)
        if(variable MATCHES "^Qt6.*_DIR$")
          unset(${variable} CACHE)
        endif()
      endforeach()
      set(PELLORIN_QT_PREFIX ${qt_prefix} CACHE PATH "The static Qt for MinGW (scripts/build-qt-mingw.sh)" FORCE)
    endif()
  endif()
  list(APPEND CMAKE_FIND_ROOT_PATH ${PELLORIN_QT_PREFIX})
  list(APPEND CMAKE_PREFIX_PATH ${PELLORIN_QT_PREFIX})
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()

if(PELLORIN_BUILD_TOOLS)
  # Only CLI/ of the host's include folder, so that no other host header can leak in.
  set(cli11_include ${CMAKE_BINARY_DIR}/cli11-include)
  file(MAKE_DIRECTORY ${cli11_include})
  file(CREATE_LINK /usr/include/CLI ${cli11_include}/CLI SYMBOLIC)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${cli11_include})
endif()

if(PELLORIN_BUILD_TESTS)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
