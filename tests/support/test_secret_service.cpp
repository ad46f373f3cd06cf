/*
 * Runs a scripted secret store as a child process and steers it over D-Bus. start() first makes
 * sure that the session bus carries no foreign names, then launches the script and reads its
 * standard output until it reports that it is ready. The remaining controls are blocking calls to
 * an object under the service name the child owns, so they have a partner only between start() and
 * stop(). Queries report a failed call as -1 or an empty list.
 */
#include "support/test_secret_service.h"

#include "support/child_process.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>

namespace {

const QString controlService = QStringLiteral("org.freedesktop.secrets");
const QString controlPath = QStringLiteral("/org/merovane/TestSecretService");
const QString controlInterface = QStringLiteral("org.merovane.TestSecretService");

QDBusMessage control(const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(controlService, controlPath, controlInterface, method);
    call.setArguments(arguments);
    // Blocks for at most 10 seconds. A failure comes back as a message of another type, which is
    // why callers compare with ReplyMessage before they read arguments.
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
}

QString keyringName(TestSecretService::Keyring keyring)
{
    switch (keyring) {
    case TestSecretService::Keyring::none:
        return QStringLiteral("none");
    case TestSecretService::Keyring::locked:
        return QStringLiteral("locked");
    case TestSecretService::Keyring::unlocked:
        return QStringLiteral("unlocked");
    }
    return {};
}

QString modeName(TestSecretService::Prompts prompts)
{
    switch (prompts) {
    case TestSecretService::Prompts::complete:
        return QStringLiteral("complete");
    case TestSecretService::Prompts::dismiss:
        return QStringLiteral("dismiss");
    case TestSecretService::Prompts::hold:
        return QStringLiteral("hold");
    }
    return {};
}

// A private bus of dbus-run-session has no well-known names but the bus's own (and the
// accessibility bus's launcher, once a test has asked for it); anything else is someone's desktop
// session, whose keyring must stay untouched.
bool busIsPrivate(QString &names)
{
    const QDBusReply<QStringList> reply = QDBusConnection::sessionBus().interface()->registeredServiceNames();
    // A bus that cannot list its names counts as not private, so start() refuses it.
    if (!reply.isValid())
        return false;
    QStringList others;
    for (const QString &name : reply.value()) {
        // Names such as ":1.5" are the unique ones the bus gives to each connection, this test's
        // own included, so they say nothing about a desktop. With ":1.5", "org.freedesktop.DBus"
        // and "org.example.Panel" registered, only the last is reported and the bus is refused.
        if (!name.startsWith(QLatin1Char(':')) && name != QLatin1String("org.freedesktop.DBus")
            && name != QLatin1String("org.a11y.Bus"))
            others << name;
    }
    names = others.join(QStringLiteral(", "));
    return others.isEmpty();
}

} // namespace

TestSecretService::~TestSecretService()
{
    stop();
}

QString TestSecretService::scriptPath()
{
    return QStringLiteral(MEROVANE_SOURCE_DIR "/tests/storage/test_secret_service.py");
}

bool TestSecretService::start(Keyring keyring, Prompts prompts)
{
    // A child from an earlier start() has to go first: its own service name would make
    // busIsPrivate() take the bus for a desktop session.
    stop();
    _error.clear();
    QString others;
    if (!QDBusConnection::sessionBus().isConnected() || !busIsPrivate(others)) {
        _error = QStringLiteral("not on a private session bus (it has: %1); run under run_with_keyring.sh --scripted")
                     .arg(others);
        return false;
    }
    _process = std::make_unique<QProcess>();
    // Errors from the script go straight to the test's own error output, which keeps standard
    // output free for the ready line.
    _process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's own interpreter: it is the one with the GObject bindings (python3-gi).
    _process->start(QStringLiteral("/usr/bin/python3"),
                    {scriptPath(), QStringLiteral("--keyring"), keyringName(keyring),
                     QStringLiteral("--prompts"), modeName(prompts)});
    if (!_process->waitForStarted(10000)) {
        _error = QStringLiteral("could not start /usr/bin/python3: ") + _process->errorString();
        return false;
    }
    QByteArray output;
    // The 20 seconds cover the whole start, not each read: every wait gets just the time that is
    // left. Output is accumulated because the marker may arrive in pieces, say "rea" and then
    // "dy\n". A child that exits early ends the loop without using up the time.
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && _process->state() == QProcess::Running) {
        _process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        output += _process->readAllStandardOutput();
        if (output.contains("ready\n"))
            return true;
    }
    _error = QStringLiteral("the test Secret Service did not come up (python3-gi installed?): ") + QString::fromUtf8(output);
    stop();
    return false;
}

void TestSecretService::stop()
{
    // Without a process there is nothing to end, so stop() may be called repeatedly, as start()
    // and the destructor do.
    if (_process)
        endChildProcess(*_process);
    _process.reset();
}

bool TestSecretService::reset(Keyring keyring, Prompts prompts) const
{
    return control(QStringLiteral("Reset"), {keyringName(keyring), modeName(prompts)}).type()
        == QDBusMessage::ReplyMessage;
}

int TestSecretService::prompts() const
{
    const QDBusMessage reply = control(QStringLiteral("Prompts"));
    // -1 means that the call failed, which keeps it apart from a true count of 0.
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toInt() : -1;
}

int TestSecretService::waiting() const
{
    const QDBusMessage reply = control(QStringLiteral("Waiting"));
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toInt() : -1;
}

bool TestSecretService::answer(bool dismissed) const
{
    return control(QStringLiteral("Answer"), {dismissed}).type() == QDBusMessage::ReplyMessage;
}

void TestSecretService::setPrompts(Prompts prompts) const
{
    control(QStringLiteral("SetPrompts"), {modeName(prompts)});
}

void TestSecretService::lock() const
{
    control(QStringLiteral("Lock"));
}

QStringList TestSecretService::keys() const
{
    const QDBusMessage reply = control(QStringLiteral("Keys"));
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toStringList() : QStringList();
}
