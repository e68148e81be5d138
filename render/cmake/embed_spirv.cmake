# Writes a C++ source and header that hold SPIR-V modules as byte arrays.
# Run with: cmake -DNAMESPACE=ns -DHEADER=out.hpp -DSOURCE=out.cpp -DINCLUDE=inc.hpp
#                 -DMODULES="name=file.spv|..." -P embed_spirv.cmake
set(header "#pragma once\n// Generated from the GLSL shaders at build time; do not edit.\n\n")
string(APPEND header "#include <cstddef>\n#include <cstdint>\n\nnamespace ${NAMESPACE} {\n\n")
set(source "// Generated from the GLSL shaders at build time; do not edit.\n")
string(APPEND source "#include \"${INCLUDE}\"\n\nnamespace ${NAMESPACE} {\n\n")

string(REPLACE "|" ";" MODULES "${MODULES}")
foreach(entry IN LISTS MODULES)
  string(FIND "${entry}" "=" eq)
  string(SUBSTRING "${entry}" 0 ${eq} name)
  math(EXPR path_at "${eq} + 1")
  string(SUBSTRING "${entry}" ${path_at} -1 path)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR byte_count "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
  string(APPEND header "// SPIR-V words as bytes; the array is 4-byte aligned as Vulkan requires.\n")
  string(APPEND header "extern const std::uint8_t ${name}[];\n")
  string(APPEND header "inline constexpr std::size_t ${name}_size = ${byte_count};\n\n")
  string(APPEND source "alignas(4) const std::uint8_t ${name}[${byte_count}] = {\n    ${bytes}\n};\n\n")
endforeach()

string(APPEND header "}  // namespace ${NAMESPACE}\n")
string(APPEND source "}  // namespace ${NAMESPACE}\n")

# Rewrite only on change so that dependants are not rebuilt needlessly.
foreach(kind header source)
  string(TOUPPER ${kind} var)
  set(old "")
  if(EXISTS "${${var}}")
    file(READ "${${var}}" old)
  endif()
  if(NOT old STREQUAL "${${kind}}")
    file(WRITE "${${var}}" "${${kind}}")
  endif()
endforeach()
