# Shared build rules: where deliverables land, how tests are built and run.

# The installed-product tree: the program folder as an installation lays it
# out. The program, its DLLs and the modules sit side by side; each module has
# a folder of its own for its INI and data; Base\ holds images, templates and
# language files.
set(VX_PRODUCT_DIR ${CMAKE_BINARY_DIR}/Vexlane)
set(VX_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/test-bin)
set(VX_SYMBOLS_DIR ${CMAKE_BINARY_DIR}/symbols)
file(MAKE_DIRECTORY ${VX_PRODUCT_DIR} ${VX_PRODUCT_DIR}/Base ${VX_TEST_BIN_DIR} ${VX_SYMBOLS_DIR})

# Windows form of a path of this machine as Wine sees it (drive Z: is /).
function(vx_wine_path out path)
  string(REPLACE "/" "\\\\" p "${path}")
  set(${out} "Z:${p}" PARENT_SCOPE)
endfunction()
vx_wine_path(VX_PRODUCT_DIR_WIN ${VX_PRODUCT_DIR})

add_custom_target(product_tree ALL)

# A deliverable DLL or EXE: built straight into the program folder under the
# file name the program loads.
function(vx_deliverable target file_name)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${file_name}
    PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${VX_PRODUCT_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${VX_PRODUCT_DIR}
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  add_dependencies(product_tree ${target})
  # Shipped without debug sections: Wine copies every section of an image
  # into memory when it loads it, which cost the engine 12 MB and the
  # program's start the reading of ~60 MB. The symbols stay beside the build
  # in symbols/ for addr2line and bench/profile_report.py.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "EXECUTABLE")
    # Sections on page boundaries in the file let Wine map the image where it
    # would otherwise read every section in at load (2 MB for the engine).
    target_link_options(${target} PRIVATE "LINKER:--file-alignment=0x1000")
    set(symbols ${VX_SYMBOLS_DIR}/${file_name}$<TARGET_FILE_SUFFIX:${target}>.debug)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${symbols}
      COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=${symbols} $<TARGET_FILE:${target}>
      VERBATIM)
  endif()
endfunction()

# Copies a data file of the product into the tree, at a path relative to the
# program folder (for example "vxm_log/vxm_log.ini" or "Base/keywords.ini").
function(vx_product_file src rel)
  get_filename_component(abs ${src} ABSOLUTE)
  set(dst ${VX_PRODUCT_DIR}/${rel})
  string(MAKE_C_IDENTIFIER "pf_${rel}" tgt)
  add_custom_command(OUTPUT ${dst}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${abs} ${dst}
    DEPENDS ${abs} VERBATIM)
  add_custom_target(${tgt} DEPENDS ${dst})
  add_dependencies(product_tree ${tgt})
endfunction()

# One GoogleTest executable, registered as one ctest test (starting Wine per
# case is slow) unless NO_TEST says its caller registers it. Tests see the product folder as VX_PRODUCT_DIR (Windows path)
# and their fixtures folder as VX_FIXTURES_DIR.
function(vx_add_gtest name)
  cmake_parse_arguments(T "NO_TEST" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE vx_testkit gtest_main ${T_LIBS})
  vx_wine_path(fixtures ${CMAKE_CURRENT_SOURCE_DIR}/fixtures)
  target_compile_definitions(${name} PRIVATE
    "VX_PRODUCT_DIR=\"${VX_PRODUCT_DIR_WIN}\""
    "VX_FIXTURES_DIR=\"${fixtures}\"")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VX_TEST_BIN_DIR})
  add_dependencies(${name} product_tree)
  if(T_NO_TEST)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "WINEPATH=${VX_PRODUCT_DIR_WIN}")
endfunction()

# GoogleTest from Debian's sources, built once with the cross compiler: its
# two libraries only, since its own CMake project runs a Python search at
# every configure.
set(VX_GTEST_DIR /usr/src/googletest/googletest CACHE PATH "GoogleTest sources")
add_library(gtest STATIC ${VX_GTEST_DIR}/src/gtest-all.cc)
target_include_directories(gtest PRIVATE ${VX_GTEST_DIR}/include ${VX_GTEST_DIR})
target_include_directories(gtest SYSTEM INTERFACE ${VX_GTEST_DIR}/include ${VX_GTEST_DIR})
target_compile_options(gtest PRIVATE -Wshadow -DGTEST_HAS_PTHREAD=0 -fexceptions)
add_library(gtest_main STATIC ${VX_GTEST_DIR}/src/gtest_main.cc)
target_link_libraries(gtest_main PUBLIC gtest)
set_target_properties(gtest gtest_main PROPERTIES ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

# The build's Python, found once: the scripts that draw pictures at build
# time run on it. A cached program path costs nothing at a later configure.
find_program(VX_PYTHON3 NAMES python3 REQUIRED)

# A system DLL linked for delayed loading: it is loaded at the first call of
# one of the listed functions instead of when the program starts. Under Wine
# every imported DLL, and each DLL it imports in turn, is loaded and started
# with the process, though a run may never call it.
#   vx_delay_import(TARGET DLL FUNCTION...)
find_program(VX_DLLTOOL NAMES ${CMAKE_C_COMPILER_TARGET}-dlltool x86_64-w64-mingw32-dlltool REQUIRED)
function(vx_delay_import target dll)
  set(dir ${CMAKE_BINARY_DIR}/delay_imports)
  set(def ${dir}/${target}.def)
  set(lib ${dir}/lib${target}.a)
  list(JOIN ARGN "\n" exports)
  file(CONFIGURE OUTPUT ${def} CONTENT "LIBRARY ${dll}\nEXPORTS\n${exports}\n")
  add_custom_command(OUTPUT ${lib}
    COMMAND ${VX_DLLTOOL} --input-def ${def} --output-delaylib ${lib}
    DEPENDS ${def} VERBATIM)
  add_custom_target(${target}_import DEPENDS ${lib})
  add_library(${target} INTERFACE)
  add_dependencies(${target} ${target}_import)
  target_link_libraries(${target} INTERFACE ${lib})
endfunction()
