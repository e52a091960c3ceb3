/*
 * Checks the memory blocks that carry a drag from its source to its target, from the byte layout
 * up to the items made from file paths. A block is a header followed directly by its items, and it
 * lives by a use count: allocation takes the first use, DrgAccessDraginfo adds one and
 * DrgFreeDraginfo drops one. The item functions check the block, the index and the buffer before
 * they copy. The strings an item names are held apart from the block through handles, so they are
 * deleted in a separate step, before the last use is released.
 */
#include "drag_info.h"
#include "pm_drag.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

// The result ends at the first NUL whatever length is stored, so a test that cares about the
// stored length must also ask DrgQueryStrNameLen.
std::string StrName(HSTR hstr)
{
    char buffer[1024];
    DrgQueryStrName(hstr, sizeof buffer, buffer);
    return buffer;
}

// The records must have no padding beyond these offsets: fsSupportedOps is two bytes at 34, which
// ends the item at exactly 36. The literal 20 and 36 in the later tests rest on this.
TEST(DragInfoLayout, MatchesThePlatformRecords)
{
    EXPECT_EQ(sizeof(DRAGINFO), 20u);
    EXPECT_EQ(sizeof(DRAGITEM), 36u);
    EXPECT_EQ(offsetof(DRAGINFO, usOperation), 6u);
    EXPECT_EQ(offsetof(DRAGINFO, cditem), 16u);
    EXPECT_EQ(offsetof(DRAGITEM, hstrRMF), 12u);
    EXPECT_EQ(offsetof(DRAGITEM, hstrContainerName), 16u);
    EXPECT_EQ(offsetof(DRAGITEM, hstrSourceName), 20u);
    EXPECT_EQ(offsetof(DRAGITEM, fsSupportedOps), 34u);
}

TEST(DragInfoAlloc, FillsTheHeaderAndPlacesZeroedItemsAfterIt)
{
    PDRAGINFO dragInfo = DrgAllocDraginfo(3);
    ASSERT_NE(dragInfo, nullptr);
    // Three items make 20 + 108 = 128 bytes, with the items at offsets 20, 56 and 92.
    EXPECT_EQ(dragInfo->cbDraginfo, 20u + 3 * 36u);
    EXPECT_EQ(dragInfo->cbDragitem, 36u);
    EXPECT_EQ(dragInfo->usOperation, DO_DEFAULT);
    EXPECT_EQ(dragInfo->cditem, 3u);
    EXPECT_EQ(DrgQueryDragitemCount(dragInfo), 3u);
    for (ULONG i = 0; i < 3; i++) {
        PDRAGITEM item = DrgQueryDragitemPtr(dragInfo, i);
        ASSERT_EQ(reinterpret_cast<char *>(item), reinterpret_cast<char *>(dragInfo) + 20 + 36 * i);
        const DRAGITEM zero = {};
        EXPECT_EQ(std::memcmp(item, &zero, sizeof zero), 0) << "item " << i;
    }
    // Valid indexes end at count - 1, so the count itself already gives null.
    EXPECT_EQ(DrgQueryDragitemPtr(dragInfo, 3), nullptr);
    EXPECT_TRUE(DrgFreeDraginfo(dragInfo));
}

TEST(DragInfoAlloc, MoreItemsThanTheHeaderCanCountFail)
{
    // The count field has 16 bits. 0x10000 is the first value that does not fit and would be
    // stored as 0, so the allocation is refused.
    EXPECT_EQ(DrgAllocDraginfo(0x10000), nullptr);
}

