# Who the game is for the packages and for software centres.

# Who answers for the packages: the one place to change it.
# Maintainer of the .deb, packager of the .rpm, signer of their changelogs.
set(GRAVANE_MANTENEDOR "Gravane developers <gravane@example.org>")
# The licences of what is installed: the code's and the two fonts'.
set(GRAVANE_LICENCIA "MIT AND OFL-1.1 AND LicenseRef-public-domain")
# The game's AppStream id. Software centres and the stores' reviews know the
# game by it, so it never changes once released.
set(GRAVANE_ID org.example.gravane)
