#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

class CGDSElement;
class CGDSStructure;

// Pointers to layout-heap records, in order, kept small: a layout holds millions of them
// (the elements of a layer list or of a structure's references, the placement nodes under a
// structure). Records of one list mostly lie close together in the layout heap, so each
// group of 32 keeps the address of its first record and one signed 16-bit step (in 8-byte
// units) per record from it: about 2.25 bytes per pointer instead of 8. A group whose
// records lie in two to four places (a list mixing records of several sizes, which the heap
// keeps in spans of their own) keeps those addresses, each step saying which one it counts
// from; a group whose records lie too far apart keeps plain pointers instead. Random
// access stays cheap (one group word and one step per pointer).
template <class T>
class PackedPtrList {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = T*;

        const_iterator() = default;
        const_iterator(const PackedPtrList* list, size_t i) : m_list(list), m_i(i) {}
        T* operator*() const { return (*m_list)[m_i]; }
        const_iterator& operator++() { ++m_i; return *this; }
        const_iterator operator++(int) { const_iterator t = *this; ++m_i; return t; }
        const_iterator& operator--() { --m_i; return *this; }
        const_iterator operator--(int) { const_iterator t = *this; --m_i; return t; }
        const_iterator& operator+=(difference_type d) { m_i = size_t(difference_type(m_i) + d); return *this; }
        const_iterator operator+(difference_type d) const { const_iterator t = *this; return t += d; }
        const_iterator& operator-=(difference_type d) { return *this += -d; }
        const_iterator operator-(difference_type d) const { const_iterator t = *this; return t -= d; }
        difference_type operator-(const const_iterator& o) const { return difference_type(m_i) - difference_type(o.m_i); }
        T* operator[](difference_type d) const { return (*m_list)[size_t(difference_type(m_i) + d)]; }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }
        bool operator!=(const const_iterator& o) const { return m_i != o.m_i; }
        bool operator<(const const_iterator& o) const { return m_i < o.m_i; }
        bool operator>(const const_iterator& o) const { return m_i > o.m_i; }
        bool operator<=(const const_iterator& o) const { return m_i <= o.m_i; }
        bool operator>=(const const_iterator& o) const { return m_i >= o.m_i; }
        size_t Index() const { return m_i; }

    private:
        const PackedPtrList* m_list = nullptr;
        size_t m_i = 0;
    };
    using iterator = const_iterator;

    static constexpr size_t kGroupSize = 32;

    PackedPtrList() = default;

    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    T* operator[](size_t i) const
    {
        const uint64_t base = m_groups[i >> kGroupShift];
        if (base & kTagMask) {
            if (base & kWide)
                return m_wide[size_t(base >> 1) + (i & kGroupMask)];
            const int step = m_steps[i], sel = (base & kFour) ? 2 : 1;
            return reinterpret_cast<T*>(
                uintptr_t(int64_t(m_bases[size_t(base >> 3) + (step & ((1 << sel) - 1))]) + (step >> sel) * 8));
        }
        return reinterpret_cast<T*>(uintptr_t(int64_t(base) + int64_t(m_steps[i]) * 8));
    }
    T* at(size_t i) const { return (*this)[i]; }
    T* front() const { return (*this)[0]; }
    T* back() const { return (*this)[m_count - 1]; }
    std::vector<T*> ToVector() const { return std::vector<T*>(begin(), end()); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_count); }

    void push_back(T* e);
    void pop_back();
    // Puts e in place of the element at i.
    void Set(size_t i, T* e);
    // Removes the first occurrence of e; false when e is not in the list.
    bool EraseFirst(const T* e);
    // Removes the pointer at it; the iterator to the one after it.
    const_iterator erase(const_iterator it);
    // Removes every pointer pred answers true for, in one pass over the list (erase and
    // EraseFirst recode the whole list each time); the order of the rest stays. Answers
    // how many went.
    template <class Pred>
    size_t RemoveIf(Pred pred)
    {
        std::vector<T*> kept;
        kept.reserve(m_count);
        for (size_t i = 0; i < m_count; ++i) {
            T* p = (*this)[i];
            if (!pred(p))
                kept.push_back(p);
        }
        const size_t removed = m_count - kept.size();
        if (removed == 0)
            return 0;
        clear();
        reserve(kept.size());
        for (T* p : kept)
            push_back(p);
        return removed;
    }
    void reserve(size_t n);
    size_t capacity() const { return m_steps.capacity(); }
    // Gives back spare room once the list is complete.
    void ShrinkToFit();
    void clear();
    // Bytes held by the list's storage (for the memory figures of tests and tools).
    size_t StorageBytes() const;

private:
    static constexpr unsigned kGroupShift = 5;
    static_assert(size_t(1) << kGroupShift == kGroupSize, "group size");
    static constexpr size_t kGroupMask = (size_t(1) << kGroupShift) - 1;
    static constexpr uint64_t kWide = 1;   // group word: (index into m_wide << 1) | 1
    // group word of a group with several addresses: (index into m_bases << 3) | 2, | 4 for
    // four addresses instead of two
    static constexpr uint64_t kTwo = 2;
    static constexpr uint64_t kFour = 4;
    static constexpr uint64_t kTagMask = 7;

    // Moves group g to plain pointers.
    void Widen(size_t g);
    // Codes group g again with e at position pos (the group's end or inside it): from one
    // address, from two, or as plain pointers.
    void Recode(size_t g, size_t pos, T* e);

    std::vector<uint64_t> m_groups;   // per group: first element's address, or the wide tag
    std::vector<int16_t> m_steps;     // per element: (address - group address) / 8
    std::vector<T*> m_wide; // pointers of the wide groups, 32 per group
    std::vector<uint64_t> m_bases;    // the addresses of each group with several
    size_t m_count = 0;
};

using ElementList = PackedPtrList<CGDSElement>;
using NodeList = PackedPtrList<CGDSStructure>;
