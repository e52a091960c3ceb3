/*
 * Checks the table of strings behind HSTR handles: adding, querying, truncating and deleting. The
 * fixture tests look at single handles, byte by byte in a pre-filled buffer. The last test makes
 * and deletes thousands of handles in different orders to show that no handle ever reads another's
 * string.
 */
#include "pm_drag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The buffer has room for the short strings of the last test. It is not initialised, so this
// relies on the query writing a terminator even for a deleted handle.
std::string StrName(HSTR hstr)
{
    char text[32];
    DrgQueryStrName(hstr, sizeof text, text);
    return text;
}

class StringHandleTest : public testing::Test {
protected:
    // Deletes whatever hstr holds at the end, so a test leaves its live handle there.
    void TearDown() override { DrgDeleteStrHandle(hstr); }

    // The buffer is pre-filled so that a missing terminator or an overrun shows.
    std::string Query(ULONG cbBuffer, ULONG *copied)
    {
        // The whole buffer is returned, including what follows the terminator, so cbBuffer must
        // not exceed its 12 bytes.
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
    // Changing the source after the add must not show in the stored string.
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
    // Equal strings still get separate handles, so deleting one cannot take away the other.
    EXPECT_NE(other, hstr);
    EXPECT_NE(other, NULLHANDLE);
    DrgDeleteStrHandle(other);
    EXPECT_EQ(DrgAddStrHandle(nullptr), NULLHANDLE);
}

TEST_F(StringHandleTest, QueryTruncatesToTheBufferAndAlwaysTerminates)
{
    hstr = DrgAddStrHandle("abcdef");
    // The count leaves out the terminator: a buffer of 6 receives 5 characters and a NUL. With
    // size 0 there is no room even for that, so the buffer stays untouched.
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
    // Query reads the fixture's handle, so each unknown value is put there in turn while newer
    // stays live.
    for (HSTR unknown : {deleted, NULLHANDLE, HSTR(0x12345678)}) {
        hstr = unknown;
        ULONG copied;
        EXPECT_EQ(Query(sizeof buffer, &copied), std::string("\0###########", 12));
        EXPECT_EQ(copied, 0u);
        EXPECT_EQ(DrgQueryStrNameLen(unknown), 0u);
    }
    // Hands the one live handle to TearDown, which would otherwise delete the last unknown value.
    hstr = newer;
}

// Handles made and deleted in every order, while an old one stays live as later
// handles come round to its place in the table: each reads only its own string.
TEST(StringHandles, ManyHandlesKeepTheirOwnStrings)
{
    const HSTR old = DrgAddStrHandle("old");
    enum Order { Forward, Backward, OddsThenEvens };
    struct {
        size_t count;
        Order order;
    } const cases[] = {
        {1, Forward}, {7, Backward}, {100, OddsThenEvens}, {300, Forward},
        {300, Backward}, {300, OddsThenEvens}, {1000, OddsThenEvens},
    };
    // Each round makes 2008 handles and deletes them all, so places in the table are used again
    // and again while old stays live.
    for (int round = 0; round < 20; round++) {
        for (const auto &c : cases) {
            std::vector<HSTR> handles;
            for (size_t i = 0; i < c.count; i++)
                handles.push_back(DrgAddStrHandle(std::to_string(i).c_str()));
            std::vector<size_t> deletions;
            for (size_t i = 0; i < c.count; i++)
                deletions.push_back(c.order == Backward ? c.count - 1 - i : i);
            // Moves the odd indexes to the front and keeps the order within each half: for 7
            // handles it would give 1, 3, 5, 0, 2, 4, 6.
            if (c.order == OddsThenEvens)
                std::stable_partition(deletions.begin(), deletions.end(), [](size_t i) { return i % 2; });
            std::vector<bool> live(c.count, true);
            for (size_t d : deletions) {
                ASSERT_TRUE(DrgDeleteStrHandle(handles[d])) << c.count << " " << d;
                live[d] = false;
                ASSERT_EQ(StrName(handles[d]), "");
                // Reading all survivors after each deletion would be quadratic, so it is done for
                // every sixteenth index: 63 times for 1000 handles.
                if (d % 16 == 0) {
                    for (size_t i = 0; i < c.count; i++) {
                        if (live[i]) {
                            ASSERT_EQ(StrName(handles[i]), std::to_string(i)) << c.count << " " << i;
                        }
                    }
                }
            }
            ASSERT_EQ(StrName(old), "old");
        }
    }
    EXPECT_TRUE(DrgDeleteStrHandle(old));
    EXPECT_FALSE(DrgDeleteStrHandle(old));
}

}
