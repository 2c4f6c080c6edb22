#include "platform/routine.h"

#include <array>
#include <new>

namespace engine::detail {

namespace {

// Frames are kept in size classes of 64 bytes up to 4 KiB; bigger ones go straight to the heap.
constexpr std::size_t kClassBytes = 64;
constexpr std::size_t kClasses = 64;

struct FreeFrameNode {
    FreeFrameNode* next;
};

// The free lists of one thread; what is left on them goes back to the heap when the thread ends.
struct FramePool {
    std::array<FreeFrameNode*, kClasses> lists{};
    ~FramePool() {
        for (FreeFrameNode*& head : lists)
            while (head) {
                FreeFrameNode* n = head;
                head = head->next;
                ::operator delete(n);
            }
    }
};

thread_local FramePool pool;

std::size_t ClassOf(std::size_t size) {
    return (size + kClassBytes - 1) / kClassBytes;
}

} // namespace

void* AllocateFrame(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (c == 0 || c > kClasses)
        return ::operator new(size);
    if (FreeFrameNode* n = pool.lists[c - 1]) {
        pool.lists[c - 1] = n->next;
        return n;
    }
    return ::operator new(c* kClassBytes);
}

void FreeFrame(void* frame, std::size_t size) noexcept {
    const std::size_t c = ClassOf(size);
    if (c == 0 || c > kClasses) {
        ::operator delete(frame);
        return;
    }
    auto* n = static_cast<FreeFrameNode*>(frame);
    n->next = pool.lists[c - 1];
    pool.lists[c - 1] = n;
}

} // namespace engine::detail
