# The console's fonts, copied from Debian's font packages (scripts/deps
# installs them): the four Vera Mono faces, and the IBM 3270 terminal face
# as term.ttf.
set(vera /usr/share/fonts/truetype/ttf-bitstream-vera)
foreach(face VeraMono VeraMoBd VeraMoIt VeraMoBI)
  vornak_generate(OUTPUTS vellumar_fonts/${face}.ttf
    ARGS ${CMAKE_COMMAND} -E copy ${vera}/${face}.ttf vellumar_fonts/${face}.ttf)
endforeach()
vornak_generate(OUTPUTS vellumar_fonts/term.ttf
  ARGS ${CMAKE_COMMAND} -E copy /usr/share/fonts/truetype/3270/3270-Regular.ttf vellumar_fonts/term.ttf)
