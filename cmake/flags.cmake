# Compiler flags shared by every target.

# Assertions stay active in every build type: the toolkit's preconditions are
# assertions, so NDEBUG must never be defined.
foreach(config DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )[-/]DNDEBUG( |$)" " " CMAKE_${lang}_FLAGS_${config} "${CMAKE_${lang}_FLAGS_${config}}")
  endforeach()
endforeach()
add_compile_options(-UNDEBUG -Wall -Wextra)

if(VORNAK_SANITIZE)
  add_compile_options(-fsanitize=${VORNAK_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${VORNAK_SANITIZE})
endif()

if(VORNAK_GL_CHECKS)
  add_compile_definitions(VORNAK_GL_CHECKS)
endif()
