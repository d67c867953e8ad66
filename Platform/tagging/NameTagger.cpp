#include "NameTagger.h"

#include "LexiconNameTagger.h"

#include "Platform/foundation/BackendSlot.h"

namespace {

BackendSlot<const NameTagger, LexiconNameTagger>& slot() {
    static BackendSlot<const NameTagger, LexiconNameTagger> backend;
    return backend;
}

} // namespace

std::shared_ptr<const NameTagger> NameTagger::shared() {
    return slot().get();
}

void NameTagger::setShared(std::shared_ptr<const NameTagger> tagger) {
    slot().install(std::move(tagger));
}
