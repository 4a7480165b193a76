# The warnings every part of the toy is built with, native and for the browser alike.
# Warnings are errors in CI, never in a parent's build, where a newer compiler may warn
# about what this one does not.
option(KEYTOY_WERROR "Treat warnings as errors" OFF)
set(KEYTOY_WARNINGS
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wcast-align -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
  -Wmissing-declarations)
if(KEYTOY_WERROR)
  list(APPEND KEYTOY_WARNINGS -Werror)
endif()
# GCC 12 at -O3 reports overlapping copies inside std::string's own operator+ that
# cannot happen; keep the warning off rather than contort every concatenation.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND KEYTOY_WARNINGS -Wno-restrict)
endif()
