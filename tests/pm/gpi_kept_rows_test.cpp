// Bitmaps that keep a whole 24-bit picture as it was set, and the conversion
// that blits and reads make from it.
#include "bgr_rows.h"
#include "gpi_test_support.h"
#include "memory_block.h"
#include "pm_memory.h"
#include "pm_win.h"

#include <dirent.h>
#include <sys/resource.h>

#include <cstdlib>
#include <set>
#include <string>

namespace {

constexpr uint32_t U = kUnsetPixel;
constexpr BYTE kPadding = 0xEE;

uint32_t PixelAt(LONG x, LONG y, int seed)
{
    return (uint32_t(x * 7 + seed) & 0xFF) << 16 | (uint32_t(y * 3 + seed * 5) & 0xFF) << 8 |
           (uint32_t(x * y + seed * 11) & 0xFF);
}

// Bottom row first; the padding holds kPadding, a fourth byte 0x77.
std::vector<BYTE> RowsOf(LONG width, LONG height, int bits, int seed)
{
    const size_t stride = StrideOf(width, bits);
    std::vector<BYTE> rows(stride * size_t(height), kPadding);
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x) {
            BYTE *at = rows.data() + size_t(y) * stride + size_t(x) * (bits / 8);
            const uint32_t p = PixelAt(x, y, seed);
            at[0] = BYTE(p);
            at[1] = BYTE(p >> 8);
            at[2] = BYTE(p >> 16);
            if (bits == 32)
                at[3] = 0x77;
        }
    return rows;
}

// Rows in one of the places a caller may hold them. A block of three
// memory files holds rows at a given place, as its later part.
enum class Place { WholeBlock, PageInsideBlock, OddPlaceInsideBlock, NotABlock, InsideThreeSegments };

class CallerRows {
public:
    CallerRows(const std::vector<BYTE> &rows, Place place, size_t at = 0) : size_(rows.size())
    {
        if (place == Place::NotABlock) {
            heap_ = rows;
            data_ = heap_.data();
            return;
        }
        const size_t offset = place == Place::PageInsideBlock       ? 4096
                              : place == Place::OddPlaceInsideBlock ? 12
                              : place == Place::InsideThreeSegments ? at
                                                                    : 0;
        const size_t bytes = place == Place::InsideThreeSegments ? 3 * kPmBlockSegment : offset + rows.size();
        block_ = static_cast<BYTE *>(PmAllocateBlock(bytes));
        data_ = block_ + offset;
        std::memcpy(data_, rows.data(), rows.size());
        // Bytes of the block outside the rows hold marks.
        if (offset > 0)
            marks_.push_back(0);
        if (bytes > offset + rows.size())
            marks_.push_back(bytes - 1);
        for (size_t at : marks_)
            block_[at] = kMark;
    }
    ~CallerRows() { Free(); }
    CallerRows(const CallerRows &) = delete;
    CallerRows &operator=(const CallerRows &) = delete;

    BYTE *Data() { return data_; }
    bool MarksAsWritten() const
    {
        for (size_t at : marks_)
            if (block_[at] != kMark)
                return false;
        return true;
    }
    void Scribble() { std::memset(data_, 0x5A, size_); }
    void Free()
    {
        PmFreeBlock(block_);
        block_ = nullptr;
    }

private:
    static constexpr BYTE kMark = 0x3C;
    size_t size_;
    std::vector<size_t> marks_;
    std::vector<BYTE> heap_;
    BYTE *block_ = nullptr;
    BYTE *data_ = nullptr;
};

// What a bitmap of width x height shows after rows 0 to set - 1 of the
// picture seed were set, bottom row first.
std::vector<uint32_t> Shown(LONG width, LONG height, LONG set, int seed)
{
    std::vector<uint32_t> all;
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x)
            all.push_back(y < set ? PixelAt(x, y, seed) : U);
    return all;
}

// Rows as GpiQueryBitmapBits gives them for those pixels.
std::vector<BYTE> AsRows(const std::vector<uint32_t> &pixels, LONG width, LONG height, int bits)
{
    const size_t stride = StrideOf(width, bits);
    std::vector<BYTE> rows(stride * size_t(height), 0);
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            BYTE *at = rows.data() + size_t(y) * stride + size_t(x) * (bits / 8);
            at[0] = BYTE(p);
            at[1] = BYTE(p >> 8);
            at[2] = BYTE(p >> 16);
        }
    return rows;
}

