// The cached user read back from the secure store: JSON text that anything may have written.
#include "fuzz_support.h"

#include "core/storage/token_storage.h"
#include "features/auth/data/models/user.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto store = std::make_shared<MemoryStore>();
    store->values.insert(QString::fromLatin1(storage_keys::authUser), fuzz::storedText(data, size));
    const auto storage = std::make_shared<TokenStorage>(store);
    const std::optional<Json> map = QCoro::waitFor(storage->readUser());
    if (!map)
        return 0;
    if (!map->is_object())
        fuzz::fail("readUser gives an object or nothing");
    try {
        (void)User::fromJson(*map);
    } catch (const TypeError &) {
    }
    return 0;
}
