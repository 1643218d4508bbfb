/*
 * Implements CLayerStyleTable as an array of atomic pointers for common pairs plus a mutex-guarded
 * map for all other pairs. Readers load slots with acquire, and writers publish with
 * compare-exchange or exchange, so a thread that sees a pointer also sees the finished style. A
 * replaced style is parked in m_retired instead of being deleted, and styles are freed only by
 * Clear, which the destructor calls.
 */
#include "database/layerstyletable.h"

namespace {

void Destroy(LayerStatus* s)
{
    if (s) {
        s->Release();
        delete s;
    }
}

}  // namespace

CLayerStyleTable::CLayerStyleTable() : m_slots(new std::atomic<LayerStatus*>[kLayerTableSize])
{
    // Atomics made by new[] are not zeroed. No other thread can see the table yet, so relaxed
    // stores are enough.
    for (int i = 0; i < kLayerTableSize; ++i)
        m_slots[i].store(nullptr, std::memory_order_relaxed);
}

CLayerStyleTable::~CLayerStyleTable() { Clear(); }

std::atomic<LayerStatus*>* CLayerStyleTable::Slot(std::int32_t layer, std::int32_t datatype) const
{
    const int slot = LayerTableSlot(layer, datatype);
    return slot >= 0 ? &m_slots[slot] : nullptr;
}

LayerStatus* CLayerStyleTable::Get(std::int32_t layer, std::int32_t datatype) const
{
    if (auto* slot = Slot(layer, datatype))
        return slot->load(std::memory_order_acquire);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_others.find(MakeLayerKey(layer, datatype));
    return it == m_others.end() ? nullptr : it->second;
}

LayerStatus* CLayerStyleTable::GetOrCreate(std::int32_t layer, std::int32_t datatype)
{
    if (LayerStatus* s = Get(layer, datatype))
        return s;
    std::unique_ptr<LayerStatus> made(LayerStatus::CreateDefault(layer, datatype));
    if (auto* slot = Slot(layer, datatype)) {
        LayerStatus* expected = nullptr;
        // Publishes our style only while the slot is still null. On failure, expected holds the
        // winner's pointer, and made deletes our copy when it goes out of scope.
        if (slot->compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel))
            return made.release();
        made->Release();
        return expected;  // another thread was first
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Another thread may have added the pair between Get and taking the lock; emplace keeps
    // whichever entry came first.
    auto inserted = m_others.emplace(MakeLayerKey(layer, datatype), made.get());
    if (!inserted.second) {
        made->Release();
        return inserted.first->second;
    }
    return made.release();
}

void CLayerStyleTable::Set(LayerStatus* style)
{
    if (!style)
        return;
    LayerStatus* old = nullptr;
    if (auto* slot = Slot(style->m_layer, style->m_datatype)) {
        // Readers may still hold the old pointer, so it is retired rather than deleted. Storing
        // the same pointer again retires nothing.
        old = slot->exchange(style, std::memory_order_acq_rel);
        if (!old || old == style)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_retired.push_back(old);
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    LayerStatus*& entry = m_others[style->GetKey()];
    old = entry;
    entry = style;
    if (old && old != style)
        m_retired.push_back(old);
}

void CLayerStyleTable::Clear()
{
    for (int i = 0; i < kLayerTableSize; ++i)
        Destroy(m_slots[i].exchange(nullptr, std::memory_order_acq_rel));
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : m_others)
        Destroy(entry.second);
    m_others.clear();
    for (LayerStatus* s : m_retired)
        Destroy(s);
    m_retired.clear();
}

std::size_t CLayerStyleTable::Count() const
{
    std::size_t n = 0;
    for (int i = 0; i < kLayerTableSize; ++i)
        if (m_slots[i].load(std::memory_order_acquire))
            ++n;
    std::lock_guard<std::mutex> lock(m_mutex);
    return n + m_others.size();
}

std::vector<LayerStatus*> CLayerStyleTable::AllStyles() const
{
    std::vector<LayerStatus*> out;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto other = m_others.begin();
    // Keys below the dense range (negative layers) come first.
    for (; other != m_others.end() && other->first < 0; ++other)
        out.push_back(other->second);
    // Dense keys 0..65791 follow in slot order, which is also key order. The remaining map keys
    // all lie above the dense range, so the whole result is sorted by key.
    for (int i = 0; i < kLayerTableSize; ++i)
        if (LayerStatus* s = m_slots[i].load(std::memory_order_acquire))
            out.push_back(s);
    for (; other != m_others.end(); ++other)
        out.push_back(other->second);
    return out;
}
