# Writes the bound installer's pin source from PIN, a file holding the archive's SHA-256 as
# sha256sum prints it (64 hex digits, then anything). OUTPUT is rewritten only when it would change,
# so that an unchanged archive relinks nothing.
# Usage: cmake -DPIN=... -DOUTPUT=... -P WriteBuiltInPin.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT EXISTS "${PIN}")
  message(FATAL_ERROR "${PIN} is missing: scripts/make-dist.sh writes it")
endif()
file(READ "${PIN}" text)
string(STRIP "${text}" text)
string(REGEX MATCH "^[0-9A-Fa-f]+" digest "${text}")
string(LENGTH "${digest}" length)
if(NOT length EQUAL 64)
  message(FATAL_ERROR "${PIN} holds no SHA-256 (64 hex digits first): '${text}'")
endif()
string(TOLOWER "${digest}" digest)
set(source "// Made by cmake/WriteBuiltInPin.cmake from the archive's SHA-256.\n#include \"app/BuiltInPin.h\"\n\nnamespace qf {\n\nconst char* const kArchivePin = \"${digest}\";\n\n}  // namespace qf\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL source)
  file(WRITE "${OUTPUT}" "${source}")
endif()
