// text/uri-list as drag sources send it, made into drag items.
#include "uri_list.h"

#include <gtest/gtest.h>

namespace {

// Where local is false the path is left unchecked, so those rows carry an empty one.
struct UriCase {
    const char *uri;
    bool local;
    std::string path;   // when local
};

class FileUriTest : public ::testing::TestWithParam<UriCase> {};

TEST_P(FileUriTest, NamesALocalPathOrNothing)
{
    const UriCase &c = GetParam();
    std::string path;
    EXPECT_EQ(PmFileUriPath(c.uri, "myhost", path), c.local);
    if (c.local) {
        EXPECT_EQ(path, c.path);
    }
}

// Scheme and host match in either letter case, and an empty host, localhost or the caller's own
// name count as local, while myhost.example is another host. Escapes become raw bytes: %2F turns
// into a slash and %e4 into the single byte 0xE4. A query or fragment is cut off. A NUL, an
// incomplete or non-hex escape, or a missing absolute path refuses the URI.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileUriTest,
    ::testing::Values(UriCase{"file:///tmp/a.jpg", true, "/tmp/a.jpg"},
                      UriCase{"file://localhost/tmp/a.jpg", true, "/tmp/a.jpg"},
                      UriCase{"FILE://LocalHost/tmp/a.jpg", true, "/tmp/a.jpg"},
                      UriCase{"file://myhost/tmp/a.jpg", true, "/tmp/a.jpg"},
                      UriCase{"file://MYHOST/tmp/a.jpg", true, "/tmp/a.jpg"},
                      UriCase{"file:/tmp/a.jpg", true, "/tmp/a.jpg"},
                      UriCase{"file:///tmp/with%20space%2Fslash%e4%C3%BC.bmp", true,
                              "/tmp/with space/slash\xe4\xc3\xbc.bmp"},
                      UriCase{"file:///p/a.jp%67", true, "/p/a.jpg"},
                      UriCase{"file:///tmp/a.jpg?query#fragment", true, "/tmp/a.jpg"},
                      UriCase{"file://otherhost/tmp/a.jpg", false, ""},
                      UriCase{"file://myhost.example/tmp/a.jpg", false, ""},
                      UriCase{"file:///tmp/nul%00byte", false, ""},
                      UriCase{"file:///tmp/bad%2", false, ""},
                      UriCase{"file:///tmp/bad%zz", false, ""},
                      UriCase{"file:///tmp/end%", false, ""},
                      UriCase{"file://localhost", false, ""},
                      UriCase{"file:relative/a.jpg", false, ""},
                      UriCase{"file:", false, ""},
                      UriCase{"http://myhost/tmp/a.jpg", false, ""},
                      UriCase{"/tmp/a.jpg", false, ""},
                      UriCase{"", false, ""}));

TEST(UriList, OneItemPerUriLineWithFilesAsFileItems)
{
    // Eight lines, ended by CRLF, by a bare LF or by nothing: two comments and one blank line drop
    // out, which leaves five items in their order.
    std::vector<PmOfferedItem> items = PmParseUriList(
        "# a comment\r\nfile:///a/one.bmp\r\n\r\nhttp://example.invalid/x\nfile:///b/two%20.jpg\n#file:///c\r\n"
        "file://elsewhere/d\r\nfile:///no/end",
        "myhost");
    ASSERT_EQ(items.size(), 5u);
    const std::string file = "<DRM_OS2FILE,DRF_UNKNOWN>";
    EXPECT_EQ(items[0].path, "/a/one.bmp");
    EXPECT_EQ(items[0].rmf, file);
    EXPECT_EQ(items[1].path, "http://example.invalid/x");
    EXPECT_EQ(items[1].rmf, PM_URL_RMF);
    EXPECT_EQ(items[1].rmf.find("DRM_OS2FILE"), std::string::npos);
    EXPECT_EQ(items[2].path, "/b/two .jpg");
    EXPECT_EQ(items[2].rmf, file);
    // A file URI that names another host has no local path, so its text is kept whole and offered
    // as a URL.
    EXPECT_EQ(items[3].path, "file://elsewhere/d");
    EXPECT_EQ(items[3].rmf, PM_URL_RMF);
    EXPECT_EQ(items[4].path, "/no/end");
}

TEST(UriList, EmptyAndCommentOnlyListsGiveNoItems)
{
    EXPECT_TRUE(PmParseUriList("", "h").empty());
    EXPECT_TRUE(PmParseUriList("\r\n\n#x\r\n", "h").empty());
}

TEST(UriList, AnyBytesAreTakenWithoutReadingPastTheText)
{
    std::string text;
    // 131 is odd, so any 256 steps in a row give each byte value once, line ends, '#' and NUL
    // among them.
    for (int i = 0; i < 4096; ++i)
        text.push_back(char((i * 131) & 0xFF));
    // The text ends right after a '%', where a decoder would look for two more digits.
    text += "file:///x%";
    EXPECT_NO_FATAL_FAILURE(PmParseUriList(text, "h"));
    // The explicit length of 11 keeps the embedded NUL and the b after it; without it the string
    // would end at 9 characters.
    std::vector<PmOfferedItem> items = PmParseUriList(std::string("file:///a\0b", 11), "h");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].rmf, PM_URL_RMF);
}

}  // namespace