struct KeptCase {
    std::string name;
    LONG width;
    LONG height;
    LONG scans;
    int bits;
    Place place;
    bool kept;   // whether the bitmap keeps the rows as they came
    size_t at;   // where the rows start inside three segments
};

void PrintTo(const KeptCase &c, std::ostream *out) { *out << c.name; }

class KeptRowsTest : public ::testing::TestWithParam<KeptCase> {};

// The caller writes over its rows and frees them at once; reading back,
// blitting out (over the source's edges too) and drawing in all see the
// picture as it was set.
TEST_P(KeptRowsTest, TheBitmapShowsTheRowsAsTheyWereSet)
{
    const KeptCase &c = GetParam();
    const int seed = 1;
    MemoryBitmap bitmap{ULONG(c.width), ULONG(c.height)};
    const std::vector<BYTE> rows = RowsOf(c.width, c.height, c.bits, seed);
    std::vector<BYTE> info = MakeInfo(InfoFields(ULONG(c.width), ULONG(c.height), USHORT(c.bits)));
    {
        CallerRows caller(rows, c.place, c.at);
        ASSERT_EQ(GpiSetBitmapBits(bitmap.Ps(), 0, c.scans, caller.Data(), AsInfo(info)), c.scans);
        EXPECT_EQ(std::vector<BYTE>(caller.Data(), caller.Data() + rows.size()), rows);
        EXPECT_TRUE(caller.MarksAsWritten());
        caller.Scribble();
        caller.Free();
    }
    EXPECT_EQ(bitmap.Keeps(), c.kept);
    const std::vector<uint32_t> shown = Shown(c.width, c.height, c.scans, seed);
    EXPECT_EQ(bitmap.Query(c.height, 24), AsRows(shown, c.width, c.height, 24));
    EXPECT_EQ(bitmap.Query(c.height, 32), AsRows(shown, c.width, c.height, 32));

    // Target (0, 0) reads source (left, height - 20): from left of the
    // picture, or from a column inside it.
    for (LONG left : {-5, 7}) {
        for (LONG rop : {ROP_SRCCOPY, ROP_NOTSRCCOPY}) {
            SCOPED_TRACE(testing::Message() << "rop " << rop << " from column " << left);
            const LONG cx = c.width + 9, cy = 30;
            MemoryBitmap target{ULONG(cx), ULONG(cy)};
            const POINTL points[3] = {{0, 0}, {cx, cy}, {left, c.height - 20}};
            ASSERT_EQ(GpiBitBlt(target.Ps(), bitmap.Ps(), 3, points, rop, BBO_IGNORE), GPI_OK);
            std::vector<uint32_t> expected;
            for (LONG y = 0; y < cy; ++y)
                for (LONG x = 0; x < cx; ++x) {
                    const LONG sx = x + left, sy = y + c.height - 20;
                    const bool inside = sx >= 0 && sx < c.width && sy >= 0 && sy < c.height;
                    const uint32_t p = inside ? shown[size_t(sy) * size_t(c.width) + size_t(sx)] : U;
                    expected.push_back(rop == ROP_NOTSRCCOPY ? ~p & 0x00FFFFFF : p);
                }
            EXPECT_EQ(target.Pixels(), expected);
        }
    }
    EXPECT_EQ(bitmap.Keeps(), c.kept);

    RECTL filled{2, 3, 6, 5};
    ASSERT_TRUE(WinFillRect(bitmap.Ps(), &filled, CLR_WHITE));
    EXPECT_FALSE(bitmap.Keeps());
    std::vector<uint32_t> drawn = shown;
    for (LONG y = 3; y < 5; ++y)
        for (LONG x = 2; x < 6; ++x)
            drawn[size_t(y) * size_t(c.width) + size_t(x)] = 0x00FFFFFF;
    EXPECT_EQ(bitmap.Pixels(), drawn);
}

