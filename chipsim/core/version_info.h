/* The library's version information, shared by the version resource of the
 * Windows build and the version record of the Linux build. Plain preprocessor
 * definitions, so that the resource compiler can read them too. */
#ifndef CHIPSIM_VERSION_INFO_H
#define CHIPSIM_VERSION_INFO_H

#define CHIPSIM_VERSION_MAJOR 1
#define CHIPSIM_VERSION_MINOR 0
#define CHIPSIM_VERSION_PATCH 0
#define CHIPSIM_BUILD 51
#define CHIPSIM_BUILD_TEXT "51"
#define CHIPSIM_FILE_VERSION_TEXT "1, 0, 0, 51"
#define CHIPSIM_DESCRIPTION "VR sound chip emulation"
#define CHIPSIM_INTERNAL_NAME "chipsim"
/* The string table is declared for Japanese, Unicode. */
#define CHIPSIM_LANGUAGE 0x0411
#define CHIPSIM_CODE_PAGE 0x04B0
#define CHIPSIM_STRING_TABLE "041104b0"

#endif
