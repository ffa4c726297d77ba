/*
 * Checks both directions between code page 1252 bytes and QString, including characters that have
 * no byte.
 */
#include "platform/windows1252.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Windows1252, EveryByteSurvivesTheWayThroughQString) {
    std::string all;
    // Byte 0 comes first, so a conversion that stopped at a terminator would return an empty text.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const QString text = FromWindows1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(ToWindows1252(text), all);
}

TEST(Windows1252, BytesMeanTheirCodePageCharacters) {
    const struct { const char* bytes; const char16_t* text; } cases[] = {
        {"\x80", u"\u20ac"}, {"\x93" "a" "\x94", u"\u201ca\u201d"}, {"\xe9", u"\u00e9"}, {"\x9f", u"\u0178"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(FromWindows1252(c.bytes), QString::fromUtf16(c.text));
    }
    // The second character takes two UTF-16 units but gives a single "?".
    EXPECT_EQ(ToWindows1252(QString::fromUtf16(u"\u65e5\U0001F3B9.")), "??.");
}

}  // namespace
}  // namespace qv
