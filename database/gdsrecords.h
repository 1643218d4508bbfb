#pragma once
#include <cstdint>

// GDS-II record types: the third byte of a record header. The one table of them, for the
// reader, the scanner, the writer and the element kinds the model builds from them.
namespace gdsrec {
enum : uint8_t {
    R_HEADER = 0, R_BGNLIB = 1, R_LIBNAME = 2, R_UNITS = 3, R_ENDLIB = 4, R_BGNSTR = 5,
    R_STRNAME = 6, R_ENDSTR = 7, R_BOUNDARY = 8, R_PATH = 9, R_SREF = 10, R_AREF = 11,
    R_TEXT = 12, R_LAYER = 13, R_DATATYPE = 14, R_WIDTH = 15, R_XY = 16, R_ENDEL = 17,
    R_SNAME = 18, R_COLROW = 19, R_TEXTNODE = 20, R_NODE = 21, R_TEXTTYPE = 22,
    R_PRESENTATION = 23, R_SPACING = 24, R_STRING = 25, R_STRANS = 26, R_MAG = 27, R_ANGLE = 28,
    R_UINTEGER = 29, R_USTRING = 30, R_REFLIBS = 31, R_FONTS = 32, R_PATHTYPE = 33,
    R_GENERATIONS = 34, R_ATTRTABLE = 35, R_STYPTABLE = 36, R_STRTYPE = 37, R_ELFLAGS = 38,
    R_ELKEY = 39, R_LINKTYPE = 40, R_LINKKEYS = 41, R_NODETYPE = 42, R_PROPATTR = 43,
    R_PROPVALUE = 44, R_BOX = 45, R_BOXTYPE = 46, R_PLEX = 47, R_BGNEXTN = 48, R_ENDEXTN = 49,
    R_TAPENUM = 50, R_TAPECODE = 51, R_STRCLASS = 52, R_RESERVED = 53, R_FORMAT = 54, R_MASK = 55,
    R_ENDMASKS = 56, R_LIBDIRSIZE = 57, R_SRFNAME = 58, R_LIBSECUR = 59,
    // The last type of the stream format; higher ones are not GDS-II.
    R_LAST_KNOWN = 69,
};
}  // namespace gdsrec
