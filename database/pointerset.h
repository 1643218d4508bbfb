#pragma once
// A set of record addresses (elements, structures) for the passes that ask of every
// element of a list whether it is one of many: deleting a selection of a hundred
// thousand shapes, the elements of the last move. Open addressing with linear
// probing in one flat table, kept at most half full; a node-based set costs a cache
// miss or two per question there. Null is never held.
#include <cstddef>
#include <cstdint>
#include <vector>

class PointerSet {
public:
    // True when p was not in the set yet.
    bool Insert(const void* p)
    {
        if (!p)
            return false;
        if ((m_count + 1) * 2 > m_slots.size())
            Grow();
        size_t i = Slot(p);
        while (m_slots[i]) {
            if (m_slots[i] == p)
                return false;
            i = (i + 1) & (m_slots.size() - 1);
        }
        m_slots[i] = p;
        ++m_count;
        return true;
    }
    bool Contains(const void* p) const
    {
        if (!p || m_count == 0)
            return false;
        for (size_t i = Slot(p);; i = (i + 1) & (m_slots.size() - 1)) {
            if (m_slots[i] == p)
                return true;
            if (!m_slots[i])
                return false;
        }
    }
    size_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    void Clear()
    {
        m_slots.clear();
        m_shift = 64;
        m_count = 0;
    }
    // Room for n addresses without growing.
    void Reserve(size_t n)
    {
        while (n * 2 > m_slots.size())
            Grow();
    }

private:
    size_t Slot(const void* p) const
    {
        // Records are 8-byte aligned: the low bits carry nothing.
        const std::uint64_t x = (std::uint64_t(reinterpret_cast<std::uintptr_t>(p)) >> 3) * 0x9E3779B97F4A7C15ull;
        return size_t(x >> m_shift);  // the product's top bits mix all of the address
    }
    void Grow()
    {
        std::vector<const void*> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 16 : old.size() * 2, nullptr);
        m_shift = 64;
        for (size_t n = m_slots.size(); n > 1; n >>= 1)
            --m_shift;
        m_count = 0;
        for (const void* p : old)
            if (p)
                Insert(p);
    }

    std::vector<const void*> m_slots;  // size a power of two, 2^(64 - m_shift)
    unsigned m_shift = 64;
    size_t m_count = 0;
};
