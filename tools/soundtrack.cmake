# The soundtrack, synthesized from the song's MIDI file and encoded as MP3.
vornak_generate(TOOL make_soundtrack OUTPUTS data/music/velorinta.mp3
  DEPENDS data/music/music.mid)
