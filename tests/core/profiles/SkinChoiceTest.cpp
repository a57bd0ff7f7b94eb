// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "core/platform/Files.h"
#include "core/profiles/SkinChoice.h"
#include "test_support/TempDir.h"

using namespace tavro;

namespace {

// Returns the file's whole content for failure messages; the result of ReadFileBytes is ignored,
// so a file that cannot be read shows as an empty string.
std::string Text(const std::string& path) {
    std::string text;
    ReadFileBytes(path, text);
    return text;
}

// Builds a choice of one kind with only that kind's field set, so equality with what is read back
// compares just that field against the defaults.
SkinChoice Image(const std::string& image) {
    SkinChoice c;
    c.kind = SkinChoice::Kind::Image;
    c.image = image;
    return c;
}

SkinChoice Colour(uint32_t colour) {
    SkinChoice c;
    c.kind = SkinChoice::Kind::Colour;
    c.colour = colour;
    return c;
}

}  // namespace

// Writes four choices in turn over one file that already holds an unrelated [Window] section, and
// reads each back before the next overwrites it. The last is the default SkinChoice{}, so the
// stored text checked at the end is the default's.
TEST(SkinChoice, EachChoiceReadsBackAndOtherSectionsStay) {
    test::TempDir dir;
    const std::string path = dir.Path() + "cfg/main.ini";
    // Nothing here creates cfg/, so the write is expected to succeed for a path whose directory
    // does not yet exist.
    ASSERT_TRUE(WriteFileAtomic(path, "[Window]\nx=5\n"));
    for (const SkinChoice& c : {Image("skin/bg_2.png"), Image("/home/u/Pictures/mine.png"),
                                Colour(0xFF336699), SkinChoice{}}) {
        ASSERT_TRUE(WriteSkinChoice(path, c));
        EXPECT_EQ(ReadSkinChoice(path), c) << Text(path);
    }
    // The foreign section must still be there byte for byte after all four rewrites.
    EXPECT_NE(Text(path).find("[Window]\nx=5\n"), std::string::npos);
    // The default is stored as its image, flag 0.
    EXPECT_NE(Text(path).find("FLAGS=0\nIMAGE=common/background.png\n"), std::string::npos);
}

// Each case is a whole file whose content parses but may not be usable. Section and key names
// match in any case, spaces around '=' and CRLF line ends are accepted, and an unusable value
// reads as the default. Unusable values are a path with "..", an empty image, a colour that is not
// '#' followed by hex digits (so "#0x10a0C0" fails), an unknown flag 7, and flag 0 with an image
// other than the default. Unlike the malformed files of the next test, these are never set aside.
TEST(SkinChoice, ValuesThatCannotBeUsedReadAsTheDefault) {
    test::TempDir dir;
    const std::string path = dir.Path() + "main.ini";
    const struct {
        const char* text;
        SkinChoice expected;
    } cases[] = {
        {"[SKINIMAGE]\nFLAGS=1\nIMAGE=bg/a.png\n", Image("bg/a.png")},
        {"[skinimage]\r\nflags = 1\r\nimage = bg/a.png\r\n", Image("bg/a.png")},
        {"[SKINIMAGE]\nFLAGS=1\nIMAGE=../../etc/passwd\n", SkinChoice{}},
        {"[SKINIMAGE]\nFLAGS=1\nIMAGE=\n", SkinChoice{}},
        {"[SKINIMAGE]\nFLAGS=2\nCOLOR=#FF10a0C0\n", Colour(0xFF10A0C0)},
        {"[SKINIMAGE]\nFLAGS=2\nCOLOR=#0x10a0C0\n", SkinChoice{}},
        {"[SKINIMAGE]\nFLAGS=2\nCOLOR=red\n", SkinChoice{}},
        {"[SKINIMAGE]\nFLAGS=7\nIMAGE=bg/a.png\n", SkinChoice{}},
        {"[SKINIMAGE]\nFLAGS=0\nIMAGE=bg/a.png\n", SkinChoice{}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFileAtomic(path, c.text));
        EXPECT_EQ(ReadSkinChoice(path), c.expected) << c.text;
        EXPECT_FALSE(FileExists(path + ".bad")) << c.text;
    }
    // A file that does not exist also reads as the default.
    EXPECT_EQ(ReadSkinChoice(dir.Path() + "none.ini"), SkinChoice{});
}

// Covers three damaged files: bytes of a PNG header with NULs, a key before any section, and a
// line with no '='. The first string is given its length of 10 because the embedded NULs would
// otherwise end the literal. Reading moves the file to ".bad". A write that finds the file damaged
// again moves it to ".bad1", because ".bad" is taken, and then stores the choice.
TEST(SkinChoice, DamagedFileIsKeptAsideAndNotWrittenOver) {
    for (const std::string& text :
         {std::string("\x89PNG\r\n\x1a\n\0\0", 10), std::string("FLAGS=1\n[SKINIMAGE]\n"),
          std::string("[SKINIMAGE]\nthis is not a setting\n")}) {
        // Each case gets a fresh directory, so the ".bad" names start over.
        test::TempDir dir;
        const std::string path = dir.Path() + "main.ini";
        ASSERT_TRUE(WriteFileAtomic(path, text));
        EXPECT_EQ(ReadSkinChoice(path), SkinChoice{});
        EXPECT_EQ(Text(path + ".bad"), text);
        EXPECT_FALSE(FileExists(path));
        // Damaged again before a choice is stored: kept as well.
        ASSERT_TRUE(WriteFileAtomic(path, text));
        ASSERT_TRUE(WriteSkinChoice(path, Colour(0xFF000000)));
        EXPECT_EQ(Text(path + ".bad1"), text);
        EXPECT_EQ(ReadSkinChoice(path), Colour(0xFF000000));
    }
}