// The source holds one use from the allocation; the block must survive until
// every access has been matched by a free.
TEST(DragInfoUsage, BlockLivesUntilTheLastUseIsReleased)
{
    PDRAGINFO dragInfo = DrgAllocDraginfo(1);
    ASSERT_NE(dragInfo, nullptr);
    // The uses go 1, 2, 3 up to here and the next line, then 2 and 1 with the target's two frees,
    // and 0 with the source's.
    ASSERT_TRUE(DrgAccessDraginfo(dragInfo));  // target, first message
    ASSERT_TRUE(DrgAccessDraginfo(dragInfo));  // target, second message
    EXPECT_TRUE(DrgFreeDraginfo(dragInfo));
    EXPECT_TRUE(DrgFreeDraginfo(dragInfo));
    EXPECT_EQ(DrgQueryDragitemCount(dragInfo), 1u) << "freed while the source still holds it";
    EXPECT_TRUE(DrgFreeDraginfo(dragInfo));  // source
    // The pointer is stale from here on. Each call must refuse it, including one free too many.
    EXPECT_FALSE(DrgAccessDraginfo(dragInfo));
    EXPECT_FALSE(DrgFreeDraginfo(dragInfo));
    EXPECT_EQ(DrgQueryDragitemCount(dragInfo), 0u);
    EXPECT_EQ(DrgQueryDragitemPtr(dragInfo, 0), nullptr);
}

// Uses have no owner, so the order of the frees does not matter: the count goes 1, 2, 1, 0, and
// the block stays readable for the target after the source has let go.
TEST(DragInfoUsage, SourceMayFreeBeforeTheTarget)
{
    PDRAGINFO dragInfo = DrgAllocDraginfo(1);
    ASSERT_NE(dragInfo, nullptr);
    ASSERT_TRUE(DrgAccessDraginfo(dragInfo));
    EXPECT_TRUE(DrgFreeDraginfo(dragInfo));  // source
    EXPECT_EQ(DrgQueryDragitemCount(dragInfo), 1u);
    EXPECT_TRUE(DrgFreeDraginfo(dragInfo));  // target
    EXPECT_FALSE(DrgAccessDraginfo(dragInfo));
}

TEST(DragInfoUsage, RefusesPointersItDidNotHandOut)
{
    alignas(DRAGINFO) unsigned char foreign[sizeof(DRAGINFO) + sizeof(DRAGITEM)] = {};
    auto *fake = reinterpret_cast<PDRAGINFO>(foreign);
    // Makes the foreign header claim an item, so that a count of 0 below can only come from the
    // pointer being refused, not from an empty header.
    fake->cditem = 1;
    PDRAGINFO live = DrgAllocDraginfo(1);
    ASSERT_NE(live, nullptr);
    // Inside a live block, but not its start.
    auto *interior = reinterpret_cast<PDRAGINFO>(DrgQueryDragitemPtr(live, 0));
    for (PDRAGINFO bad : {fake, static_cast<PDRAGINFO>(nullptr), interior}) {
        EXPECT_FALSE(DrgAccessDraginfo(bad));
        EXPECT_FALSE(DrgFreeDraginfo(bad));
        EXPECT_EQ(DrgQueryDragitemCount(bad), 0u);
        EXPECT_EQ(DrgQueryDragitemPtr(bad, 0), nullptr);
        DRAGITEM item;
        EXPECT_FALSE(DrgQueryDragitem(bad, sizeof item, &item, 0));
        EXPECT_FALSE(DrgSetDragitem(bad, &item, sizeof item, 0));
    }
    // Succeeds only if the refused free of the interior pointer did not use up the block's one
    // use.
    EXPECT_TRUE(DrgFreeDraginfo(live));
}

// Supplies a block of two items: item 0 stays zeroed and item 1 has a different pattern in each
// field set, so a copy from the wrong item or offset shows.
class DragItemCopyTest : public testing::Test {
protected:
    void SetUp() override
    {
        dragInfo = DrgAllocDraginfo(2);
        ASSERT_NE(dragInfo, nullptr);
        DRAGITEM &second = *DrgQueryDragitemPtr(dragInfo, 1);
        second.hwndItem = 0x11111111;
        second.hstrContainerName = 0x22222222;
        second.hstrSourceName = 0x33333333;
        second.fsSupportedOps = 0x4444;  // the last two bytes
    }
    // GoogleTest calls this even after a fatal failure in SetUp. The pointer is then null, which
    // DrgFreeDraginfo answers with FALSE.
    void TearDown() override { DrgFreeDraginfo(dragInfo); }

    PDRAGINFO dragInfo = nullptr;
};

