# Dear ImGui as Debian ships it: headers in an "imgui" folder, one static library holding
# the core and its GLFW and Vulkan backends, built against the system's stb (libstb).
find_path(QUORVEL_IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)
find_library(QUORVEL_IMGUI_LIBRARY imgui REQUIRED)
find_library(QUORVEL_STB_LIBRARY stb REQUIRED)
add_library(quorvel::imgui STATIC IMPORTED GLOBAL)
set_target_properties(quorvel::imgui PROPERTIES
  IMPORTED_LOCATION "${QUORVEL_IMGUI_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${QUORVEL_IMGUI_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "${QUORVEL_STB_LIBRARY};m")