// 37 pixels leave a row padding; 44 fill their rows, so that the top row ends
// the block. Rows start at 64 KB, where blocks are memory files. 1000 x 3500
// rows span three of them; 1000 x 1400 rows, 4.2 MB, cross from one into the
// next or fill the last pages of one.
constexpr size_t kSegment = kPmBlockSegment;
constexpr size_t kPageBytes = 4096;
constexpr size_t kRows1400 = 3000 * 1400;
INSTANTIATE_TEST_SUITE_P(
    Buffers, KeptRowsTest,
    ::testing::Values(
        KeptCase{"WholeBlock", 37, 600, 600, 24, Place::WholeBlock, true, 0},
        KeptCase{"WholeBlockWithoutPadding", 44, 500, 500, 24, Place::WholeBlock, true, 0},
        KeptCase{"PageInsideABlock", 44, 500, 500, 24, Place::PageInsideBlock, true, 0},
        KeptCase{"OddPlaceInsideABlock", 44, 500, 500, 24, Place::OddPlaceInsideBlock, false, 0},
        KeptCase{"NotABlock", 44, 500, 500, 24, Place::NotABlock, false, 0},
        KeptCase{"PartOfTheRows", 44, 500, 499, 24, Place::WholeBlock, false, 0},
        KeptCase{"ThirtyTwoBitRows", 44, 500, 500, 32, Place::WholeBlock, false, 0},
        KeptCase{"ThreeSegmentsWhole", 1000, 3500, 3500, 24, Place::WholeBlock, true, 0},
        KeptCase{"StartOfTheSecondSegment", 1000, 1400, 1400, 24, Place::InsideThreeSegments, true, kSegment},
        KeptCase{"InsideTheSecondSegment", 1000, 1400, 1400, 24, Place::InsideThreeSegments, true,
                 kSegment + 5 * kPageBytes},
        KeptCase{"EndOfTheSecondSegment", 1000, 1400, 1400, 24, Place::InsideThreeSegments, true,
                 (2 * kSegment - kRows1400) / kPageBytes * kPageBytes},
        KeptCase{"InsideTheLastSegment", 1000, 600, 600, 24, Place::InsideThreeSegments, true,
                 2 * kSegment + 3 * kPageBytes},
        KeptCase{"OddPlaceInTheSecondSegment", 1000, 600, 600, 24, Place::InsideThreeSegments, false,
                 kSegment + 12}),
    [](const auto &info) { return info.param.name; });

// A 44 x 500 bitmap and the info of a whole 24-bit picture for it.
class KeptPictureTest : public ::testing::Test {
protected:
    static constexpr LONG kWidth = 44, kHeight = 500;
    void Set(CallerRows &caller)
    {
        ASSERT_EQ(GpiSetBitmapBits(bitmap_.Ps(), 0, kHeight, caller.Data(), AsInfo(info_)), kHeight);
    }
    MemoryBitmap bitmap_{kWidth, kHeight};
    std::vector<BYTE> info_ = MakeInfo(InfoFields(kWidth, kHeight, 24));
};

// The block was handed over once; what its owner writes there afterwards is
// what the next set shows.
TEST_F(KeptPictureTest, ASecondSetFromTheSameBlockShowsItsNewRows)
{
    CallerRows caller(RowsOf(kWidth, kHeight, 24, 1), Place::WholeBlock);
    Set(caller);
    const std::vector<BYTE> second = RowsOf(kWidth, kHeight, 24, 2);
    std::memcpy(caller.Data(), second.data(), second.size());
    Set(caller);
    EXPECT_EQ(bitmap_.Query(kHeight, 24), AsRows(Shown(kWidth, kHeight, kHeight, 2), kWidth, kHeight, 24));
    EXPECT_EQ(bitmap_.Pixels(), Shown(kWidth, kHeight, kHeight, 2));
}

