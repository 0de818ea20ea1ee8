/*
 * Keeps the installed translator in a shared pointer guarded by a mutex; each lookup copies the
 * pointer under the lock and calls it unlocked, so a concurrent SetTranslator cannot free the
 * translator during a call.
 */
#include "Lib.Translate.h"

#include <memory>
#include <mutex>

namespace {
std::mutex gMutex;
std::shared_ptr<const TTranslator> gTranslator;

std::shared_ptr<const TTranslator> Current() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gTranslator;
}
}  // namespace

QString Translate(const QString& MsgId) {
    return TranslateDomain(QString(), MsgId);
}

QString TranslateDomain(const QString& Domain, const QString& MsgId) {
    auto translator = Current();
    // An empty MsgId comes back as is and never reaches the translator.
    if (!translator || MsgId.isEmpty()) {
        return MsgId;
    }
    return (*translator)(Domain, MsgId);
}

void SetTranslator(TTranslator Translator) {
    auto next = Translator ? std::make_shared<const TTranslator>(std::move(Translator)) : nullptr;
    std::lock_guard<std::mutex> lock(gMutex);
    gTranslator = std::move(next);
}
