#include "database/elementlist.h"

#include <algorithm>

namespace {

constexpr size_t kGroup = ElementList::kGroupSize;
static_assert(NodeList::kGroupSize == kGroup, "one group size");

// The step of an address from its group's first address, when it fits 16 bits of 8-byte
// units.
bool StepOf(uintptr_t addr, uint64_t base, int16_t& step)
{
    const int64_t d = int64_t(addr) - int64_t(base);
    if (d % 8 != 0 || d / 8 < INT16_MIN || d / 8 > INT16_MAX)
        return false;
    step = int16_t(d / 8);
    return true;
}

// The step of an address from base number k of a group with several: 15 - sel bits of
// 8-byte units, the low sel bits saying which base it counts from.
bool StepFromBase(uintptr_t addr, uint64_t base, unsigned sel, unsigned k, int16_t& step)
{
    const int64_t d = int64_t(addr) - int64_t(base), lim = int64_t(1) << (15 - sel);
    if (d % 8 != 0 || d / 8 < -lim || d / 8 >= lim)
        return false;
    step = int16_t(d / 8 * (int64_t(1) << sel) + k);
    return true;
}

// Steps for the n addresses from at most 2^sel bases, each base the first address too far
// from those before (unused bases repeat the first); false when that is not enough.
bool StepsFromBases(const uintptr_t* addrs, size_t n, unsigned sel, uint64_t* bases, int16_t* steps)
{
    const unsigned most = 1u << sel;
    unsigned count = 0;
    for (size_t j = 0; j < n; ++j) {
        unsigned k = 0;
        while (k < count && !StepFromBase(addrs[j], bases[k], sel, k, steps[j]))
            ++k;
        if (k < count)
            continue;
        if (count == most)
            return false;
        bases[count] = addrs[j];
        if (!StepFromBase(addrs[j], bases[count], sel, count, steps[j]))
            return false;
        ++count;
    }
    for (unsigned k = count; k < most; ++k)
        bases[k] = bases[0];
    return true;
}

} // namespace

template <class T>
void PackedPtrList<T>::Widen(size_t g)
{
    const size_t first = g * kGroup;
    const size_t n = std::min(kGroup, m_count - first);
    const size_t at = m_wide.size();
    m_wide.resize(at + kGroup, nullptr);   // a whole group, so that later appends stay in it
    for (size_t j = 0; j < n; ++j)
        m_wide[at + j] = (*this)[first + j];
    m_groups[g] = (uint64_t(at) << 1) | kWide;
}

template <class T>
void PackedPtrList<T>::Recode(size_t g, size_t pos, T* e)
{
    const size_t first = g * kGroup;
    const size_t n = std::min(kGroup, m_count - first);
    T* group[kGroup] = {};
    for (size_t j = 0; j < n; ++j)
        group[j] = j == pos ? e : (*this)[first + j];
    int16_t steps[kGroup];
    const uintptr_t a = reinterpret_cast<uintptr_t>(group[0]);
    bool fits = !(a & kTagMask);
    for (size_t j = 0; j < n && fits; ++j)
        fits = StepOf(reinterpret_cast<uintptr_t>(group[j]), a, steps[j]);
    if (fits) {
        m_groups[g] = a;
        std::copy(steps, steps + n, m_steps.begin() + std::ptrdiff_t(first));
        return;
    }
    // Two addresses, or four: records of one size lie close together in the heap.
    uintptr_t addrs[kGroup];
    for (size_t j = 0; j < n; ++j)
        addrs[j] = reinterpret_cast<uintptr_t>(group[j]);
    for (unsigned sel = 1; sel <= 2; ++sel) {
        uint64_t bases[4];
        if (!StepsFromBases(addrs, n, sel, bases, steps))
            continue;
        const uint64_t word = m_groups[g];
        const uint64_t tag = sel == 1 ? kTwo : kTwo | kFour;
        size_t at = m_bases.size();
        if ((word & kTagMask) == tag) {
            at = size_t(word >> 3);   // the group's bases are reused
        } else if ((word & kTagMask) == kTwo && size_t(word >> 3) + 2 == at) {
            at = size_t(word >> 3);   // the last group's two grow to four in place
            m_bases.resize(at + 4);
        } else {
            m_bases.resize(at + (size_t(1) << sel));
        }
        std::copy(bases, bases + (size_t(1) << sel), m_bases.begin() + std::ptrdiff_t(at));
        m_groups[g] = (uint64_t(at) << 3) | tag;
        std::copy(steps, steps + n, m_steps.begin() + std::ptrdiff_t(first));
        return;
    }
    Widen(g);
    m_wide[size_t(m_groups[g] >> 1) + pos] = e;
}