// A blit within a bitmap that keeps its rows reads them as they were.
TEST_F(KeptPictureTest, CopyWithinTheBitmapReadsTheRowsAsSet)
{
    CallerRows caller(RowsOf(kWidth, kHeight, 24, 3), Place::WholeBlock);
    Set(caller);
    const POINTL points[3] = {{0, 0}, {10, 10}, {20, 30}};
    ASSERT_EQ(GpiBitBlt(bitmap_.Ps(), bitmap_.Ps(), 3, points, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    std::vector<uint32_t> expected = Shown(kWidth, kHeight, kHeight, 3);
    for (LONG y = 0; y < 10; ++y)
        for (LONG x = 0; x < 10; ++x)
            expected[size_t(y) * kWidth + size_t(x)] = PixelAt(x + 20, y + 30, 3);
    EXPECT_EQ(bitmap_.Pixels(), expected);
}

// The process's open descriptors.
std::set<int> FilesOpen()
{
    std::set<int> files;
    DIR *folder = opendir("/proc/self/fd");
    if (folder == nullptr)
        return files;
    const int own = dirfd(folder);
    while (const dirent *entry = readdir(folder))
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != own)
            files.insert(std::atoi(entry->d_name));
    closedir(folder);
    return files;
}

// The lowest descriptor limit that leaves room for free more.
rlim_t LimitLeaving(int free)
{
    const std::set<int> open = FilesOpen();
    int file = 0;
    for (; free > 0; ++file)
        if (open.count(file) == 0)
            --free;
    return rlim_t(file);
}

// 1000 x 3500 rows take three memory files.
class BlockFilesTest : public ::testing::Test {
protected:
    static constexpr LONG kWidth = 1000, kHeight = 3500;
    const std::vector<BYTE> rows_ = RowsOf(kWidth, kHeight, 24, 4);
    const std::vector<BYTE> info_ = MakeInfo(InfoFields(kWidth, kHeight, 24));
    const std::vector<BYTE> shown_ = AsRows(Shown(kWidth, kHeight, kHeight, 4), kWidth, kHeight, 24);
};

// A block's files are closed once it is handed over, or else when it is
// released.
TEST_F(BlockFilesTest, AreClosedByTheHandoverOrTheRelease)
{
    const std::set<int> before = FilesOpen();
    for (bool handedOver : {true, false}) {
        SCOPED_TRACE(handedOver);
        MemoryBitmap bitmap{kWidth, kHeight};
        CallerRows caller(rows_, Place::WholeBlock);
        if (handedOver) {
            ASSERT_EQ(GpiSetBitmapBits(bitmap.Ps(), 0, kHeight, caller.Data(), AsInfo(info_)), kHeight);
            EXPECT_EQ(FilesOpen(), before);
        }
        caller.Free();
        EXPECT_EQ(FilesOpen(), before);
    }
}

// Where descriptors run out before a block's last file, the block is
// anonymous pages, zero-filled all the same, and the bitmap copies its rows.
TEST_F(BlockFilesTest, RunningOutOfDescriptorsLeavesABlockToCopy)
{
    const std::set<int> before = FilesOpen();
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit lowered = limit;
    lowered.rlim_cur = LimitLeaving(2);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    BYTE *block = static_cast<BYTE *>(PmAllocateBlock(rows_.size()));
    const bool zeroed = block != nullptr && std::all_of(block, block + rows_.size(), [](BYTE b) { return b == 0; });
    const std::set<int> filesWithBlock = FilesOpen();
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(zeroed);
    EXPECT_EQ(filesWithBlock, before);

    std::memcpy(block, rows_.data(), rows_.size());
    MemoryBitmap bitmap{kWidth, kHeight};
    ASSERT_EQ(GpiSetBitmapBits(bitmap.Ps(), 0, kHeight, block, AsInfo(info_)), kHeight);
    std::memset(block, 0x5A, rows_.size());
    PmFreeBlock(block);
    if (PmBlocksAreFreshPages()) {
        EXPECT_FALSE(bitmap.Keeps());
    }
    EXPECT_EQ(bitmap.Query(kHeight, 24), shown_);
}

// Every length up to a few vector steps, each ending at an unreadable page.
TEST(ExpandBgrRow, GivesEveryPixelAndReadsNoFurther)
{
    for (uint32_t flip : {0u, 0x00FFFFFFu})
        for (LONG count = 0; count <= 40; ++count) {
            SCOPED_TRACE(testing::Message() << "count " << count << " flip " << flip);
            std::vector<BYTE> bytes(size_t(count) * 3);
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = BYTE(i * 37 + 11);
            GuardedBlock src(bytes);
            std::vector<uint32_t> out(size_t(count) + 1, 0xDEADBEEF);
            ExpandBgrRow(src.Data(), out.data(), count, flip);
            for (LONG x = 0; x < count; ++x) {
                const uint32_t p = uint32_t(bytes[3 * x + 2]) << 16 | uint32_t(bytes[3 * x + 1]) << 8 | bytes[3 * x];
                ASSERT_EQ(out[size_t(x)], p ^ flip) << "pixel " << x;
            }
            EXPECT_EQ(out[size_t(count)], 0xDEADBEEFu);
        }
}

}  // namespace
