# Every outside library the project uses, as imported targets.
find_package(PkgConfig REQUIRED)
find_package(OpenGL REQUIRED)
find_package(GLUT REQUIRED)
find_package(GLEW REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS thread system)

pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(ASSIMP   REQUIRED IMPORTED_TARGET assimp)
pkg_check_modules(THEORA   REQUIRED IMPORTED_TARGET theora theoradec theoraenc ogg)
pkg_check_modules(VORBIS   REQUIRED IMPORTED_TARGET vorbis vorbisenc)
pkg_check_modules(SDL2     REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(MPG123   REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(EBUR128  REQUIRED IMPORTED_TARGET libebur128)
pkg_check_modules(X11      REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(FFMPEG   REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
pkg_check_modules(SMF      IMPORTED_TARGET smf)
# Live input and sync (live/): MIDI through RtMidi on ALSA and JACK, OSC.
pkg_check_modules(RTMIDI   REQUIRED IMPORTED_TARGET rtmidi)
pkg_check_modules(LIBLO    REQUIRED IMPORTED_TARGET liblo)
pkg_check_modules(JACK     REQUIRED IMPORTED_TARGET jack)
find_library(MP3LAME_LIBRARY mp3lame REQUIRED)
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)

# The GL stack as one target: OpenGL, GLU, GLEW and freeglut.
add_library(vornak_gl INTERFACE)
target_link_libraries(vornak_gl INTERFACE GLUT::GLUT GLEW::GLEW OpenGL::GL OpenGL::GLU)

add_library(vornak_stb INTERFACE)
target_include_directories(vornak_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})
