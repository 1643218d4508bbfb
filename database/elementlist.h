#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

class CGDSElement;

// The element pointers of a layer list or of a structure's references, in order, kept
// small: a layout holds millions of them. Records of one list mostly lie close together in
// the layout heap, so each group of 32 keeps the address of its first element and one
// signed 16-bit step (in 8-byte units) per element from it: about 2.25 bytes per element
// instead of 8. A group whose elements lie too far apart keeps plain pointers instead.
// Random access stays cheap (one group word and one step per element).
class ElementList {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = CGDSElement*;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = CGDSElement*;

        const_iterator() = default;
        const_iterator(const ElementList* list, size_t i) : m_list(list), m_i(i) {}
        CGDSElement* operator*() const { return (*m_list)[m_i]; }
        const_iterator& operator++() { ++m_i; return *this; }
        const_iterator operator++(int) { const_iterator t = *this; ++m_i; return t; }
        const_iterator& operator--() { --m_i; return *this; }
        const_iterator operator--(int) { const_iterator t = *this; --m_i; return t; }
        const_iterator& operator+=(difference_type d) { m_i = size_t(difference_type(m_i) + d); return *this; }
        const_iterator operator+(difference_type d) const { const_iterator t = *this; return t += d; }
        const_iterator& operator-=(difference_type d) { return *this += -d; }
        const_iterator operator-(difference_type d) const { const_iterator t = *this; return t -= d; }
        difference_type operator-(const const_iterator& o) const { return difference_type(m_i) - difference_type(o.m_i); }
        CGDSElement* operator[](difference_type d) const { return (*m_list)[size_t(difference_type(m_i) + d)]; }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }
        bool operator!=(const const_iterator& o) const { return m_i != o.m_i; }
        bool operator<(const const_iterator& o) const { return m_i < o.m_i; }
        bool operator>(const const_iterator& o) const { return m_i > o.m_i; }
        bool operator<=(const const_iterator& o) const { return m_i <= o.m_i; }
        bool operator>=(const const_iterator& o) const { return m_i >= o.m_i; }
        size_t Index() const { return m_i; }

    private:
        const ElementList* m_list = nullptr;
        size_t m_i = 0;
    };
    using iterator = const_iterator;

    static constexpr size_t kGroupSize = 32;

    ElementList() = default;

    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    CGDSElement* operator[](size_t i) const
    {
        const uint64_t base = m_groups[i >> kGroupShift];
        if (base & kWide)
            return m_wide[size_t(base >> 1) + (i & kGroupMask)];
        return reinterpret_cast<CGDSElement*>(uintptr_t(int64_t(base) + int64_t(m_steps[i]) * 8));
    }
    CGDSElement* at(size_t i) const { return (*this)[i]; }
    CGDSElement* front() const { return (*this)[0]; }
    CGDSElement* back() const { return (*this)[m_count - 1]; }
    std::vector<CGDSElement*> ToVector() const { return std::vector<CGDSElement*>(begin(), end()); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_count); }

    void push_back(CGDSElement* e);
    void pop_back();
    // Puts e in place of the element at i.
    void Set(size_t i, CGDSElement* e);
    // Removes the first occurrence of e; false when e is not in the list.
    bool EraseFirst(const CGDSElement* e);
    void reserve(size_t n);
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

    // Moves group g to plain pointers.
    void Widen(size_t g);

    std::vector<uint64_t> m_groups;   // per group: first element's address, or the wide tag
    std::vector<int16_t> m_steps;     // per element: (address - group address) / 8
    std::vector<CGDSElement*> m_wide; // pointers of the wide groups, 16 per group
    size_t m_count = 0;
};
