// The avatar picture read back from the secure store: Base64 text that anything may have written.
#include "fuzz_support.h"

#include "core/storage/token_storage.h"
#include "features/profile/application/stored_avatar.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto store = std::make_shared<MemoryStore>();
    store->values.insert(QString::fromLatin1(storage_keys::avatarImage), fuzz::storedText(data, size));
    const auto storage = std::make_shared<TokenStorage>(store);
    const std::optional<QString> stored = QCoro::waitFor(storage->readAvatar());
    const std::optional<QByteArray> picture = stored_avatar::decode(stored);
    if (picture && picture->isEmpty())
        fuzz::fail("a decoded picture has bytes");
    // Standard Base64 only: whole groups of four, every letter used, so the picture re-encodes to
    // as many letters as were stored.
    if (picture && (stored->size() % 4 != 0 || picture->toBase64().size() != stored->size()))
        fuzz::fail("only whole standard Base64 is decoded");
    return 0;
}
