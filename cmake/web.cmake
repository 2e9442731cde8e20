# The game's library in the browser: the static Allegro 4 that
# pkg/web/biblioteca.sh builds with Emscripten, found without pkg-config.
#   -DGRAVANE_ALLEGRO_WEB=PREFIX   where it was installed (include/, lib/)
set(GRAVANE_ALLEGRO_WEB "" CACHE PATH "Prefix of the Emscripten-built static Allegro 4 library")

find_path(GRAVANE_ALLEGRO_INCLUDE allegro.h HINTS ${GRAVANE_ALLEGRO_WEB}/include
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_library(GRAVANE_ALLEGRO_LIB NAMES alleg HINTS ${GRAVANE_ALLEGRO_WEB}/lib
             NO_CMAKE_FIND_ROOT_PATH REQUIRED)

add_library(gravane_allegro_web STATIC IMPORTED)
set_target_properties(gravane_allegro_web PROPERTIES
  IMPORTED_LOCATION ${GRAVANE_ALLEGRO_LIB}
  INTERFACE_INCLUDE_DIRECTORIES ${GRAVANE_ALLEGRO_INCLUDE})
set(GRAVANE_ALLEGRO gravane_allegro_web)
