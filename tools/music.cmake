# The song's MIDI file, written by our MIDI writer.
vornak_generate(TOOL make_music OUTPUTS data/music/music.mid)
# The mapping is the maker's file, kept in git: at every build the default is
# written only where there is none, and a mapping that exists is left alone
# (so it is no output of the build, which would otherwise write it again).
add_custom_target(music_mapping
  COMMAND make_music --mapping-only data/music/mapping.txt
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  VERBATIM)
set_property(GLOBAL APPEND PROPERTY VORNAK_DATA_TARGETS music_mapping)