TEST_F(DragItemCopyTest, QueryCopiesTheWholeItem)
{
    // Four bytes larger than an item, so that a copy governed by the buffer size alone would
    // overwrite byte 36.
    unsigned char buffer[40];
    std::memset(buffer, 0xEE, sizeof buffer);
    ASSERT_TRUE(DrgQueryDragitem(dragInfo, sizeof buffer, reinterpret_cast<PDRAGITEM>(buffer), 1));
    EXPECT_EQ(std::memcmp(buffer, DrgQueryDragitemPtr(dragInfo, 1), 36), 0);
    EXPECT_EQ(buffer[36], 0xEE) << "copied more than one DRAGITEM";
}

TEST_F(DragItemCopyTest, QueryCopiesNoMoreThanTheBufferSize)
{
    DRAGITEM item;
    std::memset(&item, 0xEE, sizeof item);
    // The size given is 20: hstrContainerName, at 16 to 19, is copied whole and hstrSourceName, at
    // 20, is left alone. A short copy still counts as success.
    ASSERT_TRUE(DrgQueryDragitem(dragInfo, offsetof(DRAGITEM, hstrSourceName), &item, 1));
    EXPECT_EQ(item.hstrContainerName, 0x22222222u);
    EXPECT_EQ(item.hstrSourceName, 0xEEEEEEEEu);
}

TEST_F(DragItemCopyTest, QueryRefusesOutOfRangeIndexesAndMissingBuffers)
{
    DRAGITEM item;
    std::memset(&item, 0xEE, sizeof item);
    EXPECT_FALSE(DrgQueryDragitem(dragInfo, sizeof item, &item, 2));
    // The largest index would wrap to 0 if a range check added 1 to it, so it is tried besides the
    // first index past the end.
    EXPECT_FALSE(DrgQueryDragitem(dragInfo, sizeof item, &item, 0xFFFFFFFF));
    // A refused query leaves the caller's buffer as it was.
    EXPECT_EQ(item.hwndItem, 0xEEEEEEEEu);
    EXPECT_FALSE(DrgQueryDragitem(dragInfo, sizeof item, nullptr, 0));
    EXPECT_EQ(DrgQueryDragitemPtr(dragInfo, 2), nullptr);
}

TEST_F(DragItemCopyTest, SetWritesOnlyTheChosenItem)
{
    DRAGITEM item = {};
    item.hstrSourceName = 0x55555555;
    // The buffer comes before its size here, whereas DrgQueryDragitem takes the size first.
    ASSERT_TRUE(DrgSetDragitem(dragInfo, &item, sizeof item, 0));
    EXPECT_EQ(DrgQueryDragitemPtr(dragInfo, 0)->hstrSourceName, 0x55555555u);
    EXPECT_EQ(DrgQueryDragitemPtr(dragInfo, 1)->hstrSourceName, 0x33333333u);
    EXPECT_FALSE(DrgSetDragitem(dragInfo, &item, sizeof item, 2));
    EXPECT_FALSE(DrgSetDragitem(dragInfo, nullptr, sizeof item, 0));
}

// A target that overwrites cditem must not make the queries read past the block.
TEST_F(DragItemCopyTest, QueriesKeepToTheAllocatedItems)
{
    // The field lies in memory the target can write, so the limit has to come from the allocation:
    // the count stays 2 and index 2 is still refused.
    dragInfo->cditem = 100;
    EXPECT_EQ(DrgQueryDragitemCount(dragInfo), 2u);
    EXPECT_EQ(DrgQueryDragitemPtr(dragInfo, 2), nullptr);
}

