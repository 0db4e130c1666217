# `make package`: a Debian 12 package of the installed tree under /usr,
# built by CPack's DEB generator from the install rules. Its Depends are
# what dpkg-shlibdeps finds the programs linked with, and what they use
# without linking it: Pygments (the highlighter imports it), git (the
# repository's commands run it), and the icon theme and fonts the interface
# names. Debian's triggers of desktop-file-utils, shared-mime-info and the
# icon theme refresh their caches when the package's files come and go.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantry)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quendar)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "git client for comparing and merging text")
set(CPACK_PACKAGE_DESCRIPTION
    "Vantry is a desktop git client whose centre is comparing and merging text.\n"
    "It shows a repository's history, branches and working-copy changes as\n"
    "side-by-side diffs with syntax colour and word-level marks, compares any\n"
    "two files in a comparison window and resolves conflicts in a three-pane\n"
    "merge tool. Its command, vantry, serves as git's difftool and mergetool.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VANTRY_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION vcs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# qt6-wayland: Wayland sessions pick the wayland platform plugin, which no
# shared-library dependency pulls in. qt6-base-abi: the application reaches
# Wayland's connection through Qt's platform interface, whose binary form
# holds only within the Qt release it was built against.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "python3-pygments, git, breeze-icon-theme, fonts-dejavu-core, qt6-wayland, qt6-base-abi (= ${Qt6_VERSION})")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