template <class T>
void PackedPtrList<T>::push_back(T* e)
{
    const uintptr_t addr = reinterpret_cast<uintptr_t>(e);
    const size_t pos = m_count & kGroupMask;
    if (pos == 0) {
        if (addr & kTagMask) {
            // Not a record address (never from the layout heap): a wide group of its own.
            m_groups.push_back(0);
            m_steps.push_back(0);
            ++m_count;
            Widen(m_groups.size() - 1);
            m_wide[size_t(m_groups.back() >> 1)] = e;
            return;
        }
        m_groups.push_back(addr);
        m_steps.push_back(0);
        ++m_count;
        return;
    }
    const size_t g = m_count >> kGroupShift;
    const uint64_t word = m_groups[g];
    int16_t step = 0;
    bool fits = true;
    if ((word & kTagMask) && !(word & kWide)) {
        const unsigned sel = (word & kFour) ? 2 : 1;
        const uint64_t* bases = &m_bases[size_t(word >> 3)];
        unsigned k = 0;
        while (k < (1u << sel) && !StepFromBase(addr, bases[k], sel, k, step))
            ++k;
        fits = k < (1u << sel);
    } else if (!(word & kWide)) {
        fits = StepOf(addr, word, step);
    }
    m_steps.push_back(step);
    ++m_count;
    if (word & kWide)
        m_wide[size_t(word >> 1) + pos] = e;
    else if (!fits)
        Recode(g, pos, e);
}

template <class T>
void PackedPtrList<T>::pop_back()
{
    if (m_count == 0)
        return;
    --m_count;
    m_steps.pop_back();
    if ((m_count & kGroupMask) == 0)
        m_groups.pop_back();   // (plain pointers of a wide group stay unused until clear)
}

template <class T>
void PackedPtrList<T>::Set(size_t i, T* e)
{
    if (i >= m_count)
        return;
    const size_t g = i >> kGroupShift;
    if (m_groups[g] & kWide) {
        m_wide[size_t(m_groups[g] >> 1) + (i & kGroupMask)] = e;
        return;
    }
    // The group is coded from its addresses: code it again around the new element.
    Recode(g, i & kGroupMask, e);
}

template <class T>
bool PackedPtrList<T>::EraseFirst(const T* e)
{
    size_t i = 0;
    while (i < m_count && (*this)[i] != e)
        ++i;
    if (i == m_count)
        return false;
    erase(const_iterator(this, i));
    return true;
}

template <class T>
void PackedPtrList<T>::reserve(size_t n)
{
    m_steps.reserve(n);
    m_groups.reserve((n + kGroup - 1) / kGroup);
}

template <class T>
void PackedPtrList<T>::ShrinkToFit()
{
    m_steps.shrink_to_fit();
    m_groups.shrink_to_fit();
    m_wide.shrink_to_fit();
    m_bases.shrink_to_fit();
}

template <class T>
void PackedPtrList<T>::clear()
{
    m_groups.clear();
    m_steps.clear();
    m_wide.clear();
    m_bases.clear();
    m_count = 0;
}

template <class T>
size_t PackedPtrList<T>::StorageBytes() const
{
    return m_groups.capacity() * sizeof(uint64_t) + m_steps.capacity() * sizeof(int16_t) +
           m_wide.capacity() * sizeof(T*) + m_bases.capacity() * sizeof(uint64_t);
}

template <class T>
typename PackedPtrList<T>::const_iterator PackedPtrList<T>::erase(const_iterator it)
{
    const size_t i = it.Index();
    if (i >= m_count)
        return end();
    std::vector<T*> all(begin(), end());
    all.erase(all.begin() + std::ptrdiff_t(i));
    clear();
    reserve(all.size());
    for (T* p : all)
        push_back(p);
    return const_iterator(this, i);
}

template class PackedPtrList<CGDSElement>;
template class PackedPtrList<CGDSStructure>;
