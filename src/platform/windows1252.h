// Texts of keyboard files and language files are Windows-1252 bytes; Qt wants QString.
#pragma once

#include <QString>
#include <string>

namespace qv {

// Every byte becomes one character (the five bytes the code page leaves unassigned keep
// their own value, as Windows converts them).
QString FromWindows1252(const std::string& bytes);

// The reverse; a character the code page lacks becomes '?'.
std::string ToWindows1252(const QString& text);

}  // namespace qv
