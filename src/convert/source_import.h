// The import of another model's style as the source of a conversion, with what the import
// takes out of the file's notes kept for the conversion's message.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// The maker's import of the file (or of entry `entry` of the bank or file it listed) as the
// source. The notes its clean-up takes out of the source (a note that repeats the key of a note
// of its track struck at that moment, a note of no length) go to NotesRemovedOnImport, and each
// track that lost notes is named in the error log.
bool ImportSourceStyle(std::uint8_t model, const std::string& path);
bool ImportSourceStyleNumber(std::uint8_t model, std::int32_t entry);

}  // namespace qv
