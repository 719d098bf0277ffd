# Proxy profiles and their filters with the ".prx" file.
#
# BROKKAN_PROFILE_SOURCES are the proxy engine's own files for them; they
# build on the engine sources both engines share (the profile-file
# scrambling, key look-up and file names, whole-file reading) and on the log
# sources' FileInfo. Until the proxy engine's build lists these files with
# its own, they are built here on their own: a static library over those
# shared sources and a test program.
set(BROKKAN_PROFILE_DIR ${CMAKE_CURRENT_LIST_DIR}/src/profile)
set(BROKKAN_PROFILE_SOURCES
  ${BROKKAN_PROFILE_DIR}/proxy_filter_text.cpp
  ${BROKKAN_PROFILE_DIR}/proxy_filters.cpp
  ${BROKKAN_PROFILE_DIR}/proxy_filters.h
  ${BROKKAN_PROFILE_DIR}/proxy_profile.cpp
  ${BROKKAN_PROFILE_DIR}/proxy_profile_file.cpp
  ${BROKKAN_PROFILE_DIR}/proxy_profile_file.h
  ${CMAKE_CURRENT_LIST_DIR}/include/brokkan_profile.h)

if(NOT TARGET brokkan_profile)
  set(_prx_engine ${PROJECT_SOURCE_DIR}/engine)
  # The shared engine sources these files use.
  add_library(brokkan_profile_shared STATIC
    ${_prx_engine}/src/core/file_text.cpp
    ${_prx_engine}/src/core/safe_numbers.cpp
    ${_prx_engine}/src/profile/password_scramble.cpp
    ${_prx_engine}/src/profile/profile_file_names.cpp
    ${_prx_engine}/src/profile/profile_file_text.cpp)
  target_include_directories(brokkan_profile_shared PUBLIC ${_prx_engine}/include ${_prx_engine}/src/core
    ${_prx_engine}/src/profile)
  target_link_libraries(brokkan_profile_shared PUBLIC vx_win vx_ui)

  add_library(brokkan_profile STATIC ${BROKKAN_PROFILE_SOURCES})
  target_include_directories(brokkan_profile PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include
    PRIVATE ${BROKKAN_PROFILE_DIR})
  target_compile_definitions(brokkan_profile PUBLIC BROKKAN_BUILDING)
  # FileInfo_Init and FileInfo_FreeContents come from the web engine's DLL
  # while the log-source layer is not yet shared.
  target_link_libraries(brokkan_profile PUBLIC brokkan_profile_shared Quillan vx_win vx_ui)

  # The data folder and the export barrier's record, which the proxy
  # engine's registration and error texts give in the DLL.
  vx_add_gtest(brokkan_profile_tests TIMEOUT 120
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/profile/profile_stand_ins.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/profile/proxy_filter_tests.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/profile/proxy_profile_tests.cpp
    LIBS brokkan_profile)
  target_include_directories(brokkan_profile_tests PRIVATE ${BROKKAN_PROFILE_DIR}
    ${CMAKE_CURRENT_LIST_DIR}/tests/profile)
endif()
