# The libraries the project builds on, as targets that the rest of the tree links alike on
# both hosts: pellorin::lzo2, CLI11::CLI11 and GoogleTest's GTest::gtest, gtest_main, gmock.
# On Linux they are Debian's packages; for Windows, LZO is built here from Debian's source
# (PELLORIN_LZO_SOURCE), Qt is a static build of Debian's source (PELLORIN_QT_PREFIX), GoogleTest
# is built from its source package, and CLI11's headers are taken from the host, being headers
# only. A configure only looks for them: scripts/install-deps.sh fetches and builds what the
# Windows builds need into the cache outside the checkout (scripts/windows-cache.sh), and a
# configure that misses one says which script makes it.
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
  execute_process(COMMAND bash -c ". scripts/windows-cache.sh && scripts/debian-source.sh --path lzo2 \"$pellorin_cache/sources\""
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE lzo_source
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(NOT lzo_source)
    message(FATAL_ERROR "LZO's source for MinGW is not in the cache: run scripts/install-deps.sh, "
                        "or set PELLORIN_LZO_SOURCE to Debian's lzo2 source, unpacked")
  endif()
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
  # its moc and rcc are the host's. The script is asked at every configuration where the Qt of
  # this toolchain is, so that a build tree follows a change of Qt's flags; a prefix given by
  # hand, one without the script's mark, is taken as it is.
  set(PELLORIN_QT_PREFIX "" CACHE PATH "The static Qt for MinGW (scripts/build-qt-mingw.sh)")
  if(NOT PELLORIN_QT_PREFIX OR EXISTS ${PELLORIN_QT_PREFIX}/.pellorin-built)
    execute_process(COMMAND scripts/build-qt-mingw.sh --path ${CMAKE_TOOLCHAIN_FILE} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE qt_prefix OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(NOT EXISTS ${qt_prefix}/.pellorin-built)
      file(RELATIVE_PATH toolchain ${PROJECT_SOURCE_DIR} ${CMAKE_TOOLCHAIN_FILE})
      message(FATAL_ERROR "No static Qt for this toolchain at ${qt_prefix}: run scripts/build-qt-mingw.sh ${toolchain} "
                          "(scripts/install-deps.sh builds the i686 one), or set PELLORIN_QT_PREFIX")
    endif()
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
  # The host's Qt, whose moc and rcc the build runs: its packages' folder, and the prefix that
  # its host information package derives from that folder.
  find_path(PELLORIN_QT_HOST_CMAKE_DIR NAMES Qt6HostInfo/Qt6HostInfoConfig.cmake
            HINTS /usr/lib/x86_64-linux-gnu/cmake NO_CMAKE_FIND_ROOT_PATH
            DOC "The folder of the host Qt's CMake packages (Debian's qt6-base-dev)")
  if(NOT PELLORIN_QT_HOST_CMAKE_DIR)
    message(FATAL_ERROR "The host's Qt 6 is not found: run scripts/install-deps.sh, or set PELLORIN_QT_HOST_CMAKE_DIR")
  endif()
  set(QT_HOST_PATH_CMAKE_DIR ${PELLORIN_QT_HOST_CMAKE_DIR})
  get_filename_component(QT_HOST_PATH ${PELLORIN_QT_HOST_CMAKE_DIR}/../../.. ABSOLUTE)
endif()

if(PELLORIN_BUILD_TOOLS)
  # Only CLI/ of the host's include folder, so that no other host header can leak in.
  find_path(PELLORIN_CLI11_INCLUDE_DIR NAMES CLI/CLI.hpp HINTS /usr/include NO_CMAKE_FIND_ROOT_PATH
            DOC "The folder holding CLI11's CLI/ headers (Debian's libcli11-dev)")
  if(NOT PELLORIN_CLI11_INCLUDE_DIR)
    message(FATAL_ERROR "CLI11's headers are not found: run scripts/install-deps.sh, or set PELLORIN_CLI11_INCLUDE_DIR")
  endif()
  set(cli11_include ${CMAKE_BINARY_DIR}/cli11-include)
  file(MAKE_DIRECTORY ${cli11_include})
  file(CREATE_LINK ${PELLORIN_CLI11_INCLUDE_DIR}/CLI ${cli11_include}/CLI SYMBOLIC)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${cli11_include})
endif()

if(PELLORIN_BUILD_TESTS)
  find_path(PELLORIN_GOOGLETEST_SOURCE NAMES googlemock/src/gmock-all.cc
            HINTS /usr/src/googletest NO_CMAKE_FIND_ROOT_PATH
            DOC "GoogleTest's source, with googletest/ and googlemock/ (Debian's googletest)")
  if(NOT PELLORIN_GOOGLETEST_SOURCE)
    message(FATAL_ERROR "GoogleTest's source is not found: run scripts/install-deps.sh, or set PELLORIN_GOOGLETEST_SOURCE")
  endif()
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${PELLORIN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
