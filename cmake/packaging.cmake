# The Debian package, built by `tools/package` (CPack) from the install rules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "${PROJECT_NAME}")
set(CPACK_PACKAGE_CONTACT "${CORVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CORVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines under 80 columns, as package tools show them.
set(CPACK_PACKAGE_DESCRIPTION
  "A desktop application and a command-line baker (corvane-bake) that turn one\ntexture image into ambient occlusion, height, normal, bump, roughness and\ncavity maps.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The Qt libraries linked come from dpkg-shlibdeps; the plugins loaded at run
# time are named here: image readers; GL drivers, and the native Wayland window and file
# dialogs where the desktop has them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, qt6-wayland, qt6-gtk-platformtheme")
# The manual pages, copyright and changelog Debian policy asks of a package.
add_subdirectory(${PROJECT_SOURCE_DIR}/cmake/package ${PROJECT_BINARY_DIR}/package-docs)
include(CPack)
