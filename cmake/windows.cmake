# The game's library on Windows: the static Allegro 4 that
# pkg/windows/biblioteca.sh cross-builds, found without pkg-config.
#   -DGRAVANE_ALLEGRO_WINDOWS=PREFIX   where it was installed (include/, lib/)
set(GRAVANE_ALLEGRO_WINDOWS "" CACHE PATH "Prefix of the cross-built static Allegro 4 library")

find_path(GRAVANE_ALLEGRO_INCLUDE allegro.h HINTS ${GRAVANE_ALLEGRO_WINDOWS}/include
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_library(GRAVANE_ALLEGRO_LIB NAMES alleg HINTS ${GRAVANE_ALLEGRO_WINDOWS}/lib
             NO_CMAKE_FIND_ROOT_PATH REQUIRED)

add_library(gravane_allegro_windows STATIC IMPORTED)
set_target_properties(gravane_allegro_windows PROPERTIES
  IMPORTED_LOCATION ${GRAVANE_ALLEGRO_LIB}
  INTERFACE_INCLUDE_DIRECTORIES ${GRAVANE_ALLEGRO_INCLUDE}
  INTERFACE_COMPILE_DEFINITIONS ALLEGRO_STATICLINK
  # What the static library itself calls: windows, DirectX, sound, dialogs.
  INTERFACE_LINK_LIBRARIES "dinput;ddraw;dxguid;dsound;winmm;ole32;gdi32;comdlg32;user32;kernel32")
set(GRAVANE_ALLEGRO gravane_allegro_windows)

# One exe with nothing beside it: the compiler's runtime goes inside. No link
# time in its header, so the same sources give the same exe. Stripped (-s): the
# runtime's debug information is of no use to a player and weighs 330 KB.
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp -s)
