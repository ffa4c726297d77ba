/*
 * Checks the path helpers in three groups: those that cut up or rewrite a path as a string,
 * GetModelPath with its remembered folders in the global ModelPaths, and the lookups that read the
 * disk. The string helpers need no file to exist. The lookups match a name in one folder whatever
 * its case, and for them a fixture builds a temporary folder and removes it again. Tests that use
 * ModelPaths reset the frame state first, since it outlives a call.
 */
#include "common/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "frame/frame_state.h"
#include "frame/model_names.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(Paths, TakingPathsApart) {
    // The last dot in the name part decides, so the one in ".local" gives no extension, and a dot
    // with nothing after it stays part of the name. The folder comes without its closing slash,
    // which leaves it empty for "/POP.STY" and "POP.STY" alike.
    const struct {
        const char* path;
        const char* name;
        const char* bare;       // GetFileName without extension
        const char* folder;
        const char* extension;
    } cases[] = {
        {"/home/u/styles/POP.STY", "POP.STY", "POP", "/home/u/styles", ".STY"},
        {"/home/u/styles/pop.mid.bak", "pop.mid.bak", "pop.mid", "/home/u/styles", ".bak"},
        {"/home/u/.local/share/quintvrd/STYLE", "STYLE", "STYLE", "/home/u/.local/share/quintvrd", ""},
        {"/home/u/name.", "name.", "name.", "/home/u", ""},
        {"/POP.STY", "POP.STY", "POP", "", ".STY"},
        {"POP.STY", "POP.STY", "POP", "", ".STY"},
        {"a/b", "b", "b", "a", ""},
        {"/music/", "", "", "/music", ""},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFileName(c.path), c.name);
        EXPECT_EQ(GetFileName(c.path, true), c.bare);
        EXPECT_EQ(GetFolder(c.path), c.folder);
        EXPECT_EQ(GetExtension(c.path), c.extension);
    }
}

