// The record of blocks that both kinds of block keep, and what each kind
// (memory_block_heap.cpp or memory_block_mapped.cpp, one of them built) gives
// the calls of memory_block.cpp that they share.
#ifndef PM_CORE_BLOCK_RECORDS_H
#define PM_CORE_BLOCK_RECORDS_H

#include "memory_block.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

constexpr size_t kPage = 4096;
constexpr size_t kHugePage = size_t(2) << 20;

// Every block of a page or more, by its address.
struct BlockRecord {
    size_t bytes;             // as asked for
    size_t length;            // mapped, whole pages
    size_t segment = 0;       // bytes of each of files but the last
    std::vector<int> files;   // the memory files behind a shared block, in order, while it can be viewed
};

using BlockRecordMap = std::map<uintptr_t, BlockRecord>;

// The records are read and changed only under this lock.
std::mutex &BlockRecordsLock();
BlockRecordMap &BlockRecords();

// False when the record cannot be had, as memory has run out.
bool AddBlockRecord(void *block, const BlockRecord &record);

// The recorded block that holds [at, at + bytes), under the lock; end() when
// there is none.
BlockRecordMap::iterator RecordHolding(const void *at, size_t bytes);

// Supplied by the kind of block built.
//
// A zero-filled block; shareable where PmAllocateBlock asks for it, so that
// a view may take its pages over.
void *NewBlock(size_t bytes, bool shareable);
// Releases a recorded block, its record already gone.
void ReleaseRecordedBlock(void *block, BlockRecord &record);
// PmTakeBlockView for a range of a recorded block starting a whole number of
// pages into it, under the lock.
bool ViewOfRecordedBlock(uintptr_t base, BlockRecord &record, uintptr_t at, size_t bytes, PmBlockView &view);
// Releases what a view holds.
void ReleaseViewMapping(void *mapping, size_t length);

#endif
