# The song's MIDI file and its track mapping, written by our MIDI writer.
vornak_generate(TOOL make_music OUTPUTS data/music/music.mid data/music/mapping.txt)
