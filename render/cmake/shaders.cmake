# Compiles GLSL shaders to SPIR-V with glslangValidator at build time and embeds them in a
# target as byte arrays, so that no SPIR-V binary is ever kept in the source tree.
#
#   quorvel_embed_shaders(<target>
#     NAMESPACE <c++ namespace>        e.g. quorvel::shaders
#     HEADER <include path>            path under the build tree, e.g. render/shaders/embedded_shaders.hpp
#     SOURCES <file.vert|file.frag>... a shader "line.vert" becomes the array line_vert
#     [INCLUDE_DIRS <dir>...]          searched by #include (GL_GOOGLE_include_directive)
#     [REFLECTION])                    also write <name>.reflect.txt (offsets of every block member)
find_program(QUORVEL_GLSLANG glslangValidator REQUIRED)

function(quorvel_embed_shaders target)
  cmake_parse_arguments(arg "REFLECTION" "NAMESPACE;HEADER" "SOURCES;INCLUDE_DIRS" ${ARGN})
  set(embed_script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed_spirv.cmake)
  string(MAKE_C_IDENTIFIER "${target}" tag)
  set(gen_root ${CMAKE_CURRENT_BINARY_DIR}/${tag}_shaders)
  set(spv_dir ${gen_root}/spv)
  set(header ${gen_root}/include/${arg_HEADER})
  set(source ${gen_root}/embedded_shaders.cpp)
  file(MAKE_DIRECTORY ${spv_dir})

  set(include_flags "")
  set(include_deps "")
  foreach(dir IN LISTS arg_INCLUDE_DIRS)
    list(APPEND include_flags "-I${dir}")
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.glsl)
    list(APPEND include_deps ${found})
  endforeach()

  set(modules "")
  set(spv_files "")
  foreach(shader IN LISTS arg_SOURCES)
    get_filename_component(base ${shader} NAME_WE)
    get_filename_component(ext ${shader} LAST_EXT)
    string(SUBSTRING "${ext}" 1 -1 stage)
    set(name ${base}_${stage})
    set(spv ${spv_dir}/${name}.spv)
    add_custom_command(OUTPUT ${spv}
      COMMAND ${QUORVEL_GLSLANG} -V --target-env vulkan1.2 ${include_flags} -o ${spv} ${shader}
      DEPENDS ${shader} ${include_deps}
      COMMENT "Compiling shader ${base}.${stage}" VERBATIM)
    list(APPEND spv_files ${spv})
    list(APPEND modules "${name}=${spv}")
    if(arg_REFLECTION)
      set(reflect ${spv_dir}/${name}.reflect.txt)
      add_custom_command(OUTPUT ${reflect}
        COMMAND ${QUORVEL_GLSLANG} -q --target-env vulkan1.2 --reflect-all-block-variables
                ${include_flags} -o ${reflect}.spv ${shader} > ${reflect}
        DEPENDS ${shader} ${include_deps}
        COMMENT "Reflecting shader ${base}.${stage}")
      list(APPEND spv_files ${reflect})
    endif()
  endforeach()

  # "|" separates the modules so that the list survives as one command argument.
  string(REPLACE ";" "|" modules "${modules}")
  add_custom_command(OUTPUT ${header} ${source}
    COMMAND ${CMAKE_COMMAND} -DNAMESPACE=${arg_NAMESPACE} -DHEADER=${header} -DSOURCE=${source}
            -DINCLUDE=${arg_HEADER} "-DMODULES=${modules}" -P ${embed_script}
    DEPENDS ${spv_files} ${embed_script}
    COMMENT "Embedding SPIR-V for ${target}" VERBATIM)
  # The target may live in another directory, which cannot see these rules: build them
  # through a custom target of this directory and tell the target's directory about them.
  add_custom_target(${tag}_spirv DEPENDS ${header} ${source})
  add_dependencies(${target} ${tag}_spirv)
  set_source_files_properties(${source} ${header} TARGET_DIRECTORY ${target}
                              PROPERTIES GENERATED TRUE)
  target_sources(${target} PRIVATE ${source} ${header})
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${gen_root}/include>)
  if(arg_REFLECTION)
    target_compile_definitions(${target} PRIVATE QUORVEL_SHADER_REFLECTION_DIR="${spv_dir}")
  endif()
endfunction()
