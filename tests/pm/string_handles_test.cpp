#include "pm_drag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class StringHandleTest : public testing::Test {
protected:
    void TearDown() override { DrgDeleteStrHandle(hstr); }

    // The buffer is pre-filled so that a missing terminator or an overrun shows.
    std::string Query(ULONG cbBuffer, ULONG *copied)
    {
        std::memset(buffer, '#', sizeof buffer);
        *copied = DrgQueryStrName(hstr, cbBuffer, buffer);
        return std::string(buffer, sizeof buffer);
    }

    HSTR hstr = NULLHANDLE;
    char buffer[12];
};

TEST_F(StringHandleTest, AddCopiesTheString)
{
    char text[] = "folder/";
    hstr = DrgAddStrHandle(text);
    ASSERT_NE(hstr, NULLHANDLE);
    text[0] = 'X';
    ULONG copied;
    EXPECT_EQ(Query(sizeof buffer, &copied), std::string("folder/\0####", 12));
    EXPECT_EQ(copied, 7u);
    EXPECT_EQ(DrgQueryStrNameLen(hstr), 7u);
}

TEST_F(StringHandleTest, HandlesAreDistinctAndNullHasNone)
{
    hstr = DrgAddStrHandle("a");
    HSTR other = DrgAddStrHandle("a");
    EXPECT_NE(other, hstr);
    EXPECT_NE(other, NULLHANDLE);
    DrgDeleteStrHandle(other);
    EXPECT_EQ(DrgAddStrHandle(nullptr), NULLHANDLE);
}

TEST_F(StringHandleTest, QueryTruncatesToTheBufferAndAlwaysTerminates)
{
    hstr = DrgAddStrHandle("abcdef");
    struct {
        ULONG cbBuffer;
        ULONG copied;
        std::string contents;
    } const cases[] = {
        {7, 6, std::string("abcdef\0#####", 12)},  // exactly full
        {6, 5, std::string("abcde\0######", 12)},  // one short
        {2, 1, std::string("a\0##########", 12)},
        {1, 0, std::string("\0###########", 12)},
        {0, 0, std::string("############", 12)},   // nothing written
    };
    for (const auto &c : cases) {
        ULONG copied;
        EXPECT_EQ(Query(c.cbBuffer, &copied), c.contents) << "cbBuffer " << c.cbBuffer;
        EXPECT_EQ(copied, c.copied) << "cbBuffer " << c.cbBuffer;
    }
    EXPECT_EQ(DrgQueryStrName(hstr, 7, nullptr), 0u);
}

TEST_F(StringHandleTest, EmptyStringHasAHandle)
{
    hstr = DrgAddStrHandle("");
    EXPECT_NE(hstr, NULLHANDLE);
    EXPECT_EQ(DrgQueryStrNameLen(hstr), 0u);
}

TEST_F(StringHandleTest, UnknownOrDeletedHandleReadsAsEmpty)
{
    HSTR deleted = DrgAddStrHandle("gone");
    EXPECT_TRUE(DrgDeleteStrHandle(deleted));
    EXPECT_FALSE(DrgDeleteStrHandle(deleted));
    HSTR newer = DrgAddStrHandle("newer");  // must not inherit the old handle
    for (HSTR unknown : {deleted, NULLHANDLE, HSTR(0x12345678)}) {
        hstr = unknown;
        ULONG copied;
        EXPECT_EQ(Query(sizeof buffer, &copied), std::string("\0###########", 12));
        EXPECT_EQ(copied, 0u);
        EXPECT_EQ(DrgQueryStrNameLen(unknown), 0u);
    }
    hstr = newer;
}

}
