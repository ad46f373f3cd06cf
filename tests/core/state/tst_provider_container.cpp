/*
 * Checks the registry that builds shared entries on demand from provider descriptions, lets tests
 * override them and discards them again. The entries write to one global log when they are
 * destroyed, so the tests can verify which went and in what order. Much of the file concerns
 * discarding: the registry first emits a signal and then releases the entry, and slots connected
 * to that signal discard, create or read entries in the meantime. The log is cleared before each
 * test.
 */
#include "core/state/provider.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// An entry that reports its end to a shared log.
struct Entry {
    Entry(QString name, QStringList *log) : name(std::move(name)), log(log) {}
    // Runs when the last shared owner lets go, so a missing line in the log means that somebody
    // still holds the entry.
    ~Entry() { log->append(QStringLiteral("gone ") + name); }
    QString name;
    QStringList *log;
};

// Global because the provider factories below capture nothing and still need a log to hand to
// their entries.
QStringList g_log;

std::shared_ptr<Entry> make(const char *name)
{
    return std::make_shared<Entry>(QString::fromLatin1(name), &g_log);
}

const Provider<Entry> first{"first", [](ProviderContainer &) { return make("first"); }};
const Provider<Entry> second{"second", [](ProviderContainer &) { return make("second"); }};
const Provider<Entry> third{"third", [](ProviderContainer &) { return make("third"); }};
// Reads `first` while it is built: entries may depend on each other.
const Provider<Entry> dependent{"dependent", [](ProviderContainer &c) {
    // The nested read finishes before this entry is made, so "first" always counts as created
    // earlier than "dependent".
    c.read(first);
    return make("dependent");
}};

// Many distinct entries, to make the registry grow its storage from inside a slot.
const std::vector<std::unique_ptr<Provider<Entry>>> &many()
{
    // Built once and kept, so the slot that reads these providers and the later checks mean the
    // same 64 objects. The unique pointers keep each provider's address fixed while the vector
    // grows.
    static const auto list = [] {
        std::vector<std::unique_ptr<Provider<Entry>>> providers;
        for (int i = 0; i < 64; ++i)
            providers.push_back(std::make_unique<Provider<Entry>>("many", [](ProviderContainer &) { return make("many"); }));
        return providers;
    }();
    return list;
}

} // namespace

// Two entries that need each other.
extern const Provider<Entry> loopB;
// The factory names loopB before it is defined, which the extern declaration allows. Nothing is
// read until a test asks, when both providers have been constructed.
const Provider<Entry> loopA{"loopA", [](ProviderContainer &c) {
    // Reading loopB reads loopA again while loopA is still being built. The registry throws at
    // that point, so neither factory reaches its make call.
    c.read(loopB);
    return make("loopA");
}};
const Provider<Entry> loopB{"loopB", [](ProviderContainer &c) {
    c.read(loopA);
    return make("loopB");
}};

