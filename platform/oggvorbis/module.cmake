# The Ogg Vorbis decoder library on libvorbisfile. It writes into the sound library's
# stream record, whose declaration lives with the libraries' shared headers.
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
target_sources(Platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/decoder.cpp)
target_include_directories(Platform PRIVATE ${CMAKE_SOURCE_DIR}/include)
target_link_libraries(Platform PRIVATE PkgConfig::VORBISFILE)
