// Which keyboard format a file holds, told by its bytes: an ordered list of tests on
// magic bytes and texts at fixed offsets, the first match deciding.
#pragma once

#include <cstdint>
#include <span>

namespace qv {

// The model number of the format the image holds (0 to 39), or ModelCount (50) when no
// test matches. The image is the file as FileBuffer holds it: the file's bytes followed
// by its zero padding; any bytes are safe, and a test that would look past the end of
// the image does not match. Reads SourceModel (formats without a magic of their own)
// and CurrentFileName (the folder of a WX2 style holds "INFO.@@P"). Clears KnMkaFile,
// KnMkbFile and KorgMFile and sets at most one of them; changes nothing else.
std::uint8_t DetectFileFormat(std::span<const std::uint8_t> image);

}  // namespace qv