class TestProviderContainer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Entries released at the end of the previous test have already written their lines, and this
    // removes them.
    void init() { g_log.clear(); }

    void createsOnFirstReadAndSharesIt()
    {
        ProviderContainer registry;
        QVERIFY(!registry.exists(first));
        QVERIFY(g_log.isEmpty());
        const auto a = registry.readShared(first);
        QVERIFY(registry.exists(first));
        QCOMPARE(registry.readShared(first), a);
        QCOMPARE(&registry.read(first), a.get());
        // Reading one entry must not build others that it does not depend on.
        QVERIFY(!registry.exists(second));
    }

    void overridesReplaceTheFactory()
    {
        ProviderContainer registry;
        const auto fixed = make("fixed");
        // The container hands out this very object; no factory is involved.
        registry.overrideWithValue(first, fixed);
        registry.overrideWith(second, [](ProviderContainer &) { return make("built by the test"); });
        QCOMPARE(registry.readShared(first), fixed);
        QCOMPARE(registry.read(second).name, QStringLiteral("built by the test"));
        // A discarded overridden entry is built again from its override.
        registry.invalidate(second);
        QCOMPARE(registry.read(second).name, QStringLiteral("built by the test"));
    }

    // The inner scope ends the container before the log is checked. Creation ran first, dependent,
    // second; release runs backwards, so an entry goes while those it was built from still exist.
    void entriesGoInReverseOrderOfCreation()
    {
        {
            ProviderContainer registry;
            registry.read(dependent);  // creates first, then dependent
            registry.read(second);
        }
        QCOMPARE(g_log, (QStringList{"gone second", "gone dependent", "gone first"}));
    }

    // The exception must also clear the marks of the unfinished builds: both loop entries stay
    // absent, and an unrelated entry can still be built.
    void aCycleFailsAndLeavesTheRegistryUsable()
    {
        ProviderContainer registry;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, registry.read(loopA));
        QVERIFY(!registry.exists(loopA));
        QVERIFY(!registry.exists(loopB));
        QCOMPARE(registry.read(first).name, QStringLiteral("first"));
    }

    void invalidateAnnouncesThenReleases()
    {
        ProviderContainer registry;
        // A weak pointer watches the object without keeping it alive; a shared one would make the
        // expiry check below fail.
        const std::weak_ptr<Entry> old = registry.readShared(first);
        bool readableDuringSignal = false;
        connect(&registry, &ProviderContainer::invalidated, this, [&](const ProviderBase *provider) {
            // A failed comparison only leaves the lambda, but then the flag below stays false and
            // the test fails as well.
            QCOMPARE(provider, static_cast<const ProviderBase *>(&first));
            // Holders let go here; the old object still exists.
            readableDuringSignal = registry.exists(first) && !old.expired();
        });
        registry.invalidate(first);
        QVERIFY(readableDuringSignal);
        QVERIFY(old.expired());
        QVERIFY(!registry.exists(first));
        QVERIFY(registry.readShared(first) != nullptr);  // built anew
        // One line only: the rebuilt entry is still held by the registry.
        QCOMPARE(g_log, QStringList{"gone first"});
    }

    void invalidateOfAnAbsentEntryIsSilent()
    {
        ProviderContainer registry;
        QSignalSpy spy(&registry, &ProviderContainer::invalidated);
        registry.invalidate(first);
        QCOMPARE(spy.size(), 0);
    }

    // A slot that discards an entry created earlier moves the later ones: the registry must not
    // act on a position it found before the signal (it used to release a neighbour instead).
    void aSlotThatDiscardsAnotherEntryLeavesTheRestAlone()
    {
        ProviderContainer registry;
        // The order matters: second, first, third take positions 0, 1 and 2. When the slot
        // discards second, first moves to 0 and third to 1, so releasing whatever is at the
        // remembered position 1 would hit third.
        registry.read(second);
        registry.read(first);
        const auto keptThird = registry.readShared(third);
        connect(&registry, &ProviderContainer::invalidated, this, [&](const ProviderBase *provider) {
            // The nested discard emits the signal again, this time for second; the condition keeps
            // the slot from answering that one too.
            if (provider == &first)
                registry.invalidate(second);
        });
        registry.invalidate(first);
        QVERIFY(!registry.exists(first));
        QVERIFY(!registry.exists(second));
        QVERIFY(registry.exists(third));
        QCOMPARE(registry.readShared(third), keptThird);
        // The nested discard completes inside the signal, before the outer one releases its own
        // entry.
        QCOMPARE(g_log, (QStringList{"gone second", "gone first"}));
    }

    // A slot that creates entries may make the registry move all of them in memory.
    void aSlotThatCreatesEntriesLeavesTheRegistrySound()
    {
        ProviderContainer registry;
        const std::weak_ptr<Entry> old = registry.readShared(first);
        const auto keptSecond = registry.readShared(second);
        // Reads 64 new entries while the discard of first is under way, so references or positions
        // into the registry's storage taken before the signal may no longer hold.
        connect(&registry, &ProviderContainer::invalidated, this, [&] {
            for (const auto &provider : many())
                registry.read(*provider);
        });
        registry.invalidate(first);
        QVERIFY(old.expired());
        QVERIFY(!registry.exists(first));
        QCOMPARE(registry.readShared(second), keptSecond);
        for (const auto &provider : many())
            QVERIFY(registry.exists(*provider));
        QCOMPARE(g_log, QStringList{"gone first"});
    }

    // A second discard of an entry that is already being announced must stay silent; otherwise
    // this slot would call itself without end.
    void aSlotThatDiscardsTheSameEntryIsAnnouncedOnce()
    {
        ProviderContainer registry;
        registry.read(first);
        int announced = 0;
        connect(&registry, &ProviderContainer::invalidated, this, [&] {
            ++announced;
            registry.invalidate(first);
        });
        registry.invalidate(first);
        QCOMPARE(announced, 1);
        QVERIFY(!registry.exists(first));
        QCOMPARE(g_log, QStringList{"gone first"});
    }

    // Until the signal has been delivered the entry is still the current one, so a read inside the
    // slot must neither build a replacement nor save the old entry from being released.
    void aSlotThatReadsTheSameEntryGetsTheOldOne()
    {
        ProviderContainer registry;
        const Entry *old = &registry.read(first);
        const Entry *seen = nullptr;
        connect(&registry, &ProviderContainer::invalidated, this, [&] { seen = &registry.read(first); });
        registry.invalidate(first);
        // Only addresses are compared here; the object itself has been released by now.
        QCOMPARE(seen, old);
        QVERIFY(!registry.exists(first));
    }

    void aDestructorMayReadTheRegistry()
    {
        // Its destructor calls back into the registry, which therefore has to be in a consistent
        // state at the moment it lets the object go.
        struct Reader {
            Reader(ProviderContainer *registry, bool *sawSecond) : registry(registry), sawSecond(sawSecond) {}
            ProviderContainer *registry;
            bool *sawSecond;
            ~Reader() { *sawSecond = registry->exists(second) && registry->read(second).name == "second"; }
        };
        // It has no factory of its own, so it must be overridden before it is read.
        static const Provider<Reader> reader{"reader", nullptr};
        // Declared before the registry and so destroyed after it: the reader's destructor writes
        // here, even if the entry only goes with the registry.
        bool sawSecond = false;
        ProviderContainer registry;
        registry.read(second);
        registry.overrideWith(reader, [&](ProviderContainer &c) { return std::make_shared<Reader>(&c, &sawSecond); });
        registry.read(reader);
        registry.invalidate(reader);
        QVERIFY(sawSecond);
        QVERIFY(!registry.exists(reader));
    }
};

QTEST_GUILESS_MAIN(TestProviderContainer)
#include "tst_provider_container.moc"
