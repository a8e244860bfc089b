#include "keystore.h"

#include <algorithm>

#include "format.h"

namespace varn {

Frame* KeyTransaction::preImage(const Key& key) {
    for (auto& [k, f] : preImages)
        if (k == key) return &f;
    return nullptr;
}

bool KeyTransaction::touches(const Key& key) const {
    for (const auto& k : keys)
        if (k == key) return true;
    for (const auto& [k, f] : preImages)
        if (k == key) return true;
    return false;
}

void KeyTransaction::erasePreImage(const Key& key) {
    std::erase_if(preImages, [&](const auto& entry) { return entry.first == key; });
}

std::optional<Frame> Keystore::insert(Frame frame, bool notifyListeners) {
    std::optional<Frame> old;
    if (frame.deleted) {
        old = m_entries.remove(frame.key);
        if (old) ++m_deletedEntries;
        if (notifyListeners && old) notify(frame.key, Value(), true);
        return old;
    }
    // A key the file cannot hold is refused by the writer; it must not push the counter past
    // the keys that add can still hand out.
    if (frame.key.isInt() && frame.key.asInt() > m_autoIncrement &&
        frame.key.asInt() <= format::kMaxIntKey)
        m_autoIncrement = frame.key.asInt();
    if (notifyListeners && m_listener) {
        Key key = frame.key;
        Value value = frame.value;
        old = m_entries.insert(std::move(frame));
        notify(key, value, false);
    } else {
        old = m_entries.insert(std::move(frame));
    }
    if (old) ++m_deletedEntries;
    return old;
}

bool Keystore::beginTransaction(std::span<const Frame> frames) {
    KeyTransaction tx;
    for (const Frame& frame : frames) {
        // Undoing restores what a key held before the change, never the change's own
        // earlier frame for it: a key the change wrote first was absent before.
        const bool touched = tx.touches(frame.key);
        if (!frame.deleted) tx.keys.push_back(frame.key);
        std::optional<Frame> old = insert(frame, true);
        if (old && !touched) tx.preImages.emplace_back(frame.key, std::move(*old));
    }
    if (tx.keys.empty() && tx.preImages.empty()) return false;
    m_pending.push_back(std::move(tx));
    return true;
}

void Keystore::commitTransaction() {
    if (!m_pending.empty()) m_pending.pop_front();
}

KeyTransaction* Keystore::firstLaterTouching(const Key& key) {
    for (auto& tx : m_pending)
        if (tx.touches(key)) return &tx;
    return nullptr;
}

void Keystore::cancelTransaction() {
    if (m_pending.empty()) return;
    KeyTransaction tx = std::move(m_pending.front());
    m_pending.pop_front();  // what is left are the later transactions

    for (auto& [key, pre] : tx.preImages) {
        if (KeyTransaction* later = firstLaterTouching(key)) {
            // The later change owns the entry now; it restores this value if it fails too.
            if (Frame* existing = later->preImage(key)) *existing = pre;
            else later->preImages.emplace_back(key, pre);
        } else {
            Value value = pre.value;
            m_entries.insert(std::move(pre));
            notify(key, value, false);
        }
    }
    for (const Key& key : tx.keys) {
        const bool hadPreImage = tx.preImage(key) != nullptr;
        if (KeyTransaction* later = firstLaterTouching(key)) {
            // The later change replaced our value; if the key was new with us, undoing the
            // later change must remove the key rather than bring our value back.
            if (!hadPreImage && later->preImage(key)) later->erasePreImage(key);
        } else if (!hadPreImage) {
            if (m_entries.remove(key)) notify(key, Value(), true);
        }
    }
}

}  // namespace varn
