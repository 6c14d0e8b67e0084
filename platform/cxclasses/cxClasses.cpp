/*
 * Keeps a process-wide, mutex-guarded table of replaced resource strings, keyed by area, English
 * text and occurrence. A lookup falls back to the English text when no replacement was set. The
 * first replacement of a string records its English text as the original and adds its key to a
 * list that keeps the order of first replacements.
 */
#include "cxClasses.h"

#include <QHash>
#include <mutex>

namespace cx {

size_t qHash(const TcxResourceStringId& id, size_t seed = 0) {
    // All three fields that operator== compares are hashed, so equal ids hash equally.
    return ::qHashMulti(seed, static_cast<int>(id.area), id.english, id.occurrence);
}

namespace {

// original is the text at the first replacement, which is always the English text; current is the
// latest replacement.
struct Entry {
    QString original;
    QString current;
};

struct Registry {
    std::mutex lock;
    QHash<TcxResourceStringId, Entry> entries;
    std::vector<TcxResourceStringId> order;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

QString cxGetResourceString(const TcxResourceStringId& id) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.entries.constFind(id);
    return it == r.entries.constEnd() ? id.english : it->current;
}

void cxSetResourceString(const TcxResourceStringId& id, const QString& text) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.entries.find(id);
    if (it == r.entries.end()) {
        // Only the first replacement of a string records its original and appends its key to
        // order; later ones change only current.
        r.entries.insert(id, Entry{id.english, text});
        r.order.push_back(id);
    } else {
        it->current = text;
    }
}

QString cxGetOriginalResourceString(const TcxResourceStringId& id) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.entries.constFind(id);
    return it == r.entries.constEnd() ? id.english : it->original;
}

std::vector<TcxResourceStringId> cxReplacedResourceStrings() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // A copy is returned while the lock is held, so the caller may use it after later
    // replacements.
    return r.order;
}

}  // namespace cx