TEST(Paths, ChangeExtensionReturnsTheBareNameAndChangesBoth) {
    const struct { const char* path; const char* pattern; const char* result; const char* patternAfter; } cases[] = {
        {"/music/SONG.mid", "*.sty", "SONG.sty", ".sty"},
        {"/music/SONG.mid", "sty", "SONG.sty", ".sty"},
        {"/music/SONG", ".STY", "SONG.STY", ".STY"},
        {"/music/SONG.", ".STY", "SONG.STY", ".STY"},
        {"SONG.mid", "", "SONG.", "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.pattern);
        // Both arguments are changed in place. path loses its folder as well, so a caller who
        // still needs the folder has to take it first. The pattern is reduced to a dot and the
        // extension: "*.sty" and "sty" both become ".sty", and an empty one becomes ".".
        std::string path = c.path;
        std::string pattern = c.pattern;
        EXPECT_EQ(ChangeExtension(path, pattern), c.result);
        EXPECT_EQ(path, c.result);
        EXPECT_EQ(pattern, c.patternAfter);
    }
}

TEST(Paths, ModelPathPrefersTheRememberedFolder) {
    // A remembered folder is stored without closing slashes and returned with one, so a call also
    // tidies "/media/usb/STYLES//" in ModelPaths; "/" alone stays as it is. With nothing
    // remembered the default is used, less a closing "*".
    const struct {
        const char* remembered;
        const char* defaultPath;
        const char* result;
        const char* storedAfter;
    } cases[] = {
        {"", "/home/u/styles/*", "/home/u/styles/", ""},
        {"", "/home/u/styles/POP.STY", "/home/u/styles/POP.STY", ""},
        {"/media/usb/STYLES/", "/x/*", "/media/usb/STYLES/", "/media/usb/STYLES"},
        {"/media/usb/STYLES//", "/x/*", "/media/usb/STYLES/", "/media/usb/STYLES"},
        {"/gone/away", "/x/*", "/gone/away/", "/gone/away"},
        {"/", "/x/*", "/", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remembered);
        ResetFrameState();
        ModelPaths[7] = c.remembered;
        EXPECT_EQ(GetModelPath(7, c.defaultPath), c.result);
        EXPECT_EQ(ModelPaths[7], c.storedAfter);
    }
    // The save folder lives in the last slot.
    ResetFrameState();
    ModelPaths[ModelCount] = "/save/here";
    EXPECT_EQ(GetModelPath(ModelCount, "/x/*"), "/save/here/");
    EXPECT_EQ(GetModelPath(ModelCount + 1, "/x/*"), "/x/*");   // no such slot: the default as given
}

TEST(Paths, ModelPathNeverMovesTheCurrentFolder) {
    ResetFrameState();
    const fs::path before = fs::current_path();
    // This folder exists, so a change of the current folder would succeed and show in the
    // comparison below.
    ModelPaths[3] = fs::temp_directory_path().string();
    GetModelPath(3, "/x/*");
    ResetCurrentDir("A:/STYLES/X.STY");
    EXPECT_EQ(fs::current_path(), before);
}

TEST(Paths, ShortFileNamesKeepTheFolder) {
    ResetFrameState();
    InitModelNames();
    // Set before the calls because the treatment of blanks depends on the destination. The name
    // before the dot is cut to eight characters and put in capitals, while the folder passes
    // through with its blanks and small letters.
    DestinationModel = 5;
    const struct { const char* path; const char* result; } cases[] = {
        {"/home/u/My Styles/pop-1.sty", "/home/u/My Styles/POP_1.STY"},
        {"/home/u/.local/my/Big Band Swing.sty", "/home/u/.local/my/BIGBANDS.STY"},
        {"/home/u/x/Long name here", "/home/u/x/LONGNAME"},
        {"/home/u/x/  pad  .sty", "/home/u/x/__PAD.STY"},  // blanks become "_" on a Technics destination before the trim
        {"short.stl", "SHORT.STL"},
        {"/a.b/file", "/a.b/FILE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(MakeShortFileName(c.path), c.result);
    }
}

class FindFileNoCaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the name it made over the six X, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/qv-paths-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        fs::create_directory(folder_ + "/Sub");
        // STYLE.STY and style.STY are two files just where the file system tells case apart, which
        // the exact-match case below relies on.
        for (const char* name : {"STYLE.STY", "style.STY", "Pop.Mid", "Sub/INNER.STY"})
            std::ofstream(folder_ + "/" + name) << "x";
        fs::create_directory(folder_ + "/DIR.STY");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    std::string folder_;
};

TEST_F(FindFileNoCaseTest, FindsTheFileWhateverItsCase) {
    // Byte order puts capitals first, S (0x53) before s (0x73), so "Style.sty", which matches
    // neither file exactly, gets STYLE.STY.
    const struct { const char* name; const char* found; } cases[] = {
        {"pop.mid", "Pop.Mid"},
        {"POP.MID", "Pop.Mid"},
        {"style.STY", "style.STY"},     // an exact match wins
        {"Style.sty", "STYLE.STY"},     // else the first in byte order
        {"dir.sty", ""},                // folders are not files
        {"inner.sty", ""},              // nothing below the folder is searched
        {"sub/INNER.STY", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = *c.found ? folder_ + "/" + c.found : "";
        EXPECT_EQ(FindFileNoCase(folder_, c.name), expected);
        // A closing slash on the folder must not turn into two in the result.
        EXPECT_EQ(FindFileNoCase(folder_ + "/", c.name), expected);
    }
    EXPECT_EQ(FindFileNoCase(folder_ + "/missing", "pop.mid"), "");
    EXPECT_EQ(FindFileNoCase(folder_ + "/sub", "inner.sty"), "");   // the folder's own case counts
}

// The name a message shows: the file's own on disk, whatever case the program gave the path.
TEST_F(FindFileNoCaseTest, TheOwnFileNameIsTheNameOnDisk) {
    const struct { const char* path; const char* shown; } cases[] = {
        {"/POP.MID", "Pop.Mid"},
        {"/style.STY", "style.STY"},
        {"/Sub/INNER.STY", "INNER.STY"},
        {"/MISSING.STY", "MISSING.STY"},   // no such file: the name as given
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(OwnFileName(folder_ + c.path), c.shown);
    }
    EXPECT_EQ(OwnFileName("LOOSE.STY"), "LOOSE.STY");
}

}  // namespace
}  // namespace qv
