# Native (Linux) build: the unit tests over fakes, the layer and ownership checks, the extraction
# benchmark and the fuzz targets.

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(QF_FAKE_SOURCES
  tests/fakes/FakeFileSystem.cpp
  tests/fakes/FakeRegistry.cpp
  tests/fakes/FakeShellLinks.cpp
  tests/fakes/FakeUi.cpp)
list(TRANSFORM QF_FAKE_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)

set(QF_UNIT_SOURCES
  tests/unit/toolkit/AccessibleSnapshot_test.cpp
  tests/unit/toolkit/AccessibleTree_test.cpp
  tests/unit/setup/form/ArchiveCheckBeside_test.cpp
  tests/unit/setup/form/ArchivePin_test.cpp
  tests/unit/toolkit/Controls_test.cpp
  tests/unit/setup/routines/CreateFolderPath_test.cpp
  tests/unit/setup/routines/CreateShortcut_test.cpp
  tests/unit/setup/routines/DeleteFolder_test.cpp
  tests/unit/platform/DpiScale_test.cpp
  tests/unit/platform/SlimSync_test.cpp
  tests/unit/platform/NewName_test.cpp
  tests/unit/toolkit/ErrorReport_test.cpp
  tests/unit/setup/routines/ExpandEnvRefs_test.cpp
  tests/unit/platform/ExtendedPath_test.cpp
  tests/unit/fakes/FakeRegistry_test.cpp
  tests/unit/fakes/FileSystemContract_test.cpp
  tests/unit/setup/routines/FolderTree_test.cpp
  tests/unit/setup/places/GameFolderGuard_test.cpp
  tests/unit/setup/places/GameLayout_test.cpp
  tests/unit/setup/places/UserFolderRemoval_test.cpp
  tests/unit/setup/places/UserSideFolder_test.cpp
  tests/unit/setup/start/HandOverCopy_test.cpp
  tests/unit/setup/form/InstallReport_test.cpp
  tests/unit/setup/form/InstallSequence_test.cpp
  tests/unit/setup/record/InstallationRecord_test.cpp
  tests/unit/setup/start/LogFileName_test.cpp
  tests/unit/platform/PathText_test.cpp
  tests/unit/platform/ProgramImage_test.cpp
  tests/unit/setup/form/ProgressPosition_test.cpp
  tests/unit/platform/RegionData_test.cpp
  tests/unit/fakes/RegistryContract_test.cpp
  tests/unit/setup/start/Relaunch_test.cpp
  tests/unit/setup/start/ReportingUi_test.cpp
  tests/unit/setup/form/TForm1_test.cpp
  tests/unit/toolkit/TRegistry_test.cpp
  tests/unit/toolkit/TZipMaster_test.cpp
  tests/unit/setup/record/UninstallEntry_test.cpp
  tests/unit/setup/places/StagedInstall_test.cpp
  tests/unit/setup/form/UninstallSequence_test.cpp
  tests/unit/setup/form/UserSideValues_test.cpp
  tests/unit/toolkit/zip/ZipConformance_test.cpp
  tests/unit/toolkit/zip/ZipDirectory_test.cpp
  tests/unit/toolkit/zip/ZipEntryName_test.cpp
  tests/unit/toolkit/zip/ExtractionWorkers_test.cpp
  tests/unit/toolkit/zip/ZipExtractionStops_test.cpp
  tests/unit/toolkit/zip/ZipFuzzReplay_test.cpp
  tests/unit/explorer/Explorer.cpp
  tests/unit/explorer/ExploredMachine.cpp
  tests/unit/explorer/ExploredPorts.cpp
  tests/unit/explorer/Explorer_test.cpp
  tests/unit/explorer/Invariants.cpp
  tests/unit/explorer/UserProgram.cpp)
list(TRANSFORM QF_UNIT_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)

add_executable(unit_tests ${QF_UNIT_SOURCES} ${QF_FAKE_SOURCES})
target_include_directories(unit_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/fuzz)
target_link_libraries(unit_tests PRIVATE qf_setup qf_posix GTest::gtest_main GTest::gmock)
target_compile_definitions(unit_tests PRIVATE QF_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
include(GoogleTest)
gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)

