# The Debian package, made by CPack: cpack -G DEB in a build folder (tools/stages/package.sh).
set(ORVANE_MAINTAINER "The Orvane developers <developers@orvane.org>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "The Orvane developers")
set(CPACK_PACKAGE_CONTACT "${ORVANE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "unpack, inspect, pack and mount HV3 e-book archives")
# The synopsis is the summary above; this is the extended description only.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "HV3 archives hold the files of an e-book and a header record (title,
writer, publisher, ISBN...) in one file whose first bytes are HV30. orvane
is the tool to work with them from the command line and the file manager:
 - unpack: each archive into a folder beside it, or only the entries asked
   for, with a progress bar and several threads;
 - list, info, cat, test: the file table, the header record (as text or
   JSON), one entry's data, and a check that every entry is whole;
 - pack: a folder into a new archive, reproducibly if asked;
 - mount: an archive as a read-only folder (FUSE), without unpacking it.
.
Damaged archives and unsafe entry names are reported on standard error
and never written outside the output folder. File managers can open
*.hv3 files with it; a failure then shows as a desktop notification.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libnotify-bin")
# orvane unmount runs fusermount3, and mount needs it where the user is not root; every other
# command works without it, so it is recommended rather than required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fuse3")
set(CPACK_STRIP_FILES ON)
# Stage with DESTDIR and the final prefix, so files made at install time (the desktop entry, its
# launcher) name the paths they will have on the user's system.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The desktop and MIME databases are refreshed by the file triggers of desktop-file-utils and
# shared-mime-info on /usr/share/applications and /usr/share/mime/packages: no maintainer scripts.

include(CPack)
