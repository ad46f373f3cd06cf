#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class ProviderContainer;

// Identity of a registry entry; entries are compared by address.
class ProviderBase {
public:
    explicit constexpr ProviderBase(const char *name) : _name(name) {}
    ProviderBase(const ProviderBase &) = delete;
    ProviderBase &operator=(const ProviderBase &) = delete;
    const char *name() const { return _name; }

private:
    const char *_name;
};

// A typed registry entry: how to create the shared object of type T on first use.
template<typename T>
class Provider : public ProviderBase {
public:
    using Factory = std::function<std::shared_ptr<T>(ProviderContainer &)>;
    Provider(const char *name, Factory factory) : ProviderBase(name), _factory(std::move(factory)) {}
    std::shared_ptr<T> create(ProviderContainer &container) const { return _factory(container); }

private:
    Factory _factory;
};

// Thrown when an entry that must be given a fixed value at start-up is read without one.
class NotImplementedError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The provider registry: creates shared objects lazily, owns them for the program's life (or
// until discarded), and hands them out by typed Provider constants.
//
// Ownership: entries are held by shared_ptr. A coroutine of an entry keeps its object alive with
// shared_from_this() for its duration (the rule in task_runner.h), so discarding an entry never
// frees an object that still runs. Everything runs on the GUI thread.
class ProviderContainer : public QObject {
    Q_OBJECT
public:
    explicit ProviderContainer(QObject *parent = nullptr);
    ~ProviderContainer() override;

    // Returns the entry, creating it on first use.
    template<typename T>
    T &read(const Provider<T> &provider) { return *readShared(provider); }

    template<typename T>
    std::shared_ptr<T> readShared(const Provider<T> &provider)
    {
        if (auto existing = find(&provider))
            return std::static_pointer_cast<T>(existing);
        if (auto it = findOverride(&provider); it)
            return std::static_pointer_cast<T>(store(&provider, it(*this)));
        return std::static_pointer_cast<T>(store(&provider, creating(&provider, [&] {
            return std::static_pointer_cast<void>(provider.create(*this));
        })));
    }

    // Whether the entry has been created (and not discarded since).
    bool exists(const ProviderBase &provider) const;

    // A fixed value for an entry, given before its first read (start-up values, test fakes).
    template<typename T>
    void overrideWithValue(const Provider<T> &provider, std::shared_ptr<T> value)
    {
        setOverride(&provider, [value](ProviderContainer &) { return std::static_pointer_cast<void>(value); });
    }

    // Another way to build an entry (tests).
    template<typename T>
    void overrideWith(const Provider<T> &provider, typename Provider<T>::Factory factory)
    {
        setOverride(&provider, [factory](ProviderContainer &c) { return std::static_pointer_cast<void>(factory(c)); });
    }

    // Drops the entry; the next read builds it again. Emits invalidated() first, so holders of
    // the old object can let go of it; its slots may read and discard entries themselves.
    void invalidate(const ProviderBase &provider);

Q_SIGNALS:
    void invalidated(const ProviderBase *provider);

private:
    using Erased = std::function<std::shared_ptr<void>(ProviderContainer &)>;
    struct Entry {
        const ProviderBase *provider;
        std::shared_ptr<void> value;
    };

    std::shared_ptr<void> find(const ProviderBase *provider) const;
    Erased findOverride(const ProviderBase *provider) const;
    void setOverride(const ProviderBase *provider, Erased factory);
    std::shared_ptr<void> store(const ProviderBase *provider, std::shared_ptr<void> value);
    std::shared_ptr<void> creating(const ProviderBase *provider, const std::function<std::shared_ptr<void>()> &make);

    std::vector<Entry> _entries;  // in creation order; destroyed in reverse
    std::vector<std::pair<const ProviderBase *, Erased>> _overrides;
    std::vector<const ProviderBase *> _underConstruction;
    std::vector<const ProviderBase *> _invalidating;  // whose invalidated() signal is out
};

// Makes a shared_ptr for a QObject entry; the registry never parents its objects.
template<typename T, typename... Args>
std::shared_ptr<T> makeEntry(Args &&...args)
{
    return std::make_shared<T>(std::forward<Args>(args)...);
}
