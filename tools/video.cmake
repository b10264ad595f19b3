# The show's video: late-night footage rendered and Theora-encoded by make_video.
vornak_generate(TOOL make_video OUTPUTS data/video/video.ogg ARGS data/video/video.ogg)
