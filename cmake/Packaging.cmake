# Desktop entry, AppStream metainfo, icons and the Debian package. The programs and the converter
# module are installed by src/; the module is found from bin/ as ../lib/tamble.
install(FILES ${PROJECT_SOURCE_DIR}/res/tamble.desktop DESTINATION share/applications)
# What software centres list; its release is this version.
set(TAMBLE_METAINFO ${PROJECT_BINARY_DIR}/res/example.tamble.Downloader.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/res/example.tamble.Downloader.metainfo.xml.in ${TAMBLE_METAINFO} @ONLY)
install(FILES ${TAMBLE_METAINFO} DESTINATION share/metainfo)
if(EXISTS ${PROJECT_SOURCE_DIR}/res/icons/hicolor)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/res/icons/hicolor DESTINATION share/icons
    FILES_MATCHING PATTERN "*.png" PATTERN "*.svg")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tamble)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tamble")
set(CPACK_PACKAGE_CONTACT "Tamble Downloader maintainers <tamble@tamble.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Saves videos from video-sharing web pages as AVI files")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# The Debian 12 packages the programs load at run time: Qt (its X11 platform
# and GIF reader come with libqt6gui6), libcurl, FFmpeg 5.1 for the converter
# module, the face that stands in for Arial, and QtDBus for the desktop
# notification.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, \
libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6dbus6 (>= 6.4), \
libcurl4 (>= 7.88), \
libavformat59, libavcodec59, libavutil57, libswscale6, libswresample4, \
fonts-liberation")
# yt-dlp finds the video on pages of today's sites; without it those pages go
# to the search, so it is recommended, not required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "yt-dlp")
include(CPack)
