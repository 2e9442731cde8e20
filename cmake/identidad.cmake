# Who the game is for the packages and for software centres.

# Who answers for the packages: the one place to change it.
# Maintainer of the .deb, packager of the .rpm, signer of their changelogs.
set(GRAVANE_MANTENEDOR "Gravane developers <gravane@example.org>")
# Who wrote the game, as its licence names them: the publisher and copyright
# holder the Windows exe and installer show, a proper noun (LICENSE and
# pkg/debian/copyright name the same, which install.hechos checks).
set(GRAVANE_AUTORES "Gravane developers")
# The licences of what is installed: the code's and the two fonts'.
set(GRAVANE_LICENCIA "MIT AND OFL-1.1 AND LicenseRef-public-domain")
# The same in the identifiers Fedora's licence list approves, for the .rpm.
set(GRAVANE_LICENCIA_FEDORA "MIT AND OFL-1.1 AND LicenseRef-Fedora-Public-Domain")
# The developers' reverse domain, and from it the game's AppStream id.
# Software centres and their reviews know the game by the id, so it never
# changes once released.
set(GRAVANE_DOMINIO org.example)
set(GRAVANE_ID ${GRAVANE_DOMINIO}.gravane)
# The game's home page, for the packages and the metainfo; the project has
# none yet, and the fields are left out while this is empty.
set(GRAVANE_PAGINA "")
