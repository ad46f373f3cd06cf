#include "core/state/provider.h"

#include <algorithm>

ProviderContainer::ProviderContainer(QObject *parent) : QObject(parent) {}

ProviderContainer::~ProviderContainer()
{
    // Later entries may use earlier ones while they go away.
    while (!_entries.empty())
        _entries.pop_back();
}

bool ProviderContainer::exists(const ProviderBase &provider) const
{
    return find(&provider) != nullptr;
}

void ProviderContainer::invalidate(const ProviderBase &provider)
{
    if (!find(&provider))
        return;
    // A slot of invalidated() may do anything to the registry (read other entries, discard some),
    // so no iterator is kept across the signal; the same entry is not announced twice meanwhile.
    if (std::find(_invalidating.begin(), _invalidating.end(), &provider) != _invalidating.end())
        return;
    _invalidating.push_back(&provider);
    struct Pop {
        std::vector<const ProviderBase *> &v;
        const ProviderBase *p;
        ~Pop() { v.erase(std::find(v.begin(), v.end(), p)); }
    } pop{_invalidating, &provider};
    Q_EMIT invalidated(&provider);

    const auto it = std::find_if(_entries.begin(), _entries.end(),
                                 [&](const Entry &e) { return e.provider == &provider; });
    if (it == _entries.end())
        return;
    // Erase first, release after: the object's destructor may read the registry.
    std::shared_ptr<void> old = std::move(it->value);
    _entries.erase(it);
    old.reset();
}

std::shared_ptr<void> ProviderContainer::find(const ProviderBase *provider) const
{
    for (const auto &e : _entries)
        if (e.provider == provider)
            return e.value;
    return nullptr;
}

ProviderContainer::Erased ProviderContainer::findOverride(const ProviderBase *provider) const
{
    for (const auto &[p, f] : _overrides)
        if (p == provider)
            return f;
    return nullptr;
}

void ProviderContainer::setOverride(const ProviderBase *provider, Erased factory)
{
    for (auto &[p, f] : _overrides) {
        if (p == provider) {
            f = std::move(factory);
            return;
        }
    }
    _overrides.emplace_back(provider, std::move(factory));
}

std::shared_ptr<void> ProviderContainer::store(const ProviderBase *provider, std::shared_ptr<void> value)
{
    // A factory may have created the entry itself through a nested read; keep the first.
    if (auto existing = find(provider))
        return existing;
    _entries.push_back({provider, value});
    return value;
}

std::shared_ptr<void> ProviderContainer::creating(const ProviderBase *provider,
                                                  const std::function<std::shared_ptr<void>()> &make)
{
    if (std::find(_underConstruction.begin(), _underConstruction.end(), provider) != _underConstruction.end())
        throw std::logic_error(std::string("Circular dependency while creating ") + provider->name());
    _underConstruction.push_back(provider);
    struct Pop {
        std::vector<const ProviderBase *> &v;
        ~Pop() { v.pop_back(); }
    } pop{_underConstruction};
    return make();
}
