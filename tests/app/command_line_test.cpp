// The argument grammar and the reading of the -r option.
#include "command_line.h"
#include "viewer_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each row gives the arguments that follow the program name and what ReadCommandLine has to make
// of them. request has a default, so only the rows that expect usage or version output name one.
struct CommandLineCase {
    std::vector<std::string> arguments;
    const char *path;   // null: no picture path
    DisplayRegion region;
    CommandLineRequest request = ShowPicture;
};

// The rows fix the grammar. The last argument that is no option is the path, even an empty one,
// and the last -r replaces the whole region. The first three numbers count only when an underscore
// follows them, so "10_20_300" gives 10, 20, 0, 0, while the fourth needs none. The first of
// --help and --version decides the request, yet the arguments after it are still read.
const CommandLineCase commandLineCases[] = {
    {{}, nullptr, {0, 0, 0, 0}},
    {{"a.bmp", "b.jpg"}, "b.jpg", {0, 0, 0, 0}},
    {{"-r10_20_300_200", "a.jpg"}, "a.jpg", {10, 20, 300, 200}},
    {{"a.jpg", "-r10_20_300_200"}, "a.jpg", {10, 20, 300, 200}},
    {{"-r10_20_300"}, nullptr, {10, 20, 0, 0}},
    {{"-r10_20"}, nullptr, {10, 0, 0, 0}},
    {{"-r10"}, nullptr, {0, 0, 0, 0}},
    {{"-r10_20_300_"}, nullptr, {10, 20, 300, 0}},
    {{"-r10_20_300_200_99"}, nullptr, {10, 20, 300, 200}},
    {{"-r_20_300_200"}, nullptr, {0, 20, 300, 200}},
    {{"-r-5_-7_300_200"}, nullptr, {-5, -7, 300, 200}},
    {{"-rA_B_C_D"}, nullptr, {0, 0, 0, 0}},
    {{"-r10_20_300_200", "-r1_2"}, nullptr, {1, 0, 0, 0}},
    {{"-R10_20_300_200"}, nullptr, {0, 0, 0, 0}},
    {{"-x", "a.bmp"}, "a.bmp", {0, 0, 0, 0}},
    {{"-", "a.bmp"}, "a.bmp", {0, 0, 0, 0}},
    {{"-r", "10_20_300_200"}, "10_20_300_200", {0, 0, 0, 0}},
    {{"a.bmp", ""}, "", {0, 0, 0, 0}},
    {{"-r__"}, nullptr, {0, 0, 0, 0}},
    {{"-r 1_\t2_+3_ -4x"}, nullptr, {1, 2, 3, -4}},
    {{"--help"}, nullptr, {0, 0, 0, 0}, PrintUsage},
    {{"--version"}, nullptr, {0, 0, 0, 0}, PrintVersion},
    {{"a.jpg", "--version", "-r1_2_3_4", "--help"}, "a.jpg", {1, 2, 3, 4}, PrintVersion},
    {{"--help", "--version"}, nullptr, {0, 0, 0, 0}, PrintUsage},
    {{"--helpx", "-help", "--HELP", "--version=1", "-v", "-h"}, nullptr, {0, 0, 0, 0}},
};

TEST(CommandLine, ChoosesThePathAndReadsTheRegion)
{
    for (const CommandLineCase &c : commandLineCases) {
        std::vector<std::string> storage = {"pelmark"};
        storage.insert(storage.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char *> argv;
        // The pointers go into storage, so storage must not grow or change from here until the
        // checks on path are done.
        for (std::string &s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);

        std::string shown;
        for (const std::string &s : c.arguments)
            shown += "[" + s + "] ";
        SCOPED_TRACE(shown);

        DisplayRegion region = {0, 0, 0, 0};
        const char *path = nullptr;
        EXPECT_EQ(ReadCommandLine((int)storage.size(), argv.data(), &region, &path), c.request);

        if (c.path == nullptr) {
            EXPECT_EQ(path, nullptr);
        } else {
            ASSERT_NE(path, nullptr);
            EXPECT_STREQ(path, c.path);
        }
        EXPECT_EQ(region.x, c.region.x);
        EXPECT_EQ(region.y, c.region.y);
        EXPECT_EQ(region.cx, c.region.cx);
        EXPECT_EQ(region.cy, c.region.cy);
    }
}

// EXPECT_EQ on two char pointers compares addresses, not text: path has to be the caller's own
// string and so lives only as long as argv does.
TEST(CommandLine, PathPointsIntoTheArgumentVector)
{
    char program[] = "pelmark";
    char file[] = "picture.jpg";
    char *argv[] = {program, file, nullptr};
    DisplayRegion region = {0, 0, 0, 0};
    const char *path = nullptr;
    ReadCommandLine(2, argv, &region, &path);
    EXPECT_EQ(path, file);
}

TEST(CommandLine, RegionOptionStartsFromZero)
{
    // The nines show that fields the option leaves out are set to 0 and not kept. In "5_6" no
    // underscore closes the 6, so y becomes 0 as well.
    DisplayRegion region = {9, 9, 9, 9};
    ReadRegionOption("5_6", &region);
    EXPECT_EQ(region.x, 5);
    EXPECT_EQ(region.y, 0);
    EXPECT_EQ(region.cx, 0);
    EXPECT_EQ(region.cy, 0);
}

struct NumberCase {
    const char *text;
    LONG value;
};

// Leading white space is skipped, then one sign is taken, then digits up to the first other
// character. The result is kept modulo 2^32 and read as signed: 99999999999 less 23 times
// 4294967296 is 1215752191, and -4294967295 comes round to 1.
const NumberCase numberCases[] = {
    {"", 0},
    {"42", 42},
    {" \t\n\v\f\r17", 17},
    {"+8", 8},
    {"-8", -8},
    {"-0", 0},
    {"12ab34", 12},
    {"+-5", 0},
    {"- 5", 0},
    {"x5", 0},
    {"2147483647", 2147483647},
    {"2147483648", (LONG)0x80000000u},
    {"-2147483648", (LONG)0x80000000u},
    {"4294967296", 0},
    {"4294967297", 1},
    {"99999999999", 1215752191},
    {"-4294967295", 1},
};

TEST(CommandLine, RegionNumbersWrapInThirtyTwoBits)
{
    for (const NumberCase &c : numberCases) {
        SCOPED_TRACE(std::string("[") + c.text + "]");
        EXPECT_EQ(RegionNumber(c.text), c.value);
    }
}

}
