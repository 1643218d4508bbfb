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

// The same for a group of two addresses: 15 bits of 8-byte units, the low bit saying which
// address (0 or 1) the step counts from.
bool HalfStepOf(uintptr_t addr, uint64_t base, int which, int16_t& step)
{
    const int64_t d = int64_t(addr) - int64_t(base);
    if (d % 8 != 0 || d / 8 < INT16_MIN / 2 || d / 8 > INT16_MAX / 2)
        return false;
    step = int16_t(d / 8 * 2 + which);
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
    // Two addresses: the first record's and that of the first one too far from it.
    uint64_t bases[2] = {a, 0};
    bool second = false;
    fits = true;
    for (size_t j = 0; j < n && fits; ++j) {
        const uintptr_t addr = reinterpret_cast<uintptr_t>(group[j]);
        if (HalfStepOf(addr, bases[0], 0, steps[j]))
            continue;
        if (!second) {
            bases[1] = addr;
            second = true;
        }
        fits = HalfStepOf(addr, bases[1], 1, steps[j]);
    }
    if (fits) {
        const uint64_t word = m_groups[g];
        size_t at = m_bases.size();
        if ((word & kTagMask) == kTwo)
            at = size_t(word >> 2);   // the group's pair is reused
        else
            m_bases.resize(at + 2);
        m_bases[at] = bases[0];
        m_bases[at + 1] = bases[1];
        m_groups[g] = (uint64_t(at) << 2) | kTwo;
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
    if ((word & kTagMask) == kTwo) {
        const uint64_t* bases = &m_bases[size_t(word >> 2)];
        fits = HalfStepOf(addr, bases[0], 0, step) || HalfStepOf(addr, bases[1], 1, step);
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
