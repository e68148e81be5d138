# Writes a C++ source that holds the bytes of INPUT as an array, reachable through
#   std::span<const std::uint8_t> <NAMESPACE>::<NAME>()
# Run as: cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAMESPACE=<ns> -DNAME=<fn> -DHEADER=<include> -P embed_binary.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
if(hex_length EQUAL 0)
  message(FATAL_ERROR "embed_binary: ${INPUT} is empty")
endif()
# 24 bytes a line, then every byte as 0x.., .
string(REGEX REPLACE "(................................................)" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.
#include \"${HEADER}\"

namespace ${NAMESPACE} {
namespace {
alignas(4) const std::uint8_t bytes[] = {
${hex}
};
}  // namespace

std::span<const std::uint8_t> ${NAME}() { return {bytes, sizeof bytes}; }

}  // namespace ${NAMESPACE}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
