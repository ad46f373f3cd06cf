#pragma once

#include <QMetaType>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// The scripted Secret Service of tests/storage/test_secret_service.py as a child process on the
// test's own session bus, which must be a private one (run_with_keyring.sh --scripted): it owns
// org.freedesktop.secrets there. Stopped by stop() or at destruction; everything it held is gone
// then.
class TestSecretService {
public:
    enum class Keyring { none, locked, unlocked };        // no default keyring yet, a locked one, an open one
    enum class Prompts { complete, dismiss, hold };      // how the person answers each prompt

    TestSecretService() = default;
    ~TestSecretService();
    TestSecretService(const TestSecretService &) = delete;
    TestSecretService &operator=(const TestSecretService &) = delete;

    // Starts it and waits until it owns its name; false with error() set otherwise.
    bool start(Keyring keyring, Prompts prompts);
    void stop();
    // Starts over as if just started, without a new process: libsecret in the test's own process
    // keeps its session with the service it first met.
    bool reset(Keyring keyring, Prompts prompts) const;
    QString error() const { return _error; }

    // Prompts shown so far, and those of them still waiting for an answer (Prompts::hold).
    int prompts() const;
    int waiting() const;
    // Answers the oldest waiting prompt: cancelled, or created/unlocked.
    bool answer(bool dismissed) const;
    void setPrompts(Prompts prompts) const;
    // Locks every keyring, as the desktop does on idle or when the person locks it.
    void lock() const;
    // The keys (QtKeychain's "user" attribute) of every stored item, sorted.
    QStringList keys() const;

    static QString scriptPath();

private:
    std::unique_ptr<QProcess> _process;
    QString _error;
};

Q_DECLARE_METATYPE(TestSecretService::Keyring)
Q_DECLARE_METATYPE(TestSecretService::Prompts)
