# The processors Tolvane builds for: x86-64 only. The time field's digits come
# from the x87's 64-bit extended arithmetic (a long double of 64 significant
# bits, and its rounding to an integer), and the text is formatted and read with
# SSE2 and little-endian word loads; another processor would print other digits
# or not compile, so it is refused here, before anything is built.
if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  message(FATAL_ERROR "Tolvane builds for x86-64 only; this is ${CMAKE_SYSTEM_PROCESSOR}")
endif()
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
  message(FATAL_ERROR "Tolvane builds for x86-64 only (64-bit code); this build makes ${CMAKE_SIZEOF_VOID_P}-byte pointers")
endif()
