# Writes the bound installer's record source from RECORD, a file holding the archive's SHA-256 as
# sha256sum prints it (64 hex digits, then anything). OUTPUT is rewritten only when it would change,
# so that an unchanged archive relinks nothing.
# Usage: cmake -DRECORD=... -DOUTPUT=... -P WriteArchiveRecord.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT EXISTS "${RECORD}")
  message(FATAL_ERROR "${RECORD} is missing: scripts/make-dist.sh writes it")
endif()
file(READ "${RECORD}" text)
string(STRIP "${text}" text)
string(REGEX MATCH "^[0-9A-Fa-f]+" digest "${text}")
string(LENGTH "${digest}" length)
if(NOT length EQUAL 64)
  message(FATAL_ERROR "${RECORD} holds no SHA-256 (64 hex digits first): '${text}'")
endif()
string(TOLOWER "${digest}" digest)
set(source "// Made by cmake/WriteArchiveRecord.cmake from the archive's SHA-256.\n#include \"app/ArchiveRecord.h\"\n\nnamespace qf {\n\nconst char* const kArchiveRecord = \"${digest}\";\n\n}  // namespace qf\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL source)
  file(WRITE "${OUTPUT}" "${source}")
endif()