# Includes in src/ run one way only (the table is QF_LAYERS in src/CMakeLists.txt).
add_test(NAME layers
         COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/check_layers.py
                 --src ${PROJECT_SOURCE_DIR}/src --table "${QF_LAYERS}")
set_tests_properties(layers PROPERTIES LABELS unit)

# Win32 handles are freed only by their owners (win32/ScopedHandle.h, Gdi.h, ComPtr.h).
add_test(NAME ownership
         COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/check_ownership.py
                 --src ${PROJECT_SOURCE_DIR}/src --owners win32/ScopedHandle.h win32/Gdi.h win32/ComPtr.h)
set_tests_properties(ownership PROPERTIES LABELS unit)

# The docs' commands, options, paths and links still exist (README.md and docs/*.md).
add_test(NAME docs
         COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/check_docs.py --root ${PROJECT_SOURCE_DIR})
set_tests_properties(docs PROPERTIES LABELS unit)

# The C++ of src/ and tests/ is as .clang-format lays it out.
find_program(QF_CLANG_FORMAT NAMES clang-format-14 clang-format REQUIRED)
add_test(NAME format
         COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/check_format.py
                 --clang-format ${QF_CLANG_FORMAT} --root ${PROJECT_SOURCE_DIR} src tests)
set_tests_properties(format PROPERTIES LABELS unit)

# scripts/install-deps.sh on machines played by stand-ins of dpkg and apt: a fresh one, a complete
# one, one with a package missing, one whose apt fails.
add_test(NAME install_deps
         COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tests/deps/test_install_deps.py)
set_tests_properties(install_deps PROPERTIES LABELS deps)

foreach(name bare_inflate extract)
  add_executable(bench_${name} ${PROJECT_SOURCE_DIR}/bench/${name}.cpp)
  target_link_libraries(bench_${name} PRIVATE qf_toolkit qf_posix)
endforeach()

# The distribution's check: an archive read back through the component, its files only summed up.
add_executable(read_back ${PROJECT_SOURCE_DIR}/tools/read_back.cpp)
target_include_directories(read_back PRIVATE ${PROJECT_SOURCE_DIR}/bench)
target_link_libraries(read_back PRIVATE qf_toolkit qf_posix)

# The packer's checks and bytes, and a game with an entry over 4 GiB read back by read_back (a
# sparse file: it takes no room); the maker's release (make-dist.sh, check-release.sh and
# sign-check.sh making distributions of build/win32, when it is built). Once, in the plain build:
# the sanitizers add nothing to Python.
if(NOT QF_SANITIZE)
  add_test(NAME pack_game
           COMMAND Python3::Interpreter -m unittest discover -s ${PROJECT_SOURCE_DIR}/tests/tools -v)
  set_tests_properties(pack_game PROPERTIES LABELS unit ENVIRONMENT "QF_READ_BACK=$<TARGET_FILE:read_back>")
  add_test(NAME make_dist
           COMMAND Python3::Interpreter -m unittest discover -s ${PROJECT_SOURCE_DIR}/tests/release -v)
  # It binds and signs several distributions of the i686 build: on a busy machine, minutes.
  set_tests_properties(make_dist PROPERTIES LABELS unit TIMEOUT 1200 ENVIRONMENT "QF_READ_BACK=$<TARGET_FILE:read_back>")
endif()

if(QF_FUZZ)
  add_executable(fuzz_zip_reader ${PROJECT_SOURCE_DIR}/fuzz/zip_reader.cpp)
  target_include_directories(fuzz_zip_reader PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(fuzz_zip_reader PRIVATE qf_toolkit qf_posix)
  target_compile_options(fuzz_zip_reader PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_zip_reader PRIVATE -fsanitize=fuzzer,address,undefined)
  foreach(lib qf_platform qf_toolkit qf_posix)
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  endforeach()
endif()