// The cut falls after the last slash, so container and name joined always give the path back.
// Without a slash the container is empty; with a trailing slash the name is.
TEST(SplitPath, KeepsTheSlashWithTheContainer)
{
    struct {
        const char *path;
        const char *container;
        const char *name;
    } const cases[] = {
        {"/home/ann/p.jpg", "/home/ann/", "p.jpg"},
        {"/x.jpg", "/", "x.jpg"},
        {"x.jpg", "", "x.jpg"},
        {"/home/ann/", "/home/ann/", ""},
        {"a//b", "a//", "b"},
    };
    for (const auto &c : cases) {
        // Old contents show that both outputs are replaced, even when the new value is empty.
        std::string container = "old", name = "old";
        PmSplitPath(c.path, container, name);
        EXPECT_EQ(container, c.container) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
}

TEST(FileDragInfo, ItemsGiveThePathsBack)
{
    // The byte 0xFF cannot occur in UTF-8, so the first path comes back whole only if names are
    // handled as plain bytes. It gives no mechanism and format and gets the file default; the
    // second brings its own, which replaces that default.
    const std::vector<PmOfferedItem> offered = {
        {"/home/ann/Event photos/caf\xc3\xa9 \xff.jpg"},
        {"/x.jpg", "<DRM_PRINT,DRF_TEXT>"},
    };
    PDRAGINFO dragInfo = PmMakeFileDragInfo(offered, DO_MOVE);
    ASSERT_NE(dragInfo, nullptr);
    EXPECT_EQ(dragInfo->usOperation, DO_MOVE);
    ASSERT_EQ(DrgQueryDragitemCount(dragInfo), 2u);

    DRAGITEM item;
    ASSERT_TRUE(DrgQueryDragitem(dragInfo, sizeof item, &item, 0));
    EXPECT_EQ(StrName(item.hstrContainerName), "/home/ann/Event photos/");
    EXPECT_EQ(StrName(item.hstrContainerName) + StrName(item.hstrSourceName), offered[0].path);
    EXPECT_EQ(StrName(item.hstrRMF), "<DRM_OS2FILE,DRF_UNKNOWN>");
    EXPECT_TRUE(DrgVerifyRMF(&item, "DRM_OS2FILE", nullptr));
    EXPECT_TRUE(DrgVerifyTrueType(&item, DRT_UNKNOWN));
    EXPECT_EQ(item.fsSupportedOps, DO_COPYABLE | DO_MOVEABLE | DO_LINKABLE);

    ASSERT_TRUE(DrgQueryDragitem(dragInfo, sizeof item, &item, 1));
    EXPECT_EQ(StrName(item.hstrContainerName), "/");
    EXPECT_EQ(StrName(item.hstrSourceName), "x.jpg");
    EXPECT_FALSE(DrgVerifyRMF(&item, "DRM_OS2FILE", nullptr));

    // The handle is saved first because deleting the strings also clears the handle fields in the
    // items.
    const HSTR first = DrgQueryDragitemPtr(dragInfo, 0)->hstrSourceName;
    // Must come while the block is still held, since the handles to delete are found in its items.
    PmDeleteDragInfoStrings(dragInfo);
    EXPECT_EQ(DrgQueryStrNameLen(first), 0u);
    EXPECT_EQ(DrgQueryDragitemPtr(dragInfo, 0)->hstrSourceName, NULLHANDLE);
    EXPECT_TRUE(DrgFreeDraginfo(dragInfo));
}

// A dropped text may hold NUL bytes; a name stops at the first, as a C string would.
TEST(FileDragInfo, NamesEndAtAnEmbeddedNul)
{
    // The explicit lengths keep the bytes after the NUL, which construction from a bare literal
    // would drop.
    const std::vector<PmOfferedItem> offered = {
        {std::string("ab\0c/d", 6)},
        {std::string("/dir/b\0c", 8)},
    };
    PDRAGINFO dragInfo = PmMakeFileDragInfo(offered, DO_COPY);
    ASSERT_NE(dragInfo, nullptr);
    struct {
        const char *container;
        // The split comes before the cut. The first path splits into "ab\0c/" and "d", and the
        // container then ends at its NUL, giving "ab". Cutting first would leave "ab" with no
        // slash, hence an empty container and the name "ab".
        const char *name;
    } const expected[] = {{"ab", "d"}, {"/dir/", "b"}};
    for (ULONG i = 0; i < 2; i++) {
        const DRAGITEM *item = DrgQueryDragitemPtr(dragInfo, i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(StrName(item->hstrContainerName), expected[i].container) << i;
        // StrName would stop at the NUL even if the whole container were stored, so the stored
        // length is compared too.
        EXPECT_EQ(DrgQueryStrNameLen(item->hstrContainerName), std::strlen(expected[i].container)) << i;
        EXPECT_EQ(StrName(item->hstrSourceName), expected[i].name) << i;
    }
    PmDeleteDragInfoStrings(dragInfo);
    EXPECT_TRUE(DrgFreeDraginfo(dragInfo));
}

}
